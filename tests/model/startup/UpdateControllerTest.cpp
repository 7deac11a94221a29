#include "app/model/startup/UpdateController.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MemoryDefaults.h"
#include "tests/support/WaitUntil.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::LoopbackHttpServer;
using Notice = UpdateController::Notice;
using Kind = BackgroundUpdateWatcher::CheckKind;

TEST(BackgroundUpdateWatcher, FollowsTheCycle)
{
    const UpdateRecord update{"2.4", 150, QUrl("https://kestrelcut.invalid/download")};
    BackgroundUpdateWatcher watcher;
    EXPECT_FALSE(watcher.backgroundCycle);
    EXPECT_TRUE(watcher.mayStartCheck(Kind::scheduled));
    EXPECT_TRUE(watcher.backgroundCycle);
    watcher.willDownload(update);
    EXPECT_EQ(watcher.downloading, update);
    watcher.willShowUpdate();
    EXPECT_FALSE(watcher.backgroundCycle);
    EXPECT_EQ(watcher.downloading, update);
    watcher.cycleFinished();
    EXPECT_FALSE(watcher.downloading);

    watcher.mayStartCheck(Kind::scheduled);
    watcher.willDownload(update);
    EXPECT_TRUE(watcher.mayStartCheck(Kind::userInitiated));
    EXPECT_FALSE(watcher.backgroundCycle);
    EXPECT_FALSE(watcher.downloading);
}

