/*
 * Runs whole jobs through the model against a fake controller: streamed line by line over a
 * pseudo-terminal, or uploaded to a fake file server and run from the laser's card over loopback
 * TCP. The tests hold, script or silence the fake's answers to stop a job at a chosen point, and
 * move the clocks by hand. Faults and limits are set before connecting; then come the homed state
 * and the document, and then the start. Most results, such as the last error, the console, the
 * reported events and the lines received, are read only after the job has ended, because it ends
 * in the event loop.
 */
#include "LaserCore/machine/GrblCodes.h"
#include "app/model/editing/DesignBounds.h"
#include "app/model/editing/SheetFilter.h"
#include "tests/model/machine/MachineBench.h"
#include "tests/support/FakeLaserFileServer.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QRegularExpression>
#include <QTcpServer>

namespace kc {
namespace {

using Event = LaserReport::Event;
using test::FakeGrbl;
using test::LoopbackHttpServer;
using test::MachineBench;

// A 10 mm square on the line layer: a job of a few lines.
Document smallJob()
{
    Document design = test::squares(1);
    // On the layer it comes with, the square is a fill with more lines than the controller's
    // buffer holds. The test of a freezing controller needs that and uses the square unchanged.
    design.items[0].layerID = design.layers[1].id;
    design.items[0].x = 50;
    design.items[0].y = 50;
    return design;
}

// Records every state the job went through.
struct JobStates {
    explicit JobStates(AppModel& model)
    {
        // The model is the context object, so the connection ends with it. The lambda keeps this,
        // so a JobStates must stay where it is for as long as job states can change.
        QObject::connect(&model, &AppModel::changed, &model, [this, &model](AppModel::Field field) {
            if (field == AppModel::Field::jobState)
                seen.push_back(model.jobState());
        });
    }
    std::vector<JobState> seen;
};

TEST(JobRun, AUsbBurnAdvancesLineByLineThenFinishesWithItsTimeReportAndSound)
{
    struct Case {
        const char* name;
        // Empty leaves the setting unwritten, which shows that the sound is on by default.
        std::optional<bool> shout;
        int shouts;
    };
    const Case cases[] = {{"sound never chosen", std::nullopt, 1}, {"sound on", true, 1}, {"sound off", false, 0}};
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        MachineBench bench;
        if (item.shout)
            bench.fixture.defaults.setBool(QStringLiteral("burnShout"), *item.shout);
        bench.connectPty();
        AppModel& model = bench.model;
        model.setHomedThisSession(true);
        model.setDocument(smallJob());
        JobStates states(model);

        // Without the hold the job could finish before the clock is moved, and the time in its
        // report would be wrong.
        bench.fake.holdAnswers(true);
        model.machine().startBurn(false);
        // Read while the job is held, since the state is back to idle by the time it is compared.
        const qint64 total = model.jobState().total;
        // 125 s is 2 min 5 s, the time expected in the console line.
        bench.fixture.clock.advanceSeconds(125);
        bench.fake.holdAnswers(false);
        ASSERT_TRUE(bench.waitUntilIdle());

        // At least the start, one step forward and the return to idle. The entry before the last
        // is thus the final running state, which must have counted some lines as sent.
        ASSERT_GE(states.seen.size(), 3u);
        EXPECT_EQ(states.seen.front(), JobState::running(0, total));
        EXPECT_EQ(states.seen[states.seen.size() - 2].kind, JobState::Kind::running);
        EXPECT_GT(states.seen[states.seen.size() - 2].sent, 0);
        EXPECT_EQ(states.seen.back(), JobState::idle());
        EXPECT_EQ(bench.consoleTexts().last(), "Job finished in 2 min 5 s.");
        EXPECT_EQ(bench.reports->events(), (std::vector<Event>{Event::connected, Event::burned}));
        EXPECT_EQ(bench.sound->shouts, item.shouts);
        EXPECT_EQ(bench.hooks->burnsFinished, 1);
        EXPECT_FALSE(model.lastError());
    }
}

TEST(JobRun, AStreamThatFailsIsReportedAndEndsTheJob)
{
    for (bool testRun : {false, true}) {
        SCOPED_TRACE(testRun ? "test run" : "burn");
        MachineBench bench;
        bench.connectPty();
        AppModel& model = bench.model;
        model.setHomedThisSession(true);
        model.setDocument(smallJob());
        bench.fake.script(QString(), FakeGrbl::Action::error(33), 1);

        model.machine().startBurn(testRun);
        ASSERT_TRUE(bench.waitUntilIdle());

        ASSERT_TRUE(model.lastError());
        // The text is looked up through GrblCodes, so the test keeps to the code's meaning when
        // its wording changes.
        EXPECT_TRUE(model.lastError()->contains(GrblCodes::error(33))) << model.lastError()->toStdString();
        // A failed test run still shows its error, but only a real burn is reported as failed.
        std::vector<Event> events{Event::connected};
        if (!testRun)
            events.push_back(Event::burnFailed);
        EXPECT_EQ(bench.reports->events(), events);
        if (!testRun) {
            // The report carries the very sentence the user saw.
            EXPECT_EQ(bench.reports->posted.back().detail, model.lastError());
        }
        EXPECT_EQ(bench.sound->shouts, 0);
        EXPECT_FALSE(bench.consoleTexts().filter(QRegularExpression(" finished in ")).size());
    }
}

// A laser on its own access point (the fake over loopback TCP) with its file server.
struct CardBench : MachineBench {
    CardBench()
    {
        findOverWiFi();
        // A copy is changed and set back, so the rest of what findOverWiFi arranged is kept.
        LaserAccess access = machine().access();
        access.fileServerPort = quint16(server.host().section(u':', 1).toUInt());
        machine().setAccess(access);
        // Idle until reportState says otherwise, so a job is started without having been seen to
        // run. The twenty-second test depends on this.
        fake.setStatusBody(QStringLiteral("Idle|MPos:0.000,0.000,0.000|FS:0,0"));
    }

