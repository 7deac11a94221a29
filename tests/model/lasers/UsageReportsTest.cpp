/*
 * Tests the posts that tell the web service about lasers seen and about the installation, together
 * with the records that limit how often they go out. ReportsFixture connects a UsageReports to a
 * fake service, an in-memory store and a settable clock, and counts its started and finished
 * signals. A call either starts a post at once or sends nothing; the service's answer then decides
 * whether the store records it. Later calls read those records, so the order of calls within a
 * test matters. Days are counted in UTC.
 */
#include "app/model/lasers/UsageReports.h"
#include "tests/support/FakeWallClock.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/MemoryDefaults.h"
#include "tests/support/WaitUntil.h"

#include "LaserCore/base/UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::FakeWallClock;
using test::FakeWebService;
using test::MemoryDefaults;
using test::waitUntil;
using Event = LaserReport::Event;

// Firmware, travel and profile are parameters because a change in one of them makes the laser
// count as a different one. The flag after the profile is true just for the picked event.
LaserReport report(Event event, const QString& firmware = "[VER:1.1h]", const QString& travelX = "400",
                   const QString& profile = "ortur-lm3")
{
    return LaserReport(event, firmware, {{"130", travelX}, {"131", "410"}, {"30", "1000"}, {"110", "6000"}}, profile,
                       event == Event::picked, 10.0, QStringLiteral("usb"), {}, std::nullopt);
}

// The store and the clock are declared before the reports object that is built from them, so they
// exist first and are destroyed after it.
struct ReportsFixture {
    FakeWebService service;
    MemoryDefaults defaults;
    FakeWallClock clock;
    UsageReports reports{defaults, AppVersion{QStringLiteral("2.4"), QStringLiteral("118")}, clock};
    int started = 0;
    int finished = 0;

    ReportsFixture()
    {
        // Directs the posts to the fake service through the store, so it has to happen before the
        // first post.
        service.pointAt(defaults);
        QObject::connect(&reports, &UsageReports::postStarted, &reports, [this] { ++started; });
        QObject::connect(&reports, &UsageReports::postFinished, &reports, [this] { ++finished; });
    }

    // Posts and waits until its post has ended; false when nothing went out.
    bool post(const LaserReport& laser)
    {
        const int before = started;
        reports.postLaserSeenReport(laser);
        return settle(before);
    }

    bool ping()
    {
        const int before = started;
        reports.postInstallPing();
        return settle(before);
    }

    // Relies on postStarted being emitted within the posting call: an unchanged count means that
    // nothing went out, and there is no need to wait. Otherwise it waits until the finished posts
    // catch up with the started ones. A timeout is recorded as a failure, but the result is still
    // true.
    bool settle(int startedBefore)
    {
        if (started == startedBefore)
            return false;
        EXPECT_TRUE(waitUntil([&] { return finished == started; }));
        return true;
    }

    // Gives the keys of acknowledged reports, oldest first; a store without the entry reads as an
    // empty list.
    QStringList sentKeys() const
    {
        QStringList keys;
        for (const QJsonValue& key : QJsonDocument::fromJson(defaults.bytes("laserReportsSent").value_or("[]")).array())
            keys.append(key.toString());
        return keys;
    }

    // Gives the acknowledged burn failures as an object from UTC day to count, empty when nothing
    // is stored.
    QJsonObject failures() const
    {
        return QJsonDocument::fromJson(defaults.bytes("laserReportFailures").value_or("{}")).object();
    }

    void setDay(int day, int hour = 12, int minute = 0)
    {
        clock.set(QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC));
    }
};

