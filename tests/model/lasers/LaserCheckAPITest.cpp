/*
 * Drives LaserCheckAPI, LaserCheckState and the WebService base address rule against a fake HTTP
 * service on this computer. ServiceFixture points in-memory defaults at that service, so replies
 * are set before a call and the received requests are read after it. The tests about overlapping
 * or cancelled work hold replies at the server, change the state or cancel a token meanwhile, and
 * then look at what was applied. Failures show up as thrown errors, which are turned into text for
 * comparison, or as a state that has not changed.
 */
#include "app/model/lasers/LaserCheckAPI.h"
#include "app/model/lasers/LaserCheckState.h"
#include "app/model/lasers/WebService.h"
#include "tests/support/FakeWebService.h"
#include "tests/support/MemoryDefaults.h"
#include "tests/support/RunTask.h"
#include "tests/support/WaitUntil.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::FakeWebService;
using test::MemoryDefaults;
using test::runTask;
using test::waitUntil;
using Status = LaserCheckAPI::Status;

// As QString these convert straight to the message alternative of the outcome variants in the
// tables below.
const QString unreachable = LaserCheckAPI::unreachableMessage;
const QString undecodable = LaserCheckAPI::undecodableMessage;

// Everything but status and thanked follows from the id: check("w", "waiting") has the key key-w
// and the photo code PH-w. Photo code and note start out filled, so a reply that clears them can
// be seen.
SentLaserCheck check(const QString& id, const QString& status, bool thanked = false)
{
    return SentLaserCheck{id, "key-" + id, "Ortur " + id, QStringLiteral("PH-") + id, status, QStringLiteral("note"), thanked};
}

// The status is set apart from the body, so a body that decodes well can be paired with an error
// such as 500.
FakeWebService::Response json(const QByteArray& body, int status = 200)
{
    return {status, body, "application/json"};
}

// A state whose web calls go to the fake service.
struct ServiceFixture {
    FakeWebService service;
    MemoryDefaults defaults;
    QNetworkAccessManager network;
    // Declared last because it is given defaults and reaches network through the captured this, so
    // both must exist before it and go after it. The captured this also means a fixture must not
    // be copied or moved.
    LaserCheckState state{defaults, [this]() -> QNetworkAccessManager& { return network; }};

    // This runs after the state is built. That is early enough because the base address is looked
    // up when a request is made, which also lets tests change it later.
    ServiceFixture() { service.pointAt(defaults); }

    // Runs a post and gives its reply or its failure's message.
    template <typename Reply>
    std::variant<Reply, QString> post(const QString& path, const QJsonObject& body)
    {
        // This text stays if the coroutine never assigns, so a call that did not finish cannot
        // pass for a reply or a known message.
        std::variant<Reply, QString> outcome = QString("not run");
        runTask([&]() -> QCoro::Task<void> {
            try {
                outcome = co_await LaserCheckAPI::post<Reply>(network, defaults, path, body, std::chrono::seconds(15));
            } catch (const LaserCheckAPI::Failure& failure) {
                // Only Failure becomes text here; another exception, such as Cancelled, is not
                // turned into an outcome.
                outcome = failure.message();
            }
        }());
        return outcome;
    }
};

TEST(LaserCheckAPI, PostSendsJsonWithOnlyItsContentTypeAndDecodesTheReply)
{
    ServiceFixture f;
    f.service.report = json(R"({"ok":true,"id":"c7","key":"k7","photoCode":"AB12","unknown":[1]})");
    const auto outcome = f.post<LaserCheckAPI::Sent>("api/tester/report", {{"brand", "Ortur"}, {"watts", 10}});

    // The streamed std::get is evaluated only when the check fails, and then the variant does hold
    // the message. With a reply inside it would throw.
    ASSERT_TRUE(std::holds_alternative<LaserCheckAPI::Sent>(outcome)) << std::get<QString>(outcome).toStdString();
    // The unknown key in the reply must be ignored, and the value the reply does not carry must
    // become nullopt.
    EXPECT_EQ(std::get<LaserCheckAPI::Sent>(outcome), (LaserCheckAPI::Sent{true, "c7", "k7", "AB12", std::nullopt}));
    ASSERT_EQ(f.service.requests().size(), 1);
    const auto& request = f.service.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/tester/report");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(FakeWebService::json(request), (QJsonObject{{"brand", "Ortur"}, {"watts", 10}}));
    // JSON escapes line breaks inside strings, so a raw one could come only from indented output.
    EXPECT_FALSE(request.body.contains('\n')) << "compact JSON";
    // Qt adds headers of its own, so the test names those that must be absent instead of comparing
    // the whole list. Header names ignore case in HTTP, and so does the comparison.
    for (const auto& [name, value] : request.headers) {
        EXPECT_FALSE(name.compare("Authorization", Qt::CaseInsensitive) == 0);
        EXPECT_FALSE(name.compare("Cookie", Qt::CaseInsensitive) == 0);
    }
}

