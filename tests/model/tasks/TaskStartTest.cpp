#include "LaserCore/machine/GrblError.h"
#include "app/model/core/Defaults.h"
#include "app/model/core/Sleeper.h"
#include "app/model/core/Tasks.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeSleeper.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::ModelFixture;

// A job body that sleeps on the model's sleeper, then fails with `failure` when given one.
std::function<QCoro::Task<void>(JobTaskHandle)> sleepingJob(AppModel& model, std::exception_ptr failure = nullptr)
{
    return [&model, failure](JobTaskHandle job) {
        return [](Sleeper& sleeper, JobTaskHandle job, std::exception_ptr failure) -> QCoro::Task<void> {
            co_await sleeper.sleep(10, tokenOf(job));
            if (failure)
                std::rethrow_exception(failure);
            job->token().throwIfCancelled();
        }(model.tasks().sleeper(), std::move(job), failure);
    };
}

TEST(TaskStart, AJobEndsIdleAfterReportingItsFailureUnlessStopped)
{
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool stopped;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"finished", nullptr, false, std::nullopt},
        {"failed", std::make_exception_ptr(GrblError::timeout(QStringLiteral("G1 X5"))), false,
         QStringLiteral("The laser didn't answer G1 X5.")},
        // The link's end has its own alert.
        {"the link was lost", std::make_exception_ptr(GrblError::disconnected()), false, std::nullopt},
        {"stopped, then the link failed", std::make_exception_ptr(GrblError::disconnected()), true, std::nullopt},
        {"stopped", nullptr, true, std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        auto sleeper = std::make_shared<test::FakeSleeper>();
        model.tasks().setSleeper(sleeper);
        model.setJobState(JobState::running(0, 5));
        const JobTaskHandle job = model.tasks().startJob(sleepingJob(model, item.failure));
        EXPECT_EQ(model.jobTask(), job);

        if (item.stopped) {
            job->cancel();
            test::pumpPosted();
        } else {
            sleeper->advance(10);
        }
        EXPECT_EQ(model.jobState(), JobState::idle());
        EXPECT_EQ(model.lastError(), item.error);
        EXPECT_EQ(model.jobTask(), job) << "the finished job stays the model's until the next one";
    }
}

// Stop cancels a job; when the user starts another before the cancelled one has ended, the old
// one must not mark the new one idle (the model would look free while a job runs).
TEST(TaskStart, AStoppedJobThatEndsLateLeavesTheNewJobAlone)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    auto sleeper = std::make_shared<test::FakeSleeper>();
    model.tasks().setSleeper(sleeper);

    model.setJobState(JobState::running(0, 5));
    const JobTaskHandle first = model.tasks().startJob(sleepingJob(model));
    first->cancel();
    model.setJobState(JobState::idle());
    model.setJobState(JobState::framing());
    const JobTaskHandle second = model.tasks().startJob(sleepingJob(model));
    test::pumpPosted(); // the first job wakes and ends

    EXPECT_EQ(sleeper->sleeping(), 1);
    EXPECT_EQ(model.jobTask(), second);
    EXPECT_EQ(model.jobState(), JobState::framing());

    sleeper->advance(10);
    EXPECT_EQ(model.jobState(), JobState::idle());
}

TEST(TaskStart, BurnShoutIsOnUnlessABoolSaysOtherwise)
{
    struct Case {
        const char* name;
        std::optional<Defaults::Value> stored;
        bool enabled;
    };
    const Case cases[] = {
        {"never stored", std::nullopt, true},
        {"true", Defaults::Value(true), true},
        {"false", Defaults::Value(false), false},
        {"the number 0", Defaults::Value(0.0), true},
        {"the text \"false\"", Defaults::Value(QStringLiteral("false")), true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ModelFixture fixture;
        if (item.stored)
            fixture.defaults.setValue(QStringLiteral("burnShout"), *item.stored);
        EXPECT_EQ(fixture.makeModel().tasks().burnShoutEnabled(), item.enabled);
    }
}

// The real sleeper: a short sleep runs its whole time; a long one ends as soon as it is cancelled.
TEST(TaskStart, TheTimerSleeperWakesOnTimeOrOnCancellation)
{
    TimerSleeper sleeper;
    auto token = std::make_shared<CancelToken>();
    std::optional<bool> shortSleep;
    std::optional<bool> longSleep;
    [](TimerSleeper& sleeper, std::optional<bool>& result) -> QCoro::Task<void> {
        result = co_await sleeper.sleep(0.01, nullptr);
    }(sleeper, shortSleep);
    [](TimerSleeper& sleeper, std::shared_ptr<CancelToken> token, std::optional<bool>& result) -> QCoro::Task<void> {
        result = co_await sleeper.sleep(3600, token);
    }(sleeper, token, longSleep);

    ASSERT_TRUE(test::pumpUntil([&] { return shortSleep.has_value(); }));
    EXPECT_TRUE(*shortSleep);
    EXPECT_FALSE(longSleep.has_value());
    token->cancel();
    EXPECT_FALSE(longSleep.has_value()) << "the canceller never runs the sleeper's task itself";
    ASSERT_TRUE(test::pumpUntil([&] { return longSleep.has_value(); }));
    EXPECT_FALSE(*longSleep);
}

} // namespace
} // namespace kc
