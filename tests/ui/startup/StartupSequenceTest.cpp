/*
 * Plays the startup sequence on a simulated clock and checks the second at which the splash fades,
 * the release notes appear and the tour is offered. The fixture's signal handlers stamp each event
 * with the sleeper's time, and the expected timelines are compared with those stamps. Settings and
 * state have to be in place before the sequence starts, since they decide which events occur. A
 * second test destroys the state midway and checks that the notes still reach the model without
 * further time passing.
 */
#include "app/model/core/CancelToken.h"
#include "app/model/startup/WhatsNew.h"
#include "app/ui/startup/StartupSequence.h"
#include "tests/support/FakeSleeper.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

// When each step happened, by the fake sleeper's clock.
struct Timeline {
    std::optional<double> fade;
    std::optional<double> notes;
    std::optional<double> tour;
};

// The handlers read `sleeper` when a signal fires, so they must be connected before the sequence
// starts or an early event would leave its stamp empty. A stamp that stays empty means the event
// never happened.
struct SequenceFixture : test::ModelFixture {
    std::shared_ptr<test::FakeSleeper> sleeper = std::make_shared<test::FakeSleeper>();
    std::shared_ptr<CancelToken> token = std::make_shared<CancelToken>();
    AppModel& app = makeModel();
    std::unique_ptr<StartupState> state = std::make_unique<StartupState>();
    Timeline seen;

    SequenceFixture()
    {
        QObject::connect(state.get(), &StartupState::splashHidden, state.get(), [this] { seen.fade = sleeper->now(); });
        QObject::connect(state.get(), &StartupState::offerTourChanged, state.get(),
                         [this] { seen.tour = sleeper->now(); });
        QObject::connect(&app, &AppModel::changed, &app, [this](AppModel::Field field) {
            if (field == AppModel::Field::whatsNew)
                seen.notes = sleeper->now();
        });
    }

    void run(bool anyOption, bool demo)
    {
        StartupInputs inputs;
        inputs.sleeper = sleeper;
        inputs.token = token;
        inputs.anyOption = anyOption;
        // The settings are read when the sequence asks, not when the inputs are built.
        inputs.shouldOfferTour = [this, demo] { return !defaults.boolValue(QStringLiteral("macTourSeen")) && !demo; };
        runStartupSequence(state.get(), &app, std::move(inputs));
        // 400 steps of 0.01 make four simulated seconds, past the latest expected event at 2.95.
        // Small steps keep each stamp within about one step of the moment it was due, which the
        // 0.011 tolerance below allows for.
        for (int tick = 0; tick < 400; ++tick)
            sleeper->advance(0.01);
    }
};

TEST(StartupSequence, Timelines)
{
    struct Case {
        const char* name;
        bool firstLaunch;   // nothing recorded: no splash seen, no build seen
        bool tourSeen;
        bool newNotes;      // a build recorded before the running one
        bool reduceMotion;
        bool demo;
        bool anyOption;
        bool showSplash;
        Timeline expected;
    };
    // With motion, the fade comes 0.35 after `engraveFor`: 2.0 gives 2.35 and 0.6 gives 0.95.
    // Notes or tour follow 0.6 later, at 2.95 or 1.55. With reduced motion the fade is at 1.0
    // whatever `engraveFor` holds, and the next step at 1.6. When both are due, the notes win and
    // the tour is not offered.
    const std::vector<Case> cases{
        {"very first launch", true, false, false, false, false, false, true, {2.35, {}, 2.95}},
        {"later launch, new notes", false, true, true, false, false, false, true, {0.95, 1.55, {}}},
        {"later launch, new notes and the tour due", false, false, true, false, false, false, true, {0.95, 1.55, {}}},
        {"later launch, nothing new", false, true, false, false, false, false, true, {0.95, {}, {}}},
        {"reduce motion, new notes", false, true, true, true, false, false, true, {1.0, 1.6, {}}},
        {"reduce motion, first launch", true, false, false, true, false, false, true, {1.0, {}, 1.6}},
        {"demo", true, false, true, false, true, true, false, {{}, {}, {}}},
        {"another option", false, false, true, false, false, true, true, {0.95, {}, 1.55}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceFixture f;
        // On a first launch the key stays unset, which is different from holding an old build.
        if (!c.firstLaunch)
            f.defaults.setInteger(WhatsNew::seenBuildKey, c.newNotes ? 142 : WhatsNew::currentBuild());
        f.defaults.setBool(QStringLiteral("macTourSeen"), c.tourSeen);
        f.state->reduceMotion = c.reduceMotion;
        f.state->engraveFor = c.firstLaunch ? 2.0 : 0.6;
        f.state->showSplash = c.showSplash;
        f.run(c.anyOption, c.demo);
        // Presence is compared first, so an event that wrongly happened or went missing fails even
        // when there is no second value to measure against.
        const auto near = [](std::optional<double> got, std::optional<double> expected) {
            EXPECT_EQ(got.has_value(), expected.has_value());
            if (got && expected) {
                EXPECT_NEAR(*got, *expected, 0.011);
            }
        };
        near(f.seen.fade, c.expected.fade);
        near(f.seen.notes, c.expected.notes);
        near(f.seen.tour, c.expected.tour);
        // The running build is recorded at every start, shown or not.
        EXPECT_EQ(f.defaults.integerObject(WhatsNew::seenBuildKey), WhatsNew::currentBuild());
        EXPECT_EQ(f.sleeper->sleeping(), 0);
    }
}

TEST(StartupSequence, ClosingTheWindowDuringTheSplashRunsTheRestAtOnce)
{
    SequenceFixture f;
    f.defaults.setInteger(WhatsNew::seenBuildKey, 142);
    f.defaults.setBool(QStringLiteral("macTourSeen"), true);
    StartupInputs inputs;
    inputs.sleeper = f.sleeper;
    inputs.token = f.token;
    inputs.shouldOfferTour = [] { return false; };
    runStartupSequence(f.state.get(), &f.app, std::move(inputs));
    f.sleeper->advance(0.3);
    // The window goes: its state with it, and its sleeps are woken.
    f.state.reset();
    // Cancelling after the reset means the woken sequence resumes with its state already
    // destroyed, and has to deliver the notes through the model alone.
    f.token->cancel();
    ASSERT_TRUE(test::waitUntil([&] { return f.app.whatsNew().has_value(); }));
    EXPECT_EQ(f.app.whatsNew()->size(), 7u);
    EXPECT_EQ(f.sleeper->sleeping(), 0);
    EXPECT_NEAR(f.sleeper->now(), 0.3, 1e-9); // nothing waited for time
}

} // namespace
} // namespace kc