    // Returns once the card job has been started and the model follows it. A failed ASSERT in here
    // leaves only this function, so the calling test goes on to its next line.
    void start(bool testRun = false)
    {
        connect();
        model.setHomedThisSession(true);
        model.setDocument(smallJob());
        model.machine().startBurn(testRun);
        ASSERT_TRUE(fakeSees([](const FakeGrbl::Snapshot& seen) {
            return seen.lines.contains("$SD/Run=/kestrelcut.gcode");
        }));
        // The controller having the command doesn't mean the model has moved on, so the console
        // line is awaited as well.
        ASSERT_TRUE(test::pumpUntil([&] { return consoleHas("Running from the laser's SD card."); }));
    }

    void reportState(const QString& body)
    {
        fake.setStatusBody(body);
        // Waits for the model to have read the report, by the word before the first bar:
        // "Run|MPos:…" gives "Run".
        ASSERT_TRUE(test::pumpUntil([&] { return model.status() && model.status()->stateText == body.section(u'|', 0, 0); }));
        if (body.contains("SD:")) {
            // The state word may already match an earlier report, so the card's progress is
            // awaited too. A second report with the same word and another progress would pass both
            // waits at once, before it was read.
            ASSERT_TRUE(test::pumpUntil([&] { return model.status()->sdProgress.has_value(); }));
        }
    }