TEST(LaserCheckAPI, RepliesAreDecodedWhateverTheirStatus)
{
    struct Case {
        const char* what;
        FakeWebService::Response reply;
        std::variant<std::optional<Status>, QString> outcome;
    };
    // The outcome has three levels: a decoded Status, an empty optional for JSON null, and a
    // message for a failure. Null therefore counts as success without a reply, whereas an empty
    // body is a failure. Of the keys shown, ok must be present; the others may be missing or null,
    // but a value of the wrong type spoils the whole reply.
    const Case cases[] = {
        {"500 with a decodable body", json(R"({"ok":false})", 500), std::optional<Status>(Status{})},
        {"404 with a decodable body", json(R"({"ok":true,"status":"waiting"})", 404),
         std::optional<Status>(Status{true, "waiting", {}, {}, {}, {}})},
        {"null is no reply", json("null"), std::optional<Status>()},
        {"not JSON", json("<html>oops</html>", 502), undecodable},
        {"a required key missing", json(R"({"status":"waiting"})"), undecodable},
        {"a value of the wrong type", json(R"({"ok":true,"note":7})"), undecodable},
        {"laser without its model", json(R"({"ok":true,"laser":{"brand":"Ortur"}})"), undecodable},
        {"nulls read as missing", json(R"({"ok":true,"status":null,"laser":null,"photoCode":null})"),
         std::optional<Status>(Status{true, {}, {}, {}, {}, {}})},
        {"every field", json(R"({"ok":true,"status":"needs_photo","laser":{"brand":"Ortur","model":"LM3"},)"
                             R"("photoCode":"X1","note":"n","message":"m"})"),
         std::optional<Status>(Status{true, "needs_photo", Status::Laser{"Ortur", "LM3"}, "X1", "n", "m"})},
        {"an empty body", json(""), undecodable},
    };
    for (const Case& c : cases) {
        ServiceFixture f;
        f.service.status = c.reply;
        EXPECT_EQ((f.post<std::optional<Status>>("api/tester/status", {{"id", "c1"}})), c.outcome) << c.what;
    }
}

TEST(LaserCheckAPI, UnreachableServiceAndRefusedAddressesGiveTheTransportSentence)
{
    struct Case {
        const char* what;
        QString base;
    };
    const Case cases[] = {
        {"nothing listening", "http://127.0.0.1:1/"},
        {"plain http to another computer", "http://example.com/"},
        {"not an address", "::not a url::"},
        {"a relative address", "service/"},
        {"another scheme", "ftp://example.com/"},
        {"the reserved placeholder", "https://kestrelcut.invalid/"},
    };
    for (const Case& c : cases) {
        ServiceFixture f;
        // This replaces the address the fixture has set, so a request that still reached the fake
        // service would mean that post had fallen back on another base.
        f.defaults.setString(WebService::preferenceKey, c.base);
        // The extra parentheses keep the macro from splitting the variant type at its comma.
        EXPECT_EQ((f.post<LaserCheckAPI::Sent>("api/tester/report", {})), (std::variant<LaserCheckAPI::Sent, QString>(unreachable)))
            << c.what;
        EXPECT_TRUE(f.service.requests().isEmpty()) << c.what;
    }
}

TEST(LaserCheckAPI, RepliesThatNeverEndGiveTheTransportSentence)
{
    ServiceFixture f;
    f.service.status.endless = true;
    EXPECT_EQ((f.post<std::optional<Status>>("api/tester/status", {{"id", "c1"}})),
              (std::variant<std::optional<Status>, QString>(unreachable)));

    // A second fixture with its own server keeps the bytes streamed for the first request out of
    // the count checked at the end.
    ServiceFixture g;
    g.service.lasers.endless = true;
    QString failure;
    runTask([&]() -> QCoro::Task<void> {
        try {
            co_await LaserCheckAPI::fetchLasers(g.network, g.defaults);
        } catch (const UserError& error) {
            // fetchLasers reports through UserError, and its sentence must be the same text that
            // post gives as its failure's message.
            failure = error.sentence();
        }
    }());
    EXPECT_EQ(failure, unreachable);
    // Staying under a quarter of the ceiling shows that the client broke off, not that the stream
    // ran out.
    EXPECT_LT(g.service.server().streamed(), test::LoopbackHttpServer::endlessCeiling / 4);
}