TEST(UsageReports, ReportBodyAndRequest)
{
    ReportsFixture f;
    ASSERT_TRUE(f.post(report(Event::connected)));
    // If no request arrived, value(0) gives an empty one, so the checks below fail instead of
    // reading past the end.
    const auto request = f.service.requestsTo("/api/laser-seen").value(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    const QJsonObject body = FakeWebService::json(request);
    EXPECT_EQ(body.value("event"), "connected");
    EXPECT_EQ(body.value("app"), "2.4 (118)");
    EXPECT_EQ(body.value("platform"), "linux");
    EXPECT_EQ(body.value("install"), f.defaults.string("installID").value_or(""));
    EXPECT_TRUE(UuidText::parse(body.value("install").toString()));
    EXPECT_EQ(body.value("settings").toObject().value("130"), "400");
    // A sent key is the event's name, a bar and the laser's own key, which is why another kind of
    // event for the same laser can still go out.
    EXPECT_EQ(f.sentKeys(), QStringList{"connected|" + report(Event::connected).dedupeKey()});
}

TEST(UsageReports, NothingIsSentOrStoredWithoutConsent)
{
    ReportsFixture f;
    f.defaults.setBool("shareLaserInfo", false);
    f.defaults.clearWrites();
    for (Event event : {Event::connected, Event::burnFailed, Event::noAnswer})
        EXPECT_FALSE(f.post(report(event)));
    EXPECT_TRUE(f.service.requests().isEmpty());
    // Not even an installation id may be created while consent is refused.
    EXPECT_EQ(f.defaults.writtenKeys(), QStringList{});

    EXPECT_TRUE(f.ping()) << "the installation count does not ask for consent";
    EXPECT_EQ(f.service.requestsTo("/api/installed").size(), 1);

    ReportsFixture allowed;
    allowed.defaults.setString("shareLaserInfo", "no");
    EXPECT_TRUE(allowed.post(report(Event::connected))) << "a value that is not a Boolean allows";
}

TEST(UsageReports, InstallPingCountsOnlyAnExact200)
{
    struct Case {
        int status;
        bool counted;
    };
    // 201 and 204 are successes in HTTP, yet they do not count here, unlike for laser reports,
    // where any 2xx status will do.
    for (const Case c : {Case{200, true}, Case{201, false}, Case{204, false}, Case{500, false}}) {
        ReportsFixture f;
        f.service.installed = {c.status, "", "application/json"};
        f.ping();
        ASSERT_EQ(f.service.requestsTo("/api/installed").size(), 1) << c.status;
        const QJsonObject body = FakeWebService::json(f.service.requestsTo("/api/installed").front());
        EXPECT_EQ(body, (QJsonObject{{"platform", "linux"}, {"version", "2.4 (118)"},
                                     {"install", f.defaults.string("installID").value_or("")}}));
        EXPECT_EQ(f.defaults.boolValue("installCounted"), c.counted) << c.status;
        // The second ping starts a post just when the first was not counted, so the service has
        // seen one request after a 200 and two after the other statuses.
        EXPECT_EQ(f.ping(), !c.counted) << "pinged again until counted";
        EXPECT_EQ(f.service.requestsTo("/api/installed").size(), c.counted ? 1 : 2);
    }
}

// Whichever post comes first creates the id and the other reuses it, so both orders are tried.
TEST(UsageReports, InstallationIdIsSharedByBothPosts)
{
    ReportsFixture f;
    ASSERT_TRUE(f.post(report(Event::connected)));
    const QString id = f.defaults.string("installID").value_or("");
    f.ping();
    EXPECT_EQ(FakeWebService::json(f.service.requestsTo("/api/installed").front()).value("install"), id);

    ReportsFixture other;
    other.ping();
    const QString pinged = other.defaults.string("installID").value_or("");
    ASSERT_TRUE(other.post(report(Event::connected)));
    EXPECT_EQ(FakeWebService::json(other.service.requestsTo("/api/laser-seen").front()).value("install"), pinged);
}

TEST(UsageReports, SameLaserIsReportedOncePerKind)
{
    ReportsFixture f;
    EXPECT_TRUE(f.post(report(Event::connected)));
    EXPECT_FALSE(f.post(report(Event::connected)));
    EXPECT_TRUE(f.post(report(Event::picked))) << "picking is its own kind";
    EXPECT_TRUE(f.post(report(Event::connected, "[VER:1.1i]")));
    EXPECT_TRUE(f.post(report(Event::connected, "[VER:1.1h]", "401")));
    EXPECT_TRUE(f.post(report(Event::connected, "[VER:1.1h]", "400", "other")));
    // One request each for connected, picked, the other firmware, the other travel and the other
    // profile; the repeated connected report adds none.
    EXPECT_EQ(f.service.requestsTo("/api/laser-seen").size(), 5);
}

TEST(UsageReports, AcknowledgedMeansAny2xx)
{
    struct Case {
        int status;
        bool recorded;
    };
    // 299 and 300 sit on either side of the limit. After a recorded answer the same report is held
    // back; after an unrecorded one it is sent again.
    for (const Case c : {Case{200, true}, Case{204, true}, Case{299, true}, Case{300, false}, Case{500, false}}) {
        ReportsFixture f;
        f.service.laserSeen = {c.status, "", "application/json"};
        ASSERT_TRUE(f.post(report(Event::burned))) << c.status;
        EXPECT_EQ(f.sentKeys().size(), c.recorded ? 1 : 0) << c.status;
        EXPECT_EQ(f.post(report(Event::burned)), !c.recorded) << "an unacknowledged report goes out again";
    }
}

TEST(UsageReports, UnreachableServiceRecordsNothing)
{
    // The first address is on the local machine at a port where normally nothing listens; the
    // second uses the reserved .invalid domain, which never resolves. Both posts still start and
    // finish, so the helpers return true although nothing is recorded.
    for (const QString& base : {QString("http://127.0.0.1:1/"), QString("https://kestrelcut.invalid/")}) {
        ReportsFixture f;
        f.defaults.setString("webServiceURL", base);
        EXPECT_TRUE(f.post(report(Event::connected)));
        EXPECT_TRUE(f.sentKeys().isEmpty());
        EXPECT_TRUE(f.ping());
        EXPECT_FALSE(f.defaults.boolValue("installCounted"));
    }
}

TEST(UsageReports, SentKeysKeepTheNewest200)
{
    ReportsFixture f;
    QStringList keys;
    for (int i = 0; i < 200; ++i)
        keys.append("connected|old" + QString::number(i));
    // The list is filled to its limit with old0 to old199. The new key would make 201, so old0 is
    // dropped, old1 becomes the first and the new key the last.
    f.defaults.setBytes("laserReportsSent", QJsonDocument(QJsonArray::fromStringList(keys)).toJson());
    const QString first = "connected|" + report(Event::connected).dedupeKey();
    ASSERT_TRUE(f.post(report(Event::connected)));
    const QStringList stored = f.sentKeys();
    ASSERT_EQ(stored.size(), 200);
    EXPECT_EQ(stored.back(), first);
    EXPECT_FALSE(stored.contains("connected|old0")) << "the oldest key falls out";
    EXPECT_EQ(stored.front(), "connected|old1");
}

TEST(UsageReports, NoAnswerOncePerUtcDay)
{
    ReportsFixture f;
    f.setDay(14, 23, 59);
    // This report has no firmware, settings or profile to tell lasers apart, so its sent key is
    // made from the UTC day instead.
    const LaserReport noAnswer(Event::noAnswer, std::nullopt, {}, std::nullopt, false, std::nullopt, std::nullopt,
                               {"ttyUSB0"}, std::nullopt);
    EXPECT_TRUE(f.post(noAnswer));
    EXPECT_EQ(f.sentKeys(), QStringList{"no_answer|2026-03-14"});
    // The clock gives a local time one hour ahead of UTC. 00:30 on the 15th is 23:30 UTC on the
    // 14th, so the day's report has already gone out.
    f.clock.set(QDateTime(QDate(2026, 3, 15), QTime(0, 30), QTimeZone(3600)));
    EXPECT_FALSE(f.post(noAnswer)) << "00:30 at UTC+1 is still the 14th in UTC";
    f.setDay(15, 0, 0);
    EXPECT_TRUE(f.post(noAnswer)) << "midnight UTC starts the next day";
}

TEST(UsageReports, AtMostThreeAcknowledgedBurnFailuresPerUtcDay)
{
    ReportsFixture f;
    f.setDay(14);
    f.service.laserSeen = {500, "", "application/json"};
    EXPECT_TRUE(f.post(report(Event::burnFailed)));
    EXPECT_TRUE(f.failures().isEmpty()) << "an unacknowledged attempt does not count";
    f.service.laserSeen = {200, "{}", "application/json"};
    // The very same report goes out three times: burn failures are limited by the day's count and
    // not by the laser's key. The failed attempt above left the count at zero, so all three are
    // still allowed and the next one is refused.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(f.post(report(Event::burnFailed))) << i;
    EXPECT_EQ(f.failures(), (QJsonObject{{"2026-03-14", 3}}));
    EXPECT_FALSE(f.post(report(Event::burnFailed)));
    f.setDay(15, 0, 1);
    EXPECT_TRUE(f.post(report(Event::burnFailed)));
    EXPECT_EQ(f.failures(), (QJsonObject{{"2026-03-15", 1}})) << "only the new day is kept";
}

TEST(UsageReports, BookkeepingUsesTheDayTheReportWasPrepared)
{
    ReportsFixture f;
    f.setDay(14, 23, 59);
    f.service.server().setHolding(true);
    // Called directly because the fixture's post would wait for an end that cannot come while the
    // server holds its answer.
    f.reports.postLaserSeenReport(report(Event::burnFailed));
    ASSERT_TRUE(waitUntil([&] { return f.service.server().heldCount() == 1; }));
    // Midnight passes while the request is under way. The failure must still be counted for the
    // 14th, the day on which it was posted.
    f.setDay(15, 0, 1);
    f.service.server().release();
    ASSERT_TRUE(waitUntil([&] { return f.finished == f.started; }));
    EXPECT_EQ(f.failures(), (QJsonObject{{"2026-03-14", 1}}));
}

TEST(UsageReports, ReportsEndQuietlyOnceTheirSenderIsGone)
{
    ReportsFixture f;
    f.service.server().setHolding(true);
    // A second sender over the same store, so it can be destroyed on its own while the fixture
    // stays alive.
    auto reports = std::make_unique<UsageReports>(f.defaults, AppVersion{}, f.clock);
    reports->postLaserSeenReport(report(Event::connected));
    ASSERT_TRUE(waitUntil([&] { return f.service.server().heldCount() == 1; }));
    // The sender is destroyed while its request is still held, so the answer released next has
    // nobody left to record it.
    reports.reset();
    f.service.server().release();
    // Runs the pending events once, so a handler that outlived the sender would have a chance to
    // act before the store is checked.
    QEventLoop().processEvents();
    EXPECT_TRUE(f.sentKeys().isEmpty());
}

// A missing version or build number is shown as a question mark, so the text keeps its shape.
TEST(UsageReports, VersionText)
{
    EXPECT_EQ((AppVersion{"2.4", "118"}.text()), "2.4 (118)");
    EXPECT_EQ((AppVersion{std::nullopt, "118"}.text()), "? (118)");
    EXPECT_EQ((AppVersion{"2.4", std::nullopt}.text()), "2.4 (?)");
}

} // namespace
} // namespace kc