    // Built before the constructor body runs, which is why its port can be read there.
    test::FakeLaserFileServer server;
};

TEST(JobRun, OverWiFiTheJobRunsFromTheCardAndIsFollowedByItsStatus)
{
    CardBench bench;
    bench.start();
    AppModel& model = bench.model;
    EXPECT_TRUE(bench.consoleHas("Sending the job to the laser's SD card…"));
    // Generates the job again from the same sheet-filtered document, so the upload is compared
    // with what the model would produce now.
    const GCodeLines sent = model.machine().makeGenerator().generate(sheetFilteredDocument(model)).lines;
    EXPECT_EQ(bench.server.storedContents(), sent.text());
    // Back at 10 after the upload, during which it is 0.
    EXPECT_EQ(model.connection()->silenceLimit(), 10);

    bench.reportState(QStringLiteral("Run|MPos:1.000,2.000,0.000|FS:1500,300|SD:45.5,/kestrelcut.gcode"));
    bench.pass(1);
    // Progress is kept in tenths of a percent: 45.5 becomes 455 of 1000.
    EXPECT_EQ(model.jobState(), JobState::running(455, 1000));

    bench.reportState(QStringLiteral("Idle|MPos:0.000,0.000,0.000|FS:0,0"));
    bench.pass(1);
    ASSERT_TRUE(bench.waitUntilIdle());
    // The two calls of pass(1) make up the 2 s.
    EXPECT_EQ(bench.consoleTexts().last(), "Job finished in 2 s.");
    EXPECT_EQ(bench.reports->events(), (std::vector<Event>{Event::connected, Event::burned}));
    EXPECT_EQ(bench.sound->shouts, 1);
    EXPECT_FALSE(model.lastError());
}

TEST(JobRun, ACardJobNeverSeenRunningCountsAsNotStartedAfterTwentySeconds)
{
    CardBench bench;
    bench.start();
    AppModel& model = bench.model;
    for (int second = 1; second <= 20; ++second)
        bench.pass(1);
    // Gives an end that was already posted the chance to run, so that still being busy after
    // twenty seconds means something. The next second, the twenty-first, ends the job.
    test::pumpPosted();
    EXPECT_TRUE(model.isBusy());
    bench.pass(1);
    ASSERT_TRUE(bench.waitUntilIdle());
    EXPECT_EQ(model.lastError(),
              QStringLiteral("The laser stayed idle after the job reached its SD card, so it may not have started. "
                             "Check the laser, then try again."));
    EXPECT_EQ(bench.reports->events(), (std::vector<Event>{Event::connected, Event::burnFailed}));
    EXPECT_EQ(bench.sound->shouts, 0);
    EXPECT_TRUE(bench.consoleTexts().filter(QRegularExpression(" finished in ")).isEmpty());
}

TEST(JobRun, ACardJobThatLosesItsLinkSaysTheLaserCarriesOn)
{
    CardBench bench;
    bench.start();
    // The job has to be seen running before the link goes, so that this is a loss during the burn
    // and not a job that never started.
    bench.reportState(QStringLiteral("Run|MPos:1.000,2.000,0.000|FS:1500,300"));
    bench.fake.closeLink();
    // The link must be gone from the model before time moves on, so that the job's next look finds
    // no connection.
    ASSERT_TRUE(test::pumpUntil([&] { return !bench.model.connection(); }));
    bench.pass(1);
    ASSERT_TRUE(bench.waitUntilIdle());
    EXPECT_EQ(bench.model.lastError(),
              QStringLiteral("Lost touch with the laser during the burn. It carries on by itself from its SD card; if "
                             "it stopped, it may have lost power. Reconnect, then Home before burning again."));
}

// The watchdog ends a card job's silent link with a reset the laser had: the job on the card ends
// with it, and the sentences agree on that; Home is named only for a laser that homes.
TEST(JobRun, ACardJobWhoseLinkWentSilentSaysTheResetEndedIt)
{
    struct Case {
        const char* name;
        bool homes;
        QString wayBack;
    };
    const Case cases[] = {
        {"a laser that homes", true, QStringLiteral("Reconnect, then Home before burning again.")},
        {"a laser that can't home", false,
         QStringLiteral("Reconnect, then check where the head is before burning again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardBench bench;
        bench.start();
        AppModel& model = bench.model;
        MachineProfile profile = model.profile();
        profile.supportsHoming = c.homes;
        // Changed once the job is under way, so the advice at the end follows the profile as it is
        // then.
        model.setProfile(profile);
        bench.reportState(QStringLiteral("Run|MPos:1.000,2.000,0.000|FS:1500,300"));

        // Frozen: it still reads, but answers nothing at all.
        bench.fake.setSilent(true);
        ASSERT_TRUE(test::pumpUntil([&] {
            // The clock moves one second per round until the link closes. The exact second isn't
            // fixed, which is why the pattern below accepts any number.
            bench.linkClock.advanceSeconds(1);
            return !model.connection();
        }));
        bench.pass(1);
        ASSERT_TRUE(bench.waitUntilIdle());
        // The sentence may come after the state has turned idle, so it gets a wait of its own.
        ASSERT_TRUE(test::pumpUntil([&] { return model.lastError().has_value(); }));

        // The silent controller still reads, so it can count the reset: one, not one for each
        // second of silence.
        EXPECT_TRUE(bench.fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }));
        EXPECT_EQ(bench.consoleTexts().filter(QRegularExpression("^The laser stopped answering for \\d+ s\\. Sent it a "
                                                                 "reset \\(Ctrl-X\\) to stop any job, and closed the "
                                                                 "link\\.$")).size(), 1);
        EXPECT_EQ(model.lastError(),
                  QStringLiteral("Lost touch with the laser during the burn. Kestrelcut sent it a reset (Ctrl-X), which "
                                 "ends the job on its SD card. ") + c.wayBack);
    }
}

TEST(JobRun, AStopDuringTheUploadNeverStartsTheCardJob)
{
    // A laser whose web server takes the job in and never answers, or answers a byte at a time:
    // Stop ends the wait at once, with the application's own limits still far off.
    using Fault = test::FakeLaserFileServer::Fault;
    for (Fault fault : {Fault::uploadNeverAnswered, Fault::uploadAnswerTrickles, Fault::listNeverAnswered}) {
        SCOPED_TRACE(int(fault));
        CardBench bench;
        bench.server.setFault(fault);
        bench.connect();
        AppModel& model = bench.model;
        model.setHomedThisSession(true);
        model.setDocument(smallJob());
        // Held here so that its silence limit can still be read if the model lets go of the
        // connection.
        const std::shared_ptr<GrblConnection> connection = model.connection();
        model.machine().startBurn(false);
        EXPECT_EQ(connection->silenceLimit(), 0); // uploading
        // The upload is the first request and the file list the second, so only the list fault
        // gets as far as two.
        const qsizetype requests = fault == Fault::listNeverAnswered ? 2 : 1;
        ASSERT_TRUE(test::pumpUntil([&] { return bench.server.requests().size() == requests; }));
        test::pumpUntil([] { return false; }, 0.05); // the answer has begun to come, or not

        model.machine().stop();
        // The request is aborted by the stop, and the job ends, putting the link's watch back.
        ASSERT_TRUE(test::pumpUntil([&] { return connection->silenceLimit() == 10; }));
        EXPECT_FALSE(model.isBusy());
        // Only a request the server has left unanswered can be checked for being closed, so a
        // fault that leaves none skips this.
        if (bench.server.unansweredCount() > 0) {
            EXPECT_TRUE(test::pumpUntil([&] { return !bench.server.unansweredOpen(); }));
        }
        // Nothing is asked after the stop; a stopped upload doesn't go on to the file list.
        EXPECT_EQ(bench.server.requests().size(), requests);
        EXPECT_FALSE(bench.fake.snapshot().lines.contains("$SD/Run=/kestrelcut.gcode"));
        // A stop is the user's choice and not a failure, so there is neither an error nor a
        // burnFailed event.
        EXPECT_FALSE(model.lastError());
        EXPECT_EQ(bench.reports->events(), std::vector<Event>{Event::connected});
    }
}

TEST(JobRun, ALaserServerThatHoldsTheUploadFailsTheBurnWithinItsDeadline)
{
    using Fault = test::FakeLaserFileServer::Fault;
    for (Fault fault : {Fault::uploadAnswerTrickles, Fault::listNeverAnswered}) {
        SCOPED_TRACE(int(fault));
        CardBench bench;
        LaserAccess access = bench.machine().access();
        // These limits run in real time, so they are cut to a quarter of a second to keep the test
        // short. They are set before connecting, on a copy that keeps the other access values.
        access.cardUploadLimits.uploadFloor = std::chrono::milliseconds(250);
        access.cardUploadLimits.fileListDeadline = std::chrono::milliseconds(250);
        bench.machine().setAccess(access);
        bench.server.setFault(fault);
        bench.connect();
        AppModel& model = bench.model;
        model.setHomedThisSession(true);
        model.setDocument(smallJob());
        model.machine().startBurn(false);

        ASSERT_TRUE(bench.waitUntilIdle());
        EXPECT_EQ(model.lastError(), OnboardJob::timedOut);
        EXPECT_FALSE(bench.fake.snapshot().lines.contains("$SD/Run=/kestrelcut.gcode"));
        EXPECT_EQ(bench.reports->events(), (std::vector<Event>{Event::connected, Event::burnFailed}));
        // The link's watch must come back after a failed upload too, or a later silence would go
        // unnoticed.
        EXPECT_EQ(model.connection()->silenceLimit(), 10);
    }
}

TEST(JobRun, ACardServerThatRedirectsOrRefusesFailsTheBurnByNameAndNothingRuns)
{
    // Another server that would take the job and list it as stored.
    LoopbackHttpServer elsewhere([](const LoopbackHttpServer::Request&) {
        // A good answer on purpose: if a redirect were followed, the upload would seem to succeed
        // and the burn would go on.
        return LoopbackHttpServer::Response{200, R"({"files":[{"name":"/kestrelcut.gcode"}]})", "application/json"};
    });
    const QByteArray location = "http://" + elsewhere.host().toUtf8() + "/upload";
    using Exchange = test::FakeLaserFileServer::Exchange;
    struct Case {
        const char* name;
        // Empty stands for the row with no server at all, where status isn't used.
        std::optional<Exchange> redirected;
        int status;
        QString sentence;
    };
    const QString failed = QStringLiteral("Couldn't send the job to the laser's SD card: ");
    const auto redirected = [&failed](int status) {
        return failed + "the laser's file server answered with a redirect (HTTP " + QString::number(status)
            + "), which Kestrelcut doesn't follow";
    };
    const Case cases[] = {
        {"upload moved for good", Exchange::upload, 301, redirected(301)},
        {"upload sent on", Exchange::upload, 307, redirected(307)},
        {"file list found elsewhere", Exchange::list, 302, redirected(302)},
        {"file list moved for good", Exchange::list, 308, redirected(308)},
        {"nothing listening", std::nullopt, 0, failed + "the laser's file server refused the connection"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardBench bench;
        if (c.redirected) {
            bench.server.setRedirect(*c.redirected, c.status, location);
        } else {
            QTcpServer probe;
            // Port 0 lets the system pick a free port. The probe closes at the end of this block,
            // so by the time the burn connects nothing listens there.
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            LaserAccess access = bench.machine().access();
            access.fileServerPort = probe.serverPort();
            bench.machine().setAccess(access);
        }
        bench.connect();
        AppModel& model = bench.model;
        model.setHomedThisSession(true);
        model.setDocument(smallJob());
        model.machine().startBurn(false);

        ASSERT_TRUE(bench.waitUntilIdle());
        // value_or lets a missing error show up as a failed comparison instead of reading an empty
        // optional.
        EXPECT_EQ(model.lastError().value_or(QString()).toStdString(), c.sentence.toStdString());
        EXPECT_TRUE(bench.consoleHas(c.sentence + u'.')) << "the console keeps the failure, as a sentence";
        // Looks for a run command with any file name, not only the usual one.
        EXPECT_TRUE(bench.fake.snapshot().lines.filter(QRegularExpression("^\\$SD/Run")).isEmpty());
        // Not a single connection, so the redirect's target wasn't even contacted.
        EXPECT_EQ(elsewhere.connectionCount(), 0);
        EXPECT_EQ(bench.reports->events(), (std::vector<Event>{Event::connected, Event::burnFailed}));
        EXPECT_EQ(model.connection()->silenceLimit(), 10);
    }
}

TEST(JobRun, AControllerThatFreezesMidJobEndsItWithinTheSilenceLimit)
{
    MachineBench bench;
    bench.connectPty();
    AppModel& model = bench.model;
    model.setHomedThisSession(true);
    model.setDocument(test::squares(1)); // a fill: more lines than the controller's buffer holds
    bench.fake.holdAnswers(true);
    model.machine().startBurn(false);
    // The freeze has to hit while lines are waiting for their answers, or the stream could already
    // be done.
    ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.inFlight > 0; }));
    EXPECT_EQ(model.connection()->silenceLimit(), 10);

    // Held answers alone only keep the lines in flight; this leaves the link with no answer at
    // all, so the limit of 10 can run out.
    bench.fake.setSilent(true);
    // Half a second past the limit, so one step is enough.
    bench.linkClock.advanceSeconds(10.5);
    ASSERT_TRUE(bench.waitUntilIdle());
    // The job itself ends a moment later, when its stream has failed with the link; the link's end
    // is told once, by its own alert, as the laser having stopped answering.
    ASSERT_TRUE(test::pumpUntil([&] {
        const std::vector<Event> events = bench.reports->events();
        return std::find(events.begin(), events.end(), Event::burnFailed) != events.end();
    }));
    EXPECT_FALSE(model.lastError());
    EXPECT_TRUE(model.showDisconnectedAlert());
    EXPECT_EQ(model.connectionState(), ConnectionState::failed(MachineControl::stoppedAnswering));
}