TEST(LaserCheckAPI, RefusedAddressFailsWithoutWaitingForTheNetwork)
{
    MemoryDefaults defaults;
    defaults.setString(WebService::preferenceKey, "http://example.com/");
    QNetworkAccessManager network;
    bool failed = false;
    // Nothing is sent, so the task ends before it ever waits.
    auto task = [&]() -> QCoro::Task<void> {
        try {
            co_await LaserCheckAPI::post<LaserCheckAPI::Sent>(network, defaults, "api/tester/report", {}, std::chrono::seconds(60));
        } catch (const LaserCheckAPI::Failure&) {
            failed = true;
        }
    }();
    // No event loop has run up to here. A QCoro task starts as soon as it is called, so one that
    // never suspends has already finished, while one waiting for the network would leave failed
    // false.
    EXPECT_TRUE(failed);
}

TEST(WebService, BaseAddressRule)
{
    struct Case {
        const char* what;
        QString environment;
        std::optional<QString> setting;
        std::optional<QString> base;
    };
    // The environment wins over the setting, and the setting over the placeholder. A refused
    // setting gives nullopt and does not fall through to the placeholder. An accepted base gets a
    // closing slash, so that /kc becomes /kc/, and loses user, query and fragment.
    const Case cases[] = {
        {"the placeholder by default", "", std::nullopt, "https://kestrelcut.invalid/"},
        {"the setting", "", "https://service.example.org/kc", "https://service.example.org/kc/"},
        {"the environment first", "https://env.example.org/", "https://service.example.org/", "https://env.example.org/"},
        {"http to this computer", "", "http://localhost:8080", "http://localhost:8080/"},
        {"http to IPv6 loopback", "", "http://[::1]:9000/", "http://[::1]:9000/"},
        {"http elsewhere is refused, not replaced", "", "http://example.org/", std::nullopt},
        {"a broken setting is refused", "", "https://", std::nullopt},
        {"query and user dropped", "", "https://me:pw@example.org/a?x=1#f", "https://example.org/a/"},
    };
    for (const Case& c : cases) {
        MemoryDefaults defaults;
        if (c.setting)
            defaults.setString(WebService::preferenceKey, *c.setting);
        // A default QProcessEnvironment is empty, so variables set on the computer running the
        // test have no effect.
        QProcessEnvironment environment;
        if (!c.environment.isEmpty())
            environment.insert(WebService::environmentVariable, c.environment);
        const std::optional<QUrl> base = WebService::base(defaults, environment);
        EXPECT_EQ(base ? std::optional<QString>(base->toString()) : std::nullopt, c.base) << c.what;
    }
}

