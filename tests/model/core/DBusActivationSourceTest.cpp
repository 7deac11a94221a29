/*
 * Checks when DBusActivationSource runs its callback: on waking, on the end of the screen saver,
 * on unlocking or returning to the session, and on the application coming forward. The bus tests
 * send signals from fake services on a private bus and count the notes that arrive. The last test
 * uses no bus and works through Qt's windows and application state instead.
 */
#include "app/model/core/DBusActivationSource.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/WaitUntil.h"

#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kc {
namespace {

using test::FakeDesktopServices;
using test::waitUntil;

// Sets up a private bus, a client connection and the fakes, but leaves the source to start(), so
// that a test can change how the fakes behave before the source first calls them.
class DBusActivationSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PrivateBus::daemonInstalled())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(bus.isRunning()) << "the private message bus did not start";
        client = bus.connect();
        ASSERT_TRUE(client.isConnected());
        services = std::make_unique<FakeDesktopServices>(
            bus, FakeDesktopServices::Present{.screenSaver = true, .login1 = true});
    }

    // Returns only when the subscriptions have reached the bus, because a signal sent earlier
    // would be lost. A failed assertion here leaves just this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    void start()
    {
        source = std::make_unique<DBusActivationSource>(client, client);
        source->start([this] { ++notes; });
        // The session is looked up first, so its subscriptions are the last to reach the bus.
        ASSERT_TRUE(bus.waitForMatchRule("member='PrepareForSleep'"));
        ASSERT_TRUE(bus.waitForMatchRule("member='ActiveChanged'"));
        ASSERT_TRUE(bus.waitForMatchRule("member='Unlock'"));
        ASSERT_TRUE(bus.waitForMatchRule("member='PropertiesChanged'"));
    }

    // Declared first so that it is destroyed last: the source goes before the fakes and the
    // connection, and the bus outlives them all.
    test::PrivateBus bus;
    // QDBusConnection has no default constructor, so the member holds a connection to no bus until
    // SetUp replaces it.
    QDBusConnection client = test::PrivateBus::noBus();
    std::unique_ptr<FakeDesktopServices> services;
    std::unique_ptr<DBusActivationSource> source;
    int notes = 0;
};

TEST_F(DBusActivationSourceTest, NotesTheWakesAndReturnsOfTheSession)
{
    ASSERT_NO_FATAL_FAILURE(start());
    FakeDesktopServices& s = *services;
    struct Case {
        const char* name;
        std::function<void()> event;
        // Notes expected from the event alone, without the closing wake that the loop adds.
        int noted;
    };
    const Case cases[] = {
        {"system woke", [&] { s.login1->sendPrepareForSleep(false); }, 1},
        {"system going to sleep", [&] { s.login1->sendPrepareForSleep(true); }, 0},
        {"screen saver ended", [&] { s.screenSaver->sendActiveChanged(false); }, 1},
        {"screen saver started", [&] { s.screenSaver->sendActiveChanged(true); }, 0},
        {"session unlocked", [&] { s.login1->sendUnlock(); }, 1},
        {"lock screen left", [&] { s.login1->sendSessionChanged({{"LockedHint", false}}); }, 1},
        {"lock screen shown", [&] { s.login1->sendSessionChanged({{"LockedHint", true}}); }, 0},
        {"session active again", [&] { s.login1->sendSessionChanged({{"Active", true}}); }, 1},
        {"session left", [&] { s.login1->sendSessionChanged({{"Active", false}}); }, 0},
        {"other session property", [&] { s.login1->sendSessionChanged({{"IdleHint", false}}); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notes = 0;
        c.event();
        // Waiting cannot prove that a silent event stays silent, so a wake that is certain to be
        // noted follows each event. "System going to sleep" must end at 1 note; had it been noted
        // itself, the count would be 2.
        s.login1->sendPrepareForSleep(false);
        // Both come from one connection in order: once the closing wake is noted, so is the event.
        ASSERT_TRUE(waitUntil([&] { return notes >= 1 + c.noted; }));
        EXPECT_EQ(notes, 1 + c.noted);
    }
}

TEST_F(DBusActivationSourceTest, FindsTheUsersSessionWhenStartedOutsideOne)
{
    // Must be set before start(), which is when the session is looked up.
    services->login1->sessionByProcessFails = true;
    ASSERT_NO_FATAL_FAILURE(start());
    notes = 0;
    services->login1->sendUnlock();
    services->login1->sendPrepareForSleep(false);
    ASSERT_TRUE(waitUntil([&] { return notes >= 2; }));
    // One note is the unlock and one the wake. The unlock is noted only if the session was found
    // in another way than by process.
    EXPECT_EQ(notes, 2);
}

TEST(DBusActivationSource, NotesTheApplicationComingForwardButNotFocusMovingBetweenItsWindows)
{
    DBusActivationSource source(test::PrivateBus::noBus(), test::PrivateBus::noBus());
    int notes = 0;
    source.start([&] { ++notes; });

    QWindow window;
    window.show();
    window.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window.isActive(); }));
    // Activating the first window may itself have been noted; counting starts once it has the
    // focus.
    notes = 0;

    // A second window of ours takes the focus and gives it back, as a sheet does when it closes.
    QWindow sheet;
    sheet.show();
    sheet.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return sheet.isActive(); }));
    sheet.hide();
    window.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return window.isActive(); }));
    EXPECT_EQ(notes, 0);

    // The platform's report of the user leaving for another application and coming back.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(notes, 0);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(notes, 1);
}

} // namespace
} // namespace kc
