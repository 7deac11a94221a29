// A termination signal ends the process even while the window's thread is busy with something
// long, and what the window streams to the laser gets its reset first, through the link's own
// thread. The application runs in a child process (the shell helper) linked to the fake laser
// over a pseudo-terminal.
#include "tests/support/FakeGrbl.h"

#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

namespace kc::test {
namespace {

constexpr double terminationAnswerWait = 10.0;
constexpr int processWaitMs = 20'000;

TEST(Termination, aSignalEndsTheProcessWhileTheWindowsThreadIsHeldTheStreamedLaserResetFirst)
{
    struct Case {
        const char* what;
        bool burning;
        int resets;
    };
    const Case cases[] = {
        {"a USB burn streaming", true, 1},
        {"linked, nothing running", false, 0},
    };
    for (const Case& c : cases) {
        FakeGrbl laser;
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral(KC_SHELL_HELPER),
                    {QStringLiteral("held-window"), laser.openPty(),
                     QString::fromLatin1(c.burning ? "burning" : "idle")});
        ASSERT_TRUE(child.waitForStarted(processWaitMs)) << c.what;
        QByteArray output;
        while (!output.contains("held\n") && child.waitForReadyRead(processWaitMs))
            output += child.readAllStandardOutput();
        ASSERT_TRUE(output.contains("held\n")) << c.what << ": " << output.constData();

        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
        // A child whose thread held on would be there for a minute, then leave with code 3.
        ASSERT_TRUE(child.waitForFinished(processWaitMs)) << c.what;
        std::cout << c.what << ": ended " << clock.elapsed() << " ms after the signal (goal: under 1000 ms)\n";
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << c.what;
        EXPECT_EQ(child.exitCode(), 0) << c.what;
        // The process is gone: a reset now seen was written before it ended.
        if (c.resets > 0) {
            EXPECT_TRUE(laser.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }, terminationAnswerWait))
                << c.what;
        }
        EXPECT_EQ(laser.snapshot().resets, c.resets) << c.what;
    }
}

} // namespace
} // namespace kc::test