TEST(LaserCheckAPI, KnownLasersRefreshAndItsCache)
{
    ServiceFixture f;
    f.service.lasers = json(R"({"lasers":[],"brands":["Ortur","Atomstack","Sculpfun"]})");
    runTask(f.state.refreshKnownLasers());
    EXPECT_EQ(f.state.known(), LaserCheckState::builtInKnownLasers()) << "an empty list falls back on the built-in one";
    // Atomstack is in the reply but left out of brands(), while the cached bytes checked below
    // still contain it.
    EXPECT_EQ(f.state.brands(), (QStringList{"Ortur", "Sculpfun"}));
    const auto request = f.service.requestsTo("/api/lasers").value(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(LaserCheckAPI::decodeLaserList(f.defaults.bytes("knownLasers").value_or("")),
              (LaserCheckAPI::LaserList{{}, {"Ortur", "Atomstack", "Sculpfun"}}))
        << "the reply is cached as received";
    // The fallback belongs to the refresh: a state built from the same cache takes the empty list
    // as it stands.
    EXPECT_TRUE(LaserCheckState(f.defaults).known().empty()) << "the next start begins with the cached empty list";

    // Lasers and brands fall back separately: here the received laser is used while the empty
    // brand list gives way to the built-in one. The status 500 does not matter, since the body
    // decodes.
    f.service.lasers = json(R"({"lasers":[{"slug":"s9","brand":"Sculpfun","model":"S9"}],"brands":[]})", 500);
    runTask(f.state.refreshKnownLasers());
    EXPECT_EQ(f.state.known(), (std::vector<LaserCheckAPI::KnownLaser>{{"s9", "Sculpfun", "S9", {}, {}}}));
    EXPECT_EQ(f.state.brands(), LaserCheckState::builtInBrands());
}

TEST(LaserCheckAPI, FailedKnownLaserRefreshChangesNothing)
{
    // The first round has nothing listening at the address. The empty string selects the second,
    // where the service answers but lasers is text instead of a list.
    for (const QString& base : {QString("http://127.0.0.1:1/"), QString()}) {
        ServiceFixture f;
        f.defaults.setBytes("knownLasers", R"({"lasers":[{"slug":"a","brand":"B","model":"C"}],"brands":["B"]})");
        // A new state is needed because the cache is read when a state is built, and f.state was
        // built before the bytes were stored.
        LaserCheckState state(f.defaults, [&]() -> QNetworkAccessManager& { return f.network; });
        if (!base.isEmpty())
            f.defaults.setString(WebService::preferenceKey, base);
        else
            f.service.lasers = json(R"({"lasers":"nope"})");
        const QByteArray cached = f.defaults.bytes("knownLasers").value_or("");
        // The refresh keeps its failure to itself: nothing is thrown out of the task, and list,
        // brands and cache stay as they were.
        runTask(state.refreshKnownLasers());
        EXPECT_EQ(state.known().size(), 1u);
        EXPECT_EQ(state.brands(), QStringList{"B"});
        EXPECT_EQ(f.defaults.bytes("knownLasers"), cached);
    }
}

TEST(LaserCheckAPI, StatusRefreshAsksAboutUnsettledChecksAndApplies)
{
    ServiceFixture f;
    // Two of these are settled: d is declined, and t is approved and already thanked. An approval
    // not yet thanked would still be asked about.
    f.state.setSent({check("d", "declined"), check("t", "approved", true), check("w", "waiting"), check("x", "needs_photo"),
                     check("n", "waiting"), check("bad", "waiting")});
    // Of the four replies only the one for w is applied. The others stand for ok false, no reply
    // and an undecodable body, and none of them may keep the later checks from being asked about.
    f.service.statusById.insert("w", json(R"({"ok":true,"status":"waiting"})"));
    f.service.statusById.insert("x", json(R"({"ok":false,"status":"approved"})"));
    f.service.statusById.insert("n", json("null"));
    f.service.statusById.insert("bad", json("{{", 500));
    runTask(f.state.refreshStatus());

    QStringList asked;
    for (const auto& request : f.service.requestsTo("/api/tester/status")) {
        const QJsonObject body = FakeWebService::json(request);
        // Together with the lines below, a size of 2 means that id and key are sent and nothing
        // else about the check.
        EXPECT_EQ(body.size(), 2);
        EXPECT_EQ(body.value("key"), "key-" + body.value("id").toString());
        asked.append(body.value("id").toString());
    }
    EXPECT_EQ(asked, (QStringList{"w", "x", "n", "bad"})) << "settled checks are not asked about";

    // The order given to setSent is kept, so index 2 is w, 3 is x, 4 is n and 5 is bad.
    const auto& sent = f.state.sent();
    EXPECT_EQ(sent[2].status, "waiting");
    EXPECT_EQ(sent[2].photoCode, std::nullopt) << "a reply without a photo code clears it";
    EXPECT_EQ(sent[2].note, std::nullopt);
    EXPECT_EQ(sent[3], check("x", "needs_photo")) << "ok false changes nothing";
    EXPECT_EQ(sent[4], check("n", "waiting"));
    EXPECT_EQ(sent[5], check("bad", "waiting"));
    EXPECT_FALSE(f.state.thankYou());
}

TEST(LaserCheckAPI, ApprovalIsThankedOnceAndFetchesTheLaserList)
{
    ServiceFixture f;
    // The second check is approved but not yet thanked, so it still counts as unsettled and is the
    // one asked about.
    f.state.setSent({check("d", "declined"), check("a", "approved")});
    f.service.status = json(R"({"ok":true,"status":"approved","photoCode":"P"})");
    f.service.lasers = json(R"({"lasers":[{"slug":"lm3","brand":"Ortur","model":"LM3"}],"brands":["Ortur"]})");
    runTask(f.state.refreshStatus());

    EXPECT_EQ(f.service.requestsTo("/api/tester/status").size(), 1);
    EXPECT_EQ(FakeWebService::json(f.service.requestsTo("/api/tester/status").front()).value("id"), "a");
    EXPECT_TRUE(f.state.sent()[1].thanked);
    EXPECT_EQ(f.state.sent()[1].photoCode, "P");
    // The name in the sentence is the "Ortur a" that check() builds from the id.
    EXPECT_EQ(f.state.thankYou(),
              "Your Ortur a is now on Kestrelcut’s list. Thank you for helping everyone who owns one!");
    EXPECT_EQ(f.service.requestsTo("/api/lasers").size(), 1);
    EXPECT_EQ(f.state.known().front().slug, "lm3");

    // With the sentence cleared, a second thank-you would show. The request count runs from the
    // start of the fixture, so it staying at 1 means the second refresh asked nothing.
    f.state.setThankYou(std::nullopt);
    runTask(f.state.refreshStatus());
    EXPECT_EQ(f.service.requestsTo("/api/tester/status").size(), 1) << "a thanked approval is settled";
    EXPECT_FALSE(f.state.thankYou());
}

TEST(LaserCheckAPI, RefreshAppliesRepliesByIdWhenACheckIsSentMeanwhile)
{
    ServiceFixture f;
    f.state.setSent({check("a", "waiting"), check("b", "waiting")});
    f.service.statusById.insert("a", json(R"({"ok":true,"status":"needs_photo","photoCode":"A1"})"));
    f.service.statusById.insert("b", json(R"({"ok":true,"status":"declined","note":"blurry"})"));
    // Held replies wait at the server until release(), which gives the test a moment between
    // request and reply in which to change the state.
    f.service.server().setHolding(true);

    bool done = false;
    // Named, so that its captures outlive the task.
    auto run = [&]() -> QCoro::Task<void> {
        co_await f.state.refreshStatus();
        done = true;
    };
    auto refresh = run();
    // One held request for two checks shows that they are asked about one after the other; the
    // request for b comes only after the reply for a.
    ASSERT_TRUE(waitUntil([&] { return f.service.server().heldCount() == 1; }));
    // A new check is sent while the first reply is awaited: it goes first.
    std::vector<SentLaserCheck> withNew = f.state.sent();
    // Inserting at the front moves a from index 0 to 1 and b to 2, so a reply applied by position
    // would land on the wrong check.
    withNew.insert(withNew.begin(), check("new", "waiting"));
    f.state.setSent(withNew);
    f.service.server().release();
    ASSERT_TRUE(waitUntil([&] { return f.service.server().heldCount() == 1; }));
    f.service.server().release();
    ASSERT_TRUE(waitUntil([&] { return done; }));

    const auto& sent = f.state.sent();
    EXPECT_EQ(sent[0], check("new", "waiting")) << "the new check is not asked about nor changed";
    EXPECT_EQ(sent[1].status, "needs_photo");
    EXPECT_EQ(sent[1].photoCode, "A1");
    EXPECT_EQ(sent[2].status, "declined");
    EXPECT_EQ(sent[2].note, "blurry");
    // The refresh keeps to the checks it found at its start, so the one added meanwhile causes no
    // third request.
    EXPECT_EQ(f.service.requestsTo("/api/tester/status").size(), 2);
}

TEST(LaserCheckAPI, TwoRefreshesAtOnceThankOnce)
{
    ServiceFixture f;
    f.state.setSent({check("a", "approved")});
    f.service.status = json(R"({"ok":true,"status":"approved"})");
    f.service.server().setHolding(true);
    int thankYous = 0;
    QObject::connect(&f.state, &LaserCheckState::changed, &f.state, [&](LaserCheckState::Field field) {
        // Counts only changes that leave a sentence in place, so clearing it would not count as
        // thanks.
        if (field == LaserCheckState::Field::thankYou && f.state.thankYou())
            ++thankYous;
    });

    int done = 0;
    auto run = [&]() -> QCoro::Task<void> {
        co_await f.state.refreshStatus();
        ++done;
    };
    // Both refreshes send their request before either reply arrives, so both learn of the approval
    // while the check was still unthanked when they started. Whichever is applied second must look
    // at the current thanked flag, or the user would be thanked twice.
    auto first = run();
    auto second = run();
    ASSERT_TRUE(waitUntil([&] { return f.service.server().heldCount() == 2; }));
    // Holding ends before the release, so that the laser list request that follows the approval is
    // answered at once and not held as well.
    f.service.server().setHolding(false);
    while (f.service.server().heldCount() > 0)
        f.service.server().release();
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));

    EXPECT_EQ(thankYous, 1);
    EXPECT_TRUE(f.state.sent().front().thanked);
    EXPECT_EQ(f.service.requestsTo("/api/lasers").size(), 1);
}

