#include "LaserCore/imaging/Trace.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/machine/MachineControl.h"
#include "tests/model/core/LaserLink.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace kc {
namespace {

using test::ModelFixture;

// Keeps the console lines of every event it is handed, in order.
class RecordingMachine final : public MachineControl {
public:
    using MachineControl::MachineControl;
    void handleConnectionEvent(const GrblEvent& event) override
    {
        if (const auto* console = std::get_if<GrblEvents::Console>(&event))
            texts.push_back(console->text);
    }
    std::vector<QString> texts;
};

// Progress reports come from the streaming thread; only those of the running job count.
TEST(HandBack, ProgressAppliesOnlyToTheRunningJobThatIsStillCurrent)
{
    struct Case {
        const char* name;
        JobState before;
        bool superseded;
        JobState after;
    };
    const Case cases[] = {
        {"running", JobState::running(0, 10), false, JobState::running(4, 10)},
        {"after Pause", JobState::paused(), false, JobState::paused()},
        {"after Stop", JobState::idle(), false, JobState::idle()},
        {"while framing", JobState::framing(), false, JobState::framing()},
        {"replaced by a new job", JobState::running(0, 20), true, JobState::running(0, 20)},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        auto job = std::make_shared<JobTask>();
        model.setJobTask(item.superseded ? std::make_shared<JobTask>() : job);
        model.setJobState(item.before);

        const auto progress = model.tasks().reportStreamProgress(job);
        std::thread streaming([&] { progress(4, 10); });
        streaming.join();
        test::pumpPosted();

        EXPECT_EQ(model.jobState(), item.after);
    }
}

TEST(HandBack, AnEventForAModelThatIsGoneDoesNothing)
{
    test::FakeGrbl fake;
    ModelFixture fixture;
    const auto connection = test::openInProcessLink(fake);
    fixture.makeModel().setConnection(connection);
    auto handler = fixture.model->tasks().forwardConnectionEvent(connection);
    const GrblEvent event = GrblEvents::Console{QStringLiteral("ok"), false};

    // One event queued before the model goes, one posted after.
    std::thread([&] { handler(event); }).join();
    fixture.model.reset();
    std::thread([&] { handler(event); }).join();
    test::pumpPosted();
    SUCCEED();
}

TEST(HandBack, TenThousandEventsArriveInOrder)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    auto machine = std::make_unique<RecordingMachine>(model);
    RecordingMachine& recorded = *machine;
    model.setMachineControl(std::move(machine));

    test::FakeGrbl fake;
    const auto connection = test::openInProcessLink(fake);
    model.setConnection(connection);
    constexpr int count = 10000;
    const auto handler = model.tasks().forwardConnectionEvent(connection);
    std::thread queue([&] {
        for (int index = 0; index < count; ++index)
            handler(GrblEvents::Console{QString::number(index), false});
    });
    ASSERT_TRUE(test::pumpUntil([&] { return recorded.texts.size() >= std::size_t(count); }));
    queue.join();

    ASSERT_EQ(recorded.texts.size(), std::size_t(count));
    for (int index = 0; index < count; ++index)
        ASSERT_EQ(recorded.texts[std::size_t(index)], QString::number(index)) << index;
}

TEST(HandBack, ConsoleEventsAreLoggedWithTheirSentFlag)
{
    test::FakeGrbl fake;
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    const auto connection = test::openInProcessLink(fake);
    model.setConnection(connection);
    model.tasks().deliverConnectionEvent(GrblEvents::Console{QStringLiteral("$H"), true}, connection);
    model.tasks().deliverConnectionEvent(GrblEvents::Message{QStringLiteral("Kestrelcut: resent a line")}, connection);
    model.tasks().deliverConnectionEvent(GrblEvents::Console{QStringLiteral("ok"), false}, connection);
    ASSERT_EQ(model.console().size(), 2u);
    EXPECT_EQ(model.console()[0].text, QStringLiteral("$H"));
    EXPECT_TRUE(model.console()[0].sent);
    EXPECT_EQ(model.console()[1].text, QStringLiteral("ok"));
    EXPECT_FALSE(model.console()[1].sent);
}

// QtConcurrent wraps exceptions of its own making; the user still reads the trace's sentence.
TEST(HandBack, AWorkersTypedFailureReachesTheErrorWithItsSentence)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    model.tasks().startCommand([]() -> QCoro::Task<void> {
        co_await runWorker([] { throw Trace::Failure(Trace::Failure::Kind::nothingFound); });
    }());
    ASSERT_TRUE(test::pumpUntil([&] { return model.lastError().has_value(); }));
    EXPECT_EQ(*model.lastError(), Trace::Failure(Trace::Failure::Kind::nothingFound).sentence());
}

TEST(HandBack, AWorkersResultComesBack)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    model.tasks().startCommand([](QPointer<AppModel> model) -> QCoro::Task<void> {
        const int sum = co_await runWorker([] { return 20 + 22; });
        if (model)
            model->log(QString::number(sum));
    }(QPointer<AppModel>(&model)));
    ASSERT_TRUE(test::pumpUntil([&] { return !model.console().empty(); }));
    EXPECT_EQ(model.console().back().text, QStringLiteral("42"));
}

} // namespace
} // namespace kc