TEST(JobRun, AJobReplacedAfterAStopKeepsItsStateAndTheOffsetClearGoesFirst)
{
    // The trace prints the number: 0 is the burn, 1 the frame and 2 the roller check.
    enum class Kind { burn, frame, rollerCheck };
    for (Kind kind : {Kind::burn, Kind::frame, Kind::rollerCheck}) {
        SCOPED_TRACE(int(kind));
        MachineBench bench;
        bench.connectPty();
        AppModel& model = bench.model;
        model.setRotaryOn(true);
        model.setDocument(smallJob());
        const Point2 middle = rotarySurfaceRect(model).center();
        bench.fake.setStatusBody(QStringLiteral("Idle|MPos:%1,%2,0.000|FS:0,0").arg(middle.x).arg(middle.y));
        ASSERT_TRUE(bench.waitForHeadAt(middle.x, middle.y));
        const auto start = [&] {
            switch (kind) {
            case Kind::burn: model.machine().startBurn(false); break;
            case Kind::frame: model.machine().frame(false); break;
            case Kind::rollerCheck: model.machine().runRollerCheck(100); break;
            }
        };
        // Keeps the first job unfinished, so that the stop falls in the middle of it.
        bench.fake.holdAnswers(true);
        start();
        ASSERT_TRUE(bench.fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.inFlight > 0; }));
        // Weak, so that the test doesn't keep the task alive itself; expiring then shows that the
        // first job has let go of it.
        const std::weak_ptr<JobTask> first = model.jobTask();
        const JobState running = model.jobState();

        model.machine().stop();
        // Nothing new starts before the laser has confirmed the stop.
        ASSERT_TRUE(test::pumpUntil([&] { return !model.stopAwaitsLaser(); }));
        start();
        ASSERT_TRUE(model.machine().isSomethingRunning());
        // Waits for the first job to wind up while the second is running, the moment at which it
        // could overwrite the newer job's state.
        ASSERT_TRUE(test::pumpUntil([&] { return first.expired(); }));
        // The first job ended after the second began, and left it alone.
        EXPECT_EQ(model.jobState().kind, running.kind);
        EXPECT_TRUE(bench.consoleTexts().filter(QRegularExpression(" finished in ")).isEmpty());

        bench.fake.holdAnswers(false);
        ASSERT_TRUE(bench.waitUntilIdle());
        const QStringList lines = bench.jobLines();
        // Both jobs are the same and open with the same line, so its next appearance after index 0
        // is where the second begins. If it never comes back, indexOf gives -1 and the check below
        // fails.
        const qsizetype again = lines.indexOf(lines.front(), 1);
        ASSERT_GT(again, 0);
        // G92.1 clears the offset. It must be the last line before the second job, or that job
        // would start from the first one's offset.
        EXPECT_EQ(lines[again - 1], "G92.1");
        // Inside the second job only a rotary job's own end clears the offset.
        const QStringList second = lines.mid(again);
        // A burn or a frame clears once, as its last line. A roller check has no clear of its own,
        // so the one in front of the second check belongs to the stop.
        EXPECT_EQ(second.count("G92.1"), kind == Kind::rollerCheck ? 0 : 1);
        if (kind != Kind::rollerCheck) {
            EXPECT_EQ(second.last(), "G92.1");
        }
        EXPECT_FALSE(model.lastError());
    }
}

} // namespace
} // namespace kc