TEST(LaserCheckAPI, CancellingARefreshAbortsItsRequestAndAppliesNothing)
{
    enum class Which { knownLasers, status };
    struct Case {
        const char* what;
        Which which;
        QByteArray path;
    };
    const Case cases[] = {
        {"the laser list", Which::knownLasers, "/api/lasers"},
        {"an approval's status", Which::status, "/api/tester/status"},
    };
    for (const Case& c : cases) {
        ServiceFixture f;
        f.state.setSent({check("a", "approved")});
        f.service.status = json(R"({"ok":true,"status":"approved","note":"late"})");
        f.service.lasers = json(R"({"lasers":[{"slug":"lm3","brand":"Ortur","model":"LM3"}],"brands":["Ortur"]})");
        f.service.server().setHolding(true);
        // Plain auto drops any reference, so these are copies and still show the old values after
        // the refresh.
        const auto known = f.state.known();
        const auto brands = f.state.brands();
        const auto sent = f.state.sent();

        // Shared ownership keeps the token alive as long as either the test or the running refresh
        // holds it.
        const auto token = std::make_shared<CancelToken>();
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            if (c.which == Which::knownLasers)
                co_await f.state.refreshKnownLasers(token);
            else
                co_await f.state.refreshStatus(token);
            done = true;
        };
        auto refresh = run();
        ASSERT_TRUE(waitUntil([&] { return f.service.server().heldCount() == 1; })) << c.what;
        EXPECT_EQ(f.service.server().held(0).target, c.path) << c.what;
        // The connection must be open before the cancel, or finding it closed afterwards would
        // prove nothing.
        ASSERT_TRUE(f.service.server().heldOpen()) << c.what;

        token->cancel();
        EXPECT_FALSE(done) << c.what << ": the abort is posted, never made inside cancel()";
        // An abort closes the connection at once; a bound under the request's own 15 s time-out
        // tells it from the time-out closing it.
        EXPECT_TRUE(waitUntil([&] { return !f.service.server().heldOpen(); }, std::chrono::seconds(8)))
            << c.what << ": the request is aborted";
        // done is set after the co_await, so reaching it also shows that a cancelled refresh ends
        // normally and throws nothing to its caller.
        ASSERT_TRUE(waitUntil([&] { return done; })) << c.what;
        f.service.server().release();

        EXPECT_EQ(f.state.known(), known) << c.what;
        EXPECT_EQ(f.state.brands(), brands) << c.what;
        EXPECT_EQ(f.state.sent(), sent) << c.what;
        EXPECT_FALSE(f.state.thankYou()) << c.what;
        EXPECT_FALSE(f.defaults.bytes("knownLasers")) << c.what;
        // For the approval this means that the laser list, which an applied approval would fetch,
        // was not requested.
        EXPECT_EQ(f.service.requests().size(), 1) << c.what << ": nothing more is asked";
    }
}

