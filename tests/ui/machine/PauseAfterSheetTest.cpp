// The wake guard as the desktop feeds it: focus coming back to the window from one of the
// application's own sheets is no activation, so Pause pressed right after a sheet closes pauses
// the laser; the application coming forward from another one still holds Pause for half a second.
#include "app/model/core/ActivationGuard.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/DBusActivationSource.h"
#include "app/ui/machine/RunButtons.h"
#include "tests/model/core/LaserLink.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeGrbl.h"
#include "tests/support/FakeKeepAwake.h"
#include "tests/support/MemoryDefaults.h"

#include <QDBusConnection>
#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kc::test {
namespace {

// The feed holds ("!") the controller has received, once everything sent so far has arrived.
int feedHolds(FakeGrbl& fake, AppModel& model)
{
    linesReceived(fake, *model.connection());
    return int(fake.snapshot().received.count('!'));
}

class PauseAfterSheetTest : public ::testing::Test {
protected:
    PauseAfterSheetTest()
    {
        model.setConnection(openPtyLink(fake));
        model.setConnectionState(ConnectionState::connected());
        model.setJobState(JobState::running(1, 9));
        model.setIsBusy(true);
        buttons = new RunButtons(model, &window);
        window.resize(600, 80);
        window.show();
        focusWindow();
        // Long past the window's own first activation.
        clock.advanceSeconds(10);
    }

    void focusWindow()
    {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }));
    }

    // A press lands on the window: the platform gives it the focus first when it has not, as X11
    // does for a click on a window without focus.
    void clickPause()
    {
        ASSERT_NO_FATAL_FAILURE(focusWindow());
        QTest::mouseClick(buttons->pauseButton(), Qt::LeftButton);
    }

    FakeGrbl fake;
    MemoryDefaults defaults;
    FakeKeepAwake keepAwake;
    FakeClock clock;
    // The desktop's source without its buses: only the application's own focus events reach it.
    DBusActivationSource source{QDBusConnection(QStringLiteral("kc-no-session-bus")),
                                QDBusConnection(QStringLiteral("kc-no-system-bus"))};
    ActivationGuard guard{source, clock};
    AppModel model{defaults, keepAwake, guard, clock};
    QWidget window;
    RunButtons* buttons = nullptr;
};

TEST_F(PauseAfterSheetTest, PauseRightAfterASheetClosesActs)
{
    auto* sheet = new QDialog(&window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == sheet->windowHandle(); }));
    sheet->accept();
    pumpPosted();

    // No time passes between the sheet closing and the press.
    clickPause();
    EXPECT_EQ(model.jobState(), JobState::paused());
    EXPECT_EQ(feedHolds(fake, model), 1);
}

TEST_F(PauseAfterSheetTest, TheApplicationComingForwardStillHoldsPause)
{
    // What the platform reports when the user leaves for another application and comes back.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);

    clock.advance(ActivationGuard::quietTime - std::chrono::milliseconds(1));
    clickPause();
    EXPECT_EQ(model.jobState(), JobState::running(1, 9));
    EXPECT_EQ(feedHolds(fake, model), 0);
    clock.advance(std::chrono::milliseconds(1));
    clickPause();
    EXPECT_EQ(model.jobState(), JobState::paused());
    EXPECT_EQ(feedHolds(fake, model), 1);
}

} // namespace
} // namespace kc::test
