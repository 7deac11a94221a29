// A pause the laser makes during the window's own job, not asked by the window: a layer's "M0"
// ("Pause after this layer") or its own pause button. The job is shown paused with the reason and
// its time left standing still, until it is resumed. Against the fake controller over a
// pseudo-terminal.
#include "app/model/machine/JobPauses.h"
#include "app/model/machine/MachineProgress.h"
#include "tests/model/machine/MachineBench.h"

namespace kc {
namespace {

using test::FakeGrbl;
using test::MachineBench;

// Two squares engraved, one cut on "Cut / score", which pauses after it, then one scored on a
// layer of its own.
Document twoLayersPausingAfterTheCut()
{
    Document design = test::squares(2);
    Layer& cut = design.layers.at(1);
    cut.pauseAfter = true;
    JobItem cutSquare = test::square(design, 30, 30);
    cutSquare.layerID = cut.id;
    design.items.push_back(cutSquare);
    Layer score = cut;
    score.id = QUuid::createUuid();
    score.name = QStringLiteral("Outline");
    score.pauseAfter = false;
    design.layers.push_back(score);
    JobItem scored = test::square(design, 60, 30);
    scored.layerID = score.id;
    design.items.push_back(scored);
    return design;
}

TEST(LaserPause, APauseTheLaserMakesShowsTheJobPausedWithItsReasonUntilResumed)
{
    struct Case {
        const char* name;
        bool layerPause; // the job reaches a layer's "M0"; otherwise the laser's own button holds it
        QString reason;
    };
    const Case cases[] = {
        {"a layer's pause", true, QStringLiteral("Paused after “Cut / score” — resume to continue")},
        {"the laser's pause button", false, JobPauses::pausedByLaser},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineBench bench;
        bench.connectPty();
        AppModel& model = bench.model;
        model.setHomedThisSession(true);
        model.setDocument(c.layerPause ? twoLayersPausingAfterTheCut() : test::squares(2));
        bench.fake.setLineDelay(0.005);
        model.machine().startBurn(false);
        ASSERT_TRUE(test::pumpUntil([&] { return model.jobState().sent >= 10; }));
        bench.pass(30);
        if (!c.layerPause)
            bench.fake.feedHold();

        ASSERT_TRUE(test::pumpUntil([&] { return model.jobState() == JobState::paused(); }));
        EXPECT_EQ(model.laserPause(), c.reason);
        EXPECT_TRUE(bench.consoleHas(c.reason));
        ASSERT_TRUE(model.pausedProgress());
        EXPECT_EQ(model.pausedProgress()->kind, JobState::Kind::running);
        const std::optional<MachineProgress::Progress> atPause = MachineProgress::ofJob(model);
        ASSERT_TRUE(atPause && atPause->timeLeft);

        // Held: the time left stands still, as it does for the window's own pause.
        bench.pass(60);
        ASSERT_TRUE(bench.pollsPass());
        EXPECT_EQ(MachineProgress::ofJob(model)->timeLeft, atPause->timeLeft);
        EXPECT_EQ(model.jobState(), JobState::paused());

        // Resumed, the job goes on from where it stood and ends as every job does.
        model.machine().resume();
        EXPECT_EQ(model.jobState().kind, JobState::Kind::running);
        EXPECT_FALSE(model.laserPause());
        ASSERT_TRUE(bench.waitUntilIdle());
        EXPECT_EQ(bench.fake.snapshot().resets, 0);
        EXPECT_TRUE(bench.consoleTexts().last().startsWith("Job finished in "));
        EXPECT_FALSE(model.lastError());
    }
}

TEST(LaserPause, TheLaserResumingByItselfShowsTheJobRunningAgain)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    model.setHomedThisSession(true);
    model.setDocument(test::squares(2));
    bench.fake.setLineDelay(0.005);
    model.machine().startBurn(false);
    ASSERT_TRUE(test::pumpUntil([&] { return model.jobState().sent >= 10; }));
    bench.fake.feedHold();
    ASSERT_TRUE(test::pumpUntil([&] { return model.jobState() == JobState::paused(); }));

    // Resumed without the window's Resume (its own start button, a "~" from elsewhere): the next
    // report says Run.
    bench.model.connection()->resume();
    ASSERT_TRUE(test::pumpUntil([&] { return model.jobState().kind == JobState::Kind::running; }));
    EXPECT_FALSE(model.laserPause());
    ASSERT_TRUE(bench.waitUntilIdle());
    EXPECT_FALSE(model.lastError());
}

TEST(JobPauses, TheLayerNamesComeFromTheDesignInTheOrderOfTheJobsPauses)
{
    Document design = twoLayersPausingAfterTheCut();
    design.layers.at(0).pauseAfter = true;
    design.layers.at(0).name = QStringLiteral("Über — Gravur");
    const GCodeLines lines = GCodeGenerator(MachineProfile::genericGRBL()).generate(design).lines;
    // Fills burn before lines: the engraving's pause comes first; its comment is ASCII.
    EXPECT_EQ(JobPauses::layerNames(lines, design),
              (QStringList{QStringLiteral("Über — Gravur"), QStringLiteral("Cut / score")}));
    EXPECT_EQ(JobPauses::sentence(QStringLiteral("Über — Gravur")),
              QStringLiteral("Paused after “Über — Gravur” — resume to continue"));
}

} // namespace
} // namespace kc