TEST(UpdateController, ReadsTheFeed)
{
    struct Case {
        const char* name;
        QByteArray body;
        bool failed;
        std::optional<qint64> newer;
    };
    const std::vector<Case> cases{
        {"newer", R"({"version":"2.5","build":150,"page":"https://example.com/download"})", false, 150},
        {"same", R"({"version":"2.4","build":146,"page":"https://example.com/download"})", false, std::nullopt},
        {"older", R"({"version":"2.3","build":140,"page":"https://example.com/download"})", false, std::nullopt},
        {"malformed", R"({"version":"2.5","build":"150"})", true, std::nullopt},
        {"not JSON", "<html>", true, std::nullopt},
        {"fractional build", R"({"version":"2.5","build":150.5,"page":"https://example.com/d"})", true, std::nullopt},
        {"http page", R"({"version":"2.5","build":150,"page":"http://example.com/download"})", true, std::nullopt},
        {"file page", R"({"version":"2.5","build":150,"page":"file:///usr/bin/sh"})", true, std::nullopt},
        {"page with a user", R"({"version":"2.5","build":150,"page":"https://kestrelcut.org@example.com/d"})", true,
         std::nullopt},
        {"page with a password", R"({"version":"2.5","build":150,"page":"https://user:pw@example.com/d"})", true,
         std::nullopt},
        {"page with an empty user part", R"({"version":"2.5","build":150,"page":"https://@example.com/d"})", true,
         std::nullopt},
        {"an at sign in the path", R"({"version":"2.5","build":150,"page":"https://example.com/d@2.5"})", false, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool failed = false;
        const auto update = UpdateController::parseFeed(c.body, 146, &failed);
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(update ? std::optional<qint64>(update->build) : std::nullopt, c.newer);
    }
}

TEST(UpdateController, TheVersionShownIsOneShortLineOfPlainText)
{
    struct Case {
        const char* name;
        QString version;
        std::optional<QString> shown; // none: the feed is refused as malformed
    };
    const std::vector<Case> cases{
        {"plain", "2.5.1 beta", "2.5.1 beta"},
        {"line breaks and tabs", "2.5\n\r\tSecurity fix\u2028now", "2.5 Security fix now"},
        {"controls", QString("2.5") + QChar(0) + QChar(7) + QChar(0x1b) + "[31m" + QChar(0x7f) + QChar(0x85) + "!",
         "2.5[31m !"},
        {"reordering characters", QString::fromUtf8("2.5\u202Egpj.exe\u202C\u2066\u2069\u200F\u061C"), "2.5gpj.exe"},
        {"only spaces", " \n\t ", std::nullopt},
        {"only a reordering character", QString::fromUtf8("\u202E"), std::nullopt},
        {"as long as it may be", QString(UpdateController::maxVersionLength, 'x'),
         QString(UpdateController::maxVersionLength, 'x')},
        {"too long", QString(UpdateController::maxVersionLength + 1, 'x'), std::nullopt},
        {"a megabyte", QString(1 << 20, 'x'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject feed{{"version", c.version}, {"build", 150}, {"page", "https://example.com/d"}};
        bool failed = false;
        const auto update = UpdateController::parseFeed(QJsonDocument(feed).toJson(), 146, &failed);
        EXPECT_EQ(failed, !c.shown);
        EXPECT_EQ(update ? std::optional<QString>(update->displayVersion) : std::nullopt, c.shown);
    }
}

struct UpdateFixture {
    LoopbackHttpServer::Response feed{200, R"({"version":"2.5","build":150,"page":"https://example.com/download"})",
                                      "application/json"};
    LoopbackHttpServer server{[this](const LoopbackHttpServer::Request&) { return feed; }};
    test::MemoryDefaults defaults;
    QNetworkAccessManager network;
    std::unique_ptr<UpdateController> updates;
    QList<std::pair<Notice, std::optional<UpdateRecord>>> notices;
    int ended = 0;

    UpdateFixture()
    {
        defaults.setString(UpdateController::feedAddress.preferenceKey, QStringLiteral("http://%1/").arg(server.host()));
        updates = std::make_unique<UpdateController>(defaults, network, 146);
        QObject::connect(updates.get(), &UpdateController::notice, updates.get(),
                         [this](Notice notice, const std::optional<UpdateRecord>& update) {
                             notices.append({notice, update});
                         });
        QObject::connect(updates.get(), &UpdateController::checkEnded, updates.get(), [this] { ++ended; });
    }

    void waitForEnd(int count = 1) { ASSERT_TRUE(test::waitUntil([&] { return ended >= count; })); }
};

TEST(UpdateController, UserChecksTellWhatTheyFound)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        Notice notice;
    };
    const std::vector<Case> cases{
        {"newer", 200, R"({"version":"2.5","build":150,"page":"https://example.com/download"})", Notice::updateAvailable},
        {"same", 200, R"({"version":"2.4","build":146,"page":"https://example.com/download"})", Notice::upToDate},
        {"older", 200, R"({"version":"2.3","build":120,"page":"https://example.com/download"})", Notice::upToDate},
        {"malformed", 200, R"({"version":2})", Notice::checkFailed},
        {"http download page", 200, R"({"version":"2.5","build":150,"page":"http://example.com/d"})",
         Notice::checkFailed},
        {"server error", 500, "", Notice::checkFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateFixture f;
        f.feed = {c.status, c.body, "application/json"};
        f.updates->checkForUpdates();
        f.waitForEnd();
        ASSERT_EQ(f.notices.size(), 1);
        EXPECT_EQ(f.notices[0].first, c.notice);
        EXPECT_EQ(f.server.requests()[0].target, "/updates/linux.json");
        if (c.notice == Notice::updateAvailable) {
            EXPECT_EQ(f.notices[0].second->displayVersion, "2.5");
        }
    }
}

TEST(UpdateController, AFeedThatNeverEndsFailsTheCheck)
{
    struct Case {
        const char* name;
        bool endless;
        int trickleMs;
    };
    for (const Case& c : {Case{"endless", true, 0}, Case{"slow", false, 20}}) {
        SCOPED_TRACE(c.name);
        UpdateFixture f;
        f.feed.endless = c.endless;
        f.feed.trickleMs = c.trickleMs;
        f.updates->deadline = std::chrono::milliseconds(300);
        f.updates->checkForUpdates();
        f.waitForEnd();
        ASSERT_EQ(f.notices.size(), 1);
        EXPECT_EQ(f.notices[0].first, Notice::checkFailed);
        EXPECT_LT(f.server.streamed(), LoopbackHttpServer::endlessCeiling / 4);
    }
}

TEST(UpdateController, BackgroundChecksAreSilentUnlessTheyFindAnUpdate)
{
    for (const bool newer : {false, true}) {
        UpdateFixture f;
        if (!newer)
            f.feed.status = 500;
        f.updates->backgroundCheck();
        f.waitForEnd();
        EXPECT_EQ(f.notices.size(), newer ? 1 : 0);
    }
}

TEST(UpdateController, ACheckDuringABackgroundCycleExplainsInstead)
{
    UpdateFixture f;
    f.server.setHolding(true);
    f.updates->backgroundCheck();
    ASSERT_TRUE(test::waitUntil([&] { return f.server.heldCount() == 1; }));
    EXPECT_FALSE(f.updates->canCheckForUpdates());
    EXPECT_TRUE(f.updates->watcher().backgroundCycle);
    f.updates->checkForUpdates();
    ASSERT_EQ(f.notices.size(), 1);
    EXPECT_EQ(f.notices[0].first, Notice::alreadyChecking);
    EXPECT_EQ(f.server.requests().size(), 1); // nothing more was started
    f.server.release();
    f.waitForEnd();
    EXPECT_FALSE(f.updates->watcher().backgroundCycle);
    EXPECT_TRUE(f.updates->canCheckForUpdates());
    f.notices.clear();
    f.server.setHolding(false);
    f.feed.body = R"({"version":"2.4","build":146,"page":"https://example.com/download"})";
    f.updates->checkForUpdates();
    f.waitForEnd(2);
    ASSERT_EQ(f.notices.size(), 1);
    EXPECT_EQ(f.notices[0].first, Notice::upToDate);
}

TEST(UpdateController, OnlyItsSettingIsWritten)
{
    UpdateFixture f;
    f.defaults.clearWrites();
    EXPECT_TRUE(f.updates->automaticallyChecksForUpdates());
    f.updates->checkForUpdates();
    f.waitForEnd();
    f.updates->setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(f.updates->automaticallyChecksForUpdates());
    f.updates->backgroundCheck(); // off: nothing happens
    EXPECT_EQ(f.server.requests().size(), 1);
    f.updates->setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(f.defaults.writtenKeys(), QStringList{UpdateController::automaticKey});
}

TEST(UpdateController, TheDefaultFeedContactsNobody)
{
    test::MemoryDefaults defaults;
    QNetworkAccessManager network;
    UpdateController updates(defaults, network, 146);
    EXPECT_EQ(updates.feedURL().host(), "kestrelcut.invalid");
    EXPECT_EQ(updates.feedURL().scheme(), "https");
    int failed = 0;
    QObject::connect(&updates, &UpdateController::notice, &updates, [&](Notice notice, auto) {
        failed += notice == Notice::checkFailed;
    });
    updates.checkForUpdates();
    EXPECT_TRUE(test::waitUntil([&] { return failed == 1; }));
}

} // namespace
} // namespace kc
