#include "app/model/core/Tasks.h"
#include "app/model/core/TasksAwait.h"
#include "tests/model/core/LaserLink.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeSleeper.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::FakeGrbl;

// A model linked to the fake over a pseudo-terminal, sleeping on the fake sleeper.
struct StoppedLaser {
    StoppedLaser()
    {
        connection = test::openPtyLink(fake);
        model.setConnection(connection);
        model.tasks().setSleeper(sleeper);
    }

    FakeGrbl fake;
    test::ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    std::shared_ptr<test::FakeSleeper> sleeper = std::make_shared<test::FakeSleeper>();
    std::shared_ptr<GrblConnection> connection;
};

TEST(OffsetClear, TheOffsetIsClearedOneAndAHalfSecondsAfterTheStop)
{
    StoppedLaser laser;
    laser.model.tasks().startOffsetClearAfterStop();
    laser.sleeper->advance(1.4);
    EXPECT_TRUE(test::linesReceived(laser.fake, *laser.connection).isEmpty());
    laser.sleeper->advance(0.1);
    EXPECT_EQ(test::linesReceived(laser.fake, *laser.connection), QStringList({"G92.1"}));
    EXPECT_FALSE(laser.model.tasks().offsetClearPending());
}

TEST(OffsetClear, NothingIsSentAfterADisconnectAReconnectOrACancelledSleep)
{
    struct Case {
        const char* name;
        std::function<void(StoppedLaser&, FakeGrbl& other)> meanwhile;
    };
    const Case cases[] = {
        {"disconnected", [](StoppedLaser& laser, FakeGrbl&) { laser.model.setConnection(nullptr); }},
        {"reconnected",
         [](StoppedLaser& laser, FakeGrbl& other) { laser.model.setConnection(test::openInProcessLink(other)); }},
        {"stopped again, then disconnected",
         [](StoppedLaser& laser, FakeGrbl&) {
             laser.model.tasks().startOffsetClearAfterStop();
             laser.model.setConnection(nullptr);
         }},
        // The end of the process: the model goes, and its waiting clear with it.
        {"model gone", [](StoppedLaser& laser, FakeGrbl&) { laser.fixture.model.reset(); }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        FakeGrbl other;
        StoppedLaser laser;
        laser.model.tasks().startOffsetClearAfterStop();
        laser.sleeper->advance(0.5);
        item.meanwhile(laser, other);
        test::pumpPosted();
        laser.sleeper->advance(2.0);
        EXPECT_EQ(laser.sleeper->sleeping(), 0);
        EXPECT_TRUE(test::linesReceived(laser.fake, *laser.connection).isEmpty());
        EXPECT_TRUE(other.snapshot().lines.isEmpty());
    }
}

TEST(OffsetClear, AJobStartedBeforeTheClearSendsItFirstAndOnlyOnce)
{
    StoppedLaser laser;
    laser.model.tasks().startOffsetClearAfterStop();
    laser.sleeper->advance(0.5);
    laser.model.setJobState(JobState::framing());
    laser.model.tasks().startJob([link = laser.connection](JobTaskHandle job) {
        return [](std::shared_ptr<GrblConnection> link, JobTaskHandle job) -> QCoro::Task<void> {
            co_await awaitResult(link->send(QStringLiteral("G0 X10 Y10"), 5.0), tokenOf(job));
        }(link, std::move(job));
    });
    ASSERT_TRUE(test::pumpUntil([&] { return laser.model.jobState().isIdle(); }));
    test::pumpPosted();
    laser.sleeper->advance(2.0);

    EXPECT_EQ(test::linesReceived(laser.fake, *laser.connection), QStringList({"G92.1", "G0 X10 Y10"}));
    EXPECT_FALSE(laser.model.tasks().offsetClearPending());
    EXPECT_EQ(laser.sleeper->sleeping(), 0);
}

} // namespace
} // namespace kc
