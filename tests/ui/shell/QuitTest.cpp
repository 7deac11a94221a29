// Quitting ends the process without asking, and stops a job that streams over USB first: the
// Quit item and the termination signals take the same path.
#include "tests/ui/shell/ShellFixture.h"

#include "LaserCore/machine/GrblConnection.h"
#include "app/ui/shell/MenuTable.h"
#include "tests/support/FakeGrbl.h"

#include <QTimer>

#include <csignal>

namespace kc::test {
namespace {

constexpr double answerWait = 10.0;

class QuitTest : public ShellFixture {
protected:
    // Runs the event loop until `quit` ends it, as the application's main does.
    void runUntilQuit(const std::function<void()>& quit)
    {
        QTimer::singleShot(0, app.get(), quit);
        QApplication::exec();
    }
};

TEST_F(QuitTest, AStreamingUsbJobIsResetBeforeTheProcessEnds)
{
    struct Case {
        const char* what;
        JobState job;
        bool overWifi;
        std::function<void(KestrelcutApp&)> quit;
        bool reset;
    };
    auto quitItem = [](KestrelcutApp& app) { app.menus().action(QString::fromLatin1(MenuItems::quit))->trigger(); };
    auto signal = [](int number) { return [number](KestrelcutApp&) { ::raise(number); }; };
    const Case cases[] = {
        {"burning, File ▸ Quit", JobState::running(5, 100), false, quitItem, true},
        {"burning, SIGTERM", JobState::running(5, 100), false, signal(SIGTERM), true},
        {"paused, SIGHUP", JobState::paused(), false, signal(SIGHUP), true},
        {"framing, SIGINT", JobState::framing(), false, signal(SIGINT), true},
        {"idle, File ▸ Quit", JobState::idle(), false, quitItem, false},
        {"idle, SIGTERM", JobState::idle(), false, signal(SIGTERM), false},
        // The job runs from the laser's own card and keeps running.
        {"Wi-Fi job, SIGTERM", JobState::running(5, 100), true, signal(SIGTERM), false},
    };
    for (const Case& c : cases) {
        makeApp();
        FakeGrbl laser;
        std::shared_ptr<GrblConnection> connection;
        if (c.overWifi)
            connection = std::make_shared<GrblConnection>(GrblConnection::Network{"127.0.0.1", laser.listenTcp()});
        else
            connection = std::make_shared<GrblConnection>(GrblConnection::Serial{laser.openPty(), 115200});
        connection->open();
        AppModel& model = app->model();
        model.setConnection(connection);
        model.setConnectionState(ConnectionState::connected());
        model.setJobState(c.job);

        runUntilQuit([&] { c.quit(*app); });

        if (c.reset) {
            EXPECT_TRUE(laser.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }, answerWait))
                << c.what;
            EXPECT_FALSE(connection->isConnected()) << c.what;
        } else {
            // Anything sent at quitting would be ahead of this command's answer.
            ASSERT_TRUE(connection->isConnected()) << c.what;
            connection->send(QStringLiteral("G90"), answerWait).waitForFinished();
            EXPECT_EQ(laser.snapshot().resets, 0) << c.what;
        }
        app.reset();
        settle();
    }
}

} // namespace
} // namespace kc::test