TEST(LaserCheckAPI, ARefreshWithItsTokenAlreadyCancelledSendsNothing)
{
    ServiceFixture f;
    f.state.setSent({check("a", "waiting")});
    const auto token = std::make_shared<CancelToken>();
    token->cancel();
    // Both refreshes end quietly when cancelled, whereas post below throws Cancelled to its
    // caller.
    runTask(f.state.refreshKnownLasers(token));
    runTask(f.state.refreshStatus(token));
    std::variant<LaserCheckAPI::Sent, QString> outcome = QString("not run");
    // post is called directly because the fixture's helper takes no token and catches only
    // Failure.
    runTask([&]() -> QCoro::Task<void> {
        try {
            outcome = co_await LaserCheckAPI::post<LaserCheckAPI::Sent>(f.network, f.defaults, "api/tester/report", {},
                                                                        std::chrono::seconds(60), token);
        } catch (const Cancelled&) {
            outcome = QString("cancelled");
        }
    }());
    EXPECT_EQ(outcome, (std::variant<LaserCheckAPI::Sent, QString>(QString("cancelled"))));
    EXPECT_TRUE(f.service.requests().isEmpty());
    EXPECT_EQ(f.state.sent().front(), check("a", "waiting"));
}

} // namespace
} // namespace kc
