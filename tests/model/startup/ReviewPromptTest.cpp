#include "app/model/core/FeatureHooks.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/UrlOpener.h"
#include "app/model/lasers/WebService.h"
#include "app/model/startup/ReviewPrompt.h"
#include "tests/support/FakeSleeper.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::LoopbackHttpServer;

constexpr double now = 1'800'000'000;

TEST(ReviewPrompt, DueRule)
{
    struct Case {
        const char* name;
        std::optional<double> shown;
        std::optional<double> last;
        std::optional<bool> done;
        bool due;
    };
    const std::vector<Case> cases{
        {"fresh install", {}, {}, {}, true},
        {"shown once, 6 days ago", 1, now - 6 * 86400, {}, false},
        {"shown once, exactly a week ago", 1, now - 604800, {}, true},
        {"shown once, a second short of a week", 1, now - 604799, {}, false},
        {"shown once, a month ago", 1, now - 30 * 86400, {}, true},
        {"shown twice", 2, now - 30 * 86400, {}, false},
        {"liked", 1, now - 30 * 86400, true, false},
        {"done, never shown", {}, {}, true, false},
        {"last never set", 1, 0, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::MemoryDefaults defaults;
        if (c.shown)
            defaults.setDouble(ReviewPrompt::shownKey, *c.shown);
        if (c.last)
            defaults.setDouble(ReviewPrompt::lastKey, *c.last);
        if (c.done)
            defaults.setBool(ReviewPrompt::doneKey, *c.done);
        EXPECT_EQ(ReviewPrompt::isDue(defaults, now), c.due);
    }
}

TEST(ReviewPrompt, LinkMustBeSwitchedOnAndPointAtTheReviewSite)
{
    const QString host = ReviewPrompt::defaultHost;
    const std::vector<std::pair<QByteArray, bool>> cases{
        {R"({"alternativeTo":{"on":true,"url":"https://alternativeto.net/software/kestrelcut/about/"}})", true},
        {R"({"alternativeTo":{"on":true,"url":"https://www.alternativeto.net/software/kestrelcut/"}})", true},
        {R"({"other":1,"alternativeTo":{"on":true,"url":"https://alternativeto.net/x","extra":2}})", true},
        {R"({"alternativeTo":{"on":false,"url":"https://alternativeto.net/x"}})", false},
        {R"({"alternativeTo":{"on":1,"url":"https://alternativeto.net/x"}})", false},
        {R"({"alternativeTo":{"on":"true","url":"https://alternativeto.net/x"}})", false},
        {R"({"alternativeTo":{"on":true,"url":"http://alternativeto.net/x"}})", false},
        {R"({"alternativeTo":{"on":true,"url":"https://example.com/x"}})", false},
        {R"({"alternativeTo":{"on":true,"url":"https://alternativeto.net.example.com/x"}})", false},
        {R"({"alternativeTo":{"on":true,"url":"https://evilalternativeto.net/x"}})", false},
        {R"({"alternativeTo":{"on":true,"url":"https://alternativeto.net@example.com/x"}})", false},
        {R"({"alternativeTo":{"on":true,"url":"https://someone@alternativeto.net/software/kestrelcut/"}})", false},
        {R"({"alternativeTo":{"on":true,"url":"https://user:secret@alternativeto.net/x"}})", false},
        {R"({"alternativeTo":{"on":true,"url":"https://:secret@www.alternativeto.net/x"}})", false},
        {R"({"alternativeTo":{"on":true,"url":"https://@alternativeto.net/x"}})", false},
        {R"({"alternativeTo":{"on":true,"url":"https://alternativeto.net/software/someone@example.com"}})", true},
        {R"({"alternativeTo":{"on":true,"url":"https://m.alternativeto.net/x"}})", false},
        {R"({"alternativeTo":{"on":true}})", false},
        {R"({"alternativeTo":true})", false},
        {R"([1,2])", false},
        {"<html>not json</html>", false},
        {"", false},
    };
    for (const auto& [body, valid] : cases) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_EQ(ReviewPrompt::reviewLink(body, host).has_value(), valid);
    }
}

class RecordingOpener final : public UrlOpener {
public:
    void open(const QUrl& url) override { opened.append(url); }
    QList<QUrl> opened;
};

TEST(ReviewPrompt, AnswersTable)
{
    const QUrl link("https://alternativeto.net/software/kestrelcut/");
    struct Case {
        ReviewPrompt::Answer answer;
        bool done;
        bool opens;
    };
    for (const Case& c : {Case{ReviewPrompt::Answer::like, true, true}, Case{ReviewPrompt::Answer::notNow, false, false},
                          Case{ReviewPrompt::Answer::dontAskAgain, true, false}}) {
        test::MemoryDefaults defaults;
        RecordingOpener opener;
        ReviewPrompt::handleReviewAnswer(c.answer, defaults, link, &opener);
        EXPECT_EQ(defaults.boolValue(ReviewPrompt::doneKey), c.done);
        EXPECT_EQ(opener.opened, c.opens ? QList<QUrl>{link} : QList<QUrl>{});
    }
}

// A model with its features, a fake sleeper and a loopback stand-in for the maker's service.
struct ReviewFixture : test::ModelFixture {
    LoopbackHttpServer::Response answer{200, R"({"alternativeTo":{"on":true,"url":"https://alternativeto.net/software/kestrelcut/"}})",
                                        "application/json"};
    LoopbackHttpServer server{[this](const LoopbackHttpServer::Request&) { return answer; }};
    std::shared_ptr<test::FakeSleeper> sleeper = std::make_shared<test::FakeSleeper>();
    AppModel* app = nullptr;
    ReviewPrompt* prompt = nullptr;
    QList<QUrl> asked;
    int ended = 0;

    ReviewFixture()
    {
        defaults.setString(WebService::preferenceKey, QStringLiteral("http://%1/").arg(server.host()));
        app = &makeModel();
        app->tasks().setSleeper(sleeper);
        prompt = &FeatureHooks::install(*app).reviewPrompt();
        QObject::connect(prompt, &ReviewPrompt::reviewAsked, prompt, [this](const QUrl& link) { asked.append(link); });
        QObject::connect(prompt, &ReviewPrompt::fetchEnded, prompt, [this] { ++ended; });
    }

    // Finishes a burn and waits until the configuration came back (and the wait began, if any).
    void finishBurnAndFetch()
    {
        const int before = ended;
        app->hooks().burnFinished(*app);
        ASSERT_TRUE(test::waitUntil([&] { return ended > before || sleeper->sleeping() > 0; }));
    }
};

TEST(ReviewPrompt, AValidAnswerAsksTwoAndAHalfSecondsLater)
{
    ReviewFixture f;
    f.finishBurnAndFetch();
    ASSERT_EQ(f.server.requests().size(), 1);
    EXPECT_EQ(f.server.requests()[0].method, "GET");
    EXPECT_EQ(f.server.requests()[0].target, "/api/app-config");
    f.sleeper->advance(2.4);
    EXPECT_TRUE(f.asked.isEmpty());
    EXPECT_FALSE(f.defaults.value(ReviewPrompt::shownKey));
    f.sleeper->advance(0.1);
    ASSERT_EQ(f.asked.size(), 1);
    EXPECT_EQ(f.asked[0], QUrl("https://alternativeto.net/software/kestrelcut/"));
    EXPECT_EQ(f.defaults.numberObject(ReviewPrompt::shownKey), 1.0);
    EXPECT_GT(f.defaults.doubleValue(ReviewPrompt::lastKey), 0.0);

    // Another good burn in this launch fetches nothing.
    f.app->hooks().burnFinished(*f.app);
    test::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    EXPECT_EQ(f.server.requests().size(), 1);
}

TEST(ReviewPrompt, FailedFetchesAreSilentAndNotRepeated)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
    };
    const std::vector<Case> cases{
        {"switched off", 200, R"({"alternativeTo":{"on":false,"url":"https://alternativeto.net/x"}})"},
        {"http link", 200, R"({"alternativeTo":{"on":true,"url":"http://alternativeto.net/x"}})"},
        {"another host", 200, R"({"alternativeTo":{"on":true,"url":"https://example.com/x"}})"},
        {"not JSON", 200, "<html>"},
        {"not modified", 304, ""},
        {"server error", 500, R"({"alternativeTo":{"on":true,"url":"https://alternativeto.net/x"}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReviewFixture f;
        f.answer = {c.status, c.body, "application/json"};
        f.finishBurnAndFetch();
        EXPECT_EQ(f.ended, 1);
        EXPECT_EQ(f.sleeper->sleeping(), 0);
        EXPECT_TRUE(f.asked.isEmpty());
        EXPECT_FALSE(f.defaults.value(ReviewPrompt::shownKey));
        EXPECT_FALSE(f.defaults.value(ReviewPrompt::lastKey));
        EXPECT_FALSE(f.defaults.value(ReviewPrompt::doneKey));
        f.app->hooks().burnFinished(*f.app);
        EXPECT_EQ(f.server.requests().size(), 1);
    }
}

TEST(ReviewPrompt, AWwwLinkIsAsked)
{
    ReviewFixture f;
    f.answer.body = R"({"alternativeTo":{"on":true,"url":"https://www.alternativeto.net/software/kestrelcut/"}})";
    f.finishBurnAndFetch();
    f.sleeper->advance(2.5);
    EXPECT_EQ(f.asked.size(), 1);
}

TEST(ReviewPrompt, NoAnswerWithinTheTimeOutIsSilent)
{
    ReviewFixture f;
    f.prompt->fetchTimeout = std::chrono::milliseconds(200);
    f.server.setHolding(true);
    f.app->hooks().burnFinished(*f.app);
    ASSERT_TRUE(test::waitUntil([&] { return f.ended == 1; }));
    EXPECT_EQ(f.server.heldCount(), 1);
    EXPECT_TRUE(f.asked.isEmpty());
    EXPECT_FALSE(f.defaults.value(ReviewPrompt::shownKey));
}

TEST(ReviewPrompt, ABusyModelAfterTheWaitIsNotAsked)
{
    ReviewFixture f;
    f.finishBurnAndFetch();
    f.app->setIsBusy(true); // the next job started during the wait
    f.sleeper->advance(2.5);
    EXPECT_TRUE(test::waitUntil([&] { return f.ended == 1; }));
    EXPECT_TRUE(f.asked.isEmpty());
    EXPECT_FALSE(f.defaults.value(ReviewPrompt::shownKey));
}

TEST(ReviewPrompt, NotDueStartsNoFetchAndLeavesTheCheckOpen)
{
    ReviewFixture f;
    f.defaults.setBool(ReviewPrompt::doneKey, true);
    f.app->hooks().burnFinished(*f.app);
    EXPECT_FALSE(f.prompt->checkStarted());
    f.defaults.remove(ReviewPrompt::doneKey);
    f.finishBurnAndFetch();
    EXPECT_TRUE(f.prompt->checkStarted());
    EXPECT_EQ(f.server.requests().size(), 1);
    // Lets the waiting prompt finish, so its task does not outlive the test.
    f.sleeper->advance(2.5);
}

TEST(ReviewPrompt, TheModelGoingAwayDuringTheWaitEndsQuietly)
{
    ReviewFixture f;
    f.finishBurnAndFetch();
    f.model.reset();
    f.sleeper->advance(2.5);
    test::waitUntil([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_TRUE(f.asked.isEmpty());
}

} // namespace
} // namespace kc
