/*
 * Checks that DBusKeepAwake takes its holds from the desktop services present on a private bus and
 * gives them back. A test begins an activity under a reason, waits until the fakes count the
 * expected holds for that reason, ends it and waits for the counts to fall to zero. The calls are
 * answered asynchronously, hence the waiting. Further tests end an activity before the answers
 * come and run with no services at all.
 */
#include "app/model/core/DBusKeepAwake.h"
#include "tests/support/FakeDesktopServices.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>

namespace kc {
namespace {

using test::FakeDesktopServices;
using test::waitUntil;

// Provides only the bus and a client connection; each test creates its own fakes, since the set of
// services present differs from case to case.
class DBusKeepAwakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!test::PrivateBus::daemonInstalled())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(bus.isRunning()) << "the private message bus did not start";
        client = bus.connect();
        ASSERT_TRUE(client.isConnected());
    }

    test::PrivateBus bus;
    QDBusConnection client = test::PrivateBus::noBus();
};

// Everything the services hold for one reason: the screen's inhibitor (portal or screen saver)
// and logind's.
struct Holds {
    int portal = 0;
    int screenSaver = 0;
    int login1 = 0;
    // Compares all three counts, so a comparison with Holds{} means that no service holds anything
    // for the reason.
    bool operator==(const Holds&) const = default;
};

// A service that is absent counts as 0, which lets one expected value describe any set of
// services. The screen saver keeps its reasons as map values, so keys(reason) lists the holds made
// for that reason.
Holds holdsFor(const FakeDesktopServices& services, const QString& reason)
{
    return {services.portal ? services.portal->heldFor(reason) : 0,
            services.screenSaver ? int(services.screenSaver->held.keys(reason).size()) : 0,
            services.login1 ? services.login1->heldFor(reason) : 0};
}

// Needed by the failure messages below, which stream a Holds to show which service was off.
std::ostream& operator<<(std::ostream& out, const Holds& holds)
{
    return out << "portal " << holds.portal << ", screen saver " << holds.screenSaver << ", logind "
               << holds.login1;
}

TEST_F(DBusKeepAwakeTest, EachActivityIsHeldAndReleasedByThePresentServices)
{
    struct Case {
        const char* name;
        FakeDesktopServices::Present present;
        Holds whileHeld;
    };
    // Expected counts are in the order portal, screen saver, logind. With all three present the
    // result is {1, 0, 1}: the portal takes the screen's inhibitor and the screen saver is not
    // asked as well.
    const Case cases[] = {
        {"portal first", {.portal = true, .screenSaver = true, .login1 = true}, {1, 0, 1}},
        {"screen saver without a portal", {.screenSaver = true, .login1 = true}, {0, 1, 1}},
        {"logind alone", {.login1 = true}, {0, 0, 1}},
        {"no system service", {.portal = true}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the keeper, so the keeper is destroyed while the services are still
        // there.
        FakeDesktopServices services(bus, c.present);
        DBusKeepAwake keepAwake(client, client);

        // Two activities overlap under different reasons, so the counts show whose hold was
        // released when one of them ends.
        const KeepAwake::Activity burning = keepAwake.begin("Burning");
        const KeepAwake::Activity other = keepAwake.begin("Other");
        EXPECT_NE(burning, other);
        EXPECT_TRUE(waitUntil([&] { return holdsFor(services, "Burning") == c.whileHeld; }))
            << holdsFor(services, "Burning");
        EXPECT_TRUE(waitUntil([&] { return holdsFor(services, "Other") == c.whileHeld; }))
            << holdsFor(services, "Other");

        keepAwake.end(burning);
        EXPECT_TRUE(waitUntil([&] { return holdsFor(services, "Burning") == Holds{}; }))
            << holdsFor(services, "Burning");
        EXPECT_EQ(holdsFor(services, "Other"), c.whileHeld) << "only the ended activity is released";
        // Ending an activity a second time must do no harm; the other one still has to be released
        // normally afterwards.
        keepAwake.end(burning);

        keepAwake.end(other);
        EXPECT_TRUE(waitUntil([&] { return holdsFor(services, "Other") == Holds{}; }))
            << holdsFor(services, "Other");

        // The fakes keep a record of each request after its release, so its arguments can still be
        // read here although both activities have ended.
        if (services.login1) {
            ASSERT_FALSE(services.login1->inhibitors.empty());
            const auto& inhibitor = services.login1->inhibitors.front();
            EXPECT_EQ(inhibitor.what, QString("idle"));
            EXPECT_EQ(inhibitor.mode, QString("block"));
            EXPECT_FALSE(inhibitor.who.isEmpty());
        }
        if (services.portal) {
            ASSERT_FALSE(services.portal->requests.empty());
            EXPECT_EQ(services.portal->requests.front().flags, 8u) << "the idle inhibitor";
        }
        if (services.screenSaver && !services.portal) {
            // Each activity asks the portal first and falls back on its own, so the two calls
            // may reach the screen saver in either order.
            QStringList reasons = services.screenSaver->reasons;
            reasons.sort();
            EXPECT_EQ(reasons, (QStringList{"Burning", "Other"}));
        }
    }
}

TEST_F(DBusKeepAwakeTest, AnActivityEndedBeforeTheServicesAnswerIsStillReleased)
{
    struct Case {
        const char* name;
        FakeDesktopServices::Present present;
        bool destroyKeeper;
    };
    const Case cases[] = {
        {"screen saver, ended", {.screenSaver = true, .login1 = true}, false},
        {"screen saver, keeper destroyed", {.screenSaver = true, .login1 = true}, true},
        {"portal, ended", {.portal = true, .login1 = true}, false},
        {"portal, keeper destroyed", {.portal = true, .login1 = true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDesktopServices services(bus, c.present);
        // The fakes now record calls without answering them, so the activity can end while its
        // requests are still open.
        services.holdReplies();
        auto keepAwake = std::make_unique<DBusKeepAwake>(client, client);

        const KeepAwake::Activity activity = keepAwake->begin("Burning");
        const bool portal = bool(services.portal);
        // Both calls must have arrived before the activity ends; otherwise the case might not
        // reach the moment it is about, between a request and its answer.
        ASSERT_TRUE(waitUntil([&] {
            const int screenCalls = portal ? int(services.portal->requests.size())
                                           : int(services.screenSaver->reasons.size());
            return screenCalls == 1 && services.login1->inhibitors.size() == 1;
        }));
        // With the keeper gone, the fixture's client still holds the connection open, so the holds
        // cannot be freed merely by the connection closing. The late answers have to lead to a
        // release even then.
        if (c.destroyKeeper)
            keepAwake.reset();
        else
            keepAwake->end(activity);
        services.releaseReplies();

        EXPECT_TRUE(waitUntil([&] { return holdsFor(services, "Burning") == Holds{}; }))
            << holdsFor(services, "Burning");
    }
}

TEST_F(DBusKeepAwakeTest, WithoutServicesAnActivityIsOnlyAToken)
{
    struct Case {
        const char* name;
        bool onABus;
    };
    for (const Case c : {Case{"a bus without the services", true}, Case{"no bus at all", false}}) {
        SCOPED_TRACE(c.name);
        const QDBusConnection connection = c.onABus ? client : test::PrivateBus::noBus();
        {
            DBusKeepAwake keepAwake(connection, connection);
            const KeepAwake::Activity first = keepAwake.begin("Burning");
            // On a bus, this lets the refusals be handled before the activity ends. Without a bus
            // there is nothing to wait for, and the condition is true at once.
            EXPECT_TRUE(!c.onABus || bus.settle(client)) << "every refusal has arrived";
            keepAwake.end(first);
            const KeepAwake::Activity second = keepAwake.begin("Burning");
            // A token is not reused, even for the same reason after the first activity has ended.
            EXPECT_NE(first, second);
            // Destroyed with the second activity's calls still unanswered.
        }
        // Lets the answers to the destroyed keeper's calls arrive within this case, where a bad
        // reaction to them would show.
        EXPECT_TRUE(!c.onABus || bus.settle(client));
    }

    // Services that appear later are used by the activities begun after.
    FakeDesktopServices services(bus, {.screenSaver = true, .login1 = true});
    DBusKeepAwake keepAwake(client, client);
    const KeepAwake::Activity later = keepAwake.begin("Burning");
    // The client whose calls were refused above now gets holds: none from a portal, as there is
    // none, and one each from the screen saver and logind.
    EXPECT_TRUE(waitUntil([&] { return holdsFor(services, "Burning") == Holds{0, 1, 1}; }))
        << holdsFor(services, "Burning");
    keepAwake.end(later);
    EXPECT_TRUE(waitUntil([&] { return holdsFor(services, "Burning") == Holds{}; }))
        << holdsFor(services, "Burning");
}

} // namespace
} // namespace kc
