/*
 * Checks how LaserCheckState loads, keeps and stores the laser check form. A test typically fills
 * an in-memory defaults store or calls setters, then reads the getters, and often builds a second
 * state on the same store to see what persisted. Sent checks, the known laser list and the
 * tester's name and email come from the defaults, while the form fields live in the object. Table
 * tests build a fresh store and state for each case, so nothing leaks from one case to the next.
 * The last test swaps in a real JSON file to look at permissions and console output.
 */
#include "app/model/lasers/LaserCheckState.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/JsonFileDefaults.h"
#include "tests/support/MemoryDefaults.h"
#include "tests/support/ModelFixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::MemoryDefaults;

// Between them the two records cover both optional fields, present and absent: this one has a note
// and no photo code, the next one a photo code and no note.
const SentLaserCheck approved{"c1", "k1", "Ortur LM3", std::nullopt, "approved", "Looks great", true};
const SentLaserCheck waiting{"c2", "k2", "Sculpfun S9", "PH0T0", "waiting", std::nullopt, false};

TEST(LaserCheckState, StartsWithTheStoredChecksAndAClosedEmptyForm)
{
    MemoryDefaults defaults;
    // Stored in the opposite order to their declaration, so the comparison below also shows that
    // the stored order is kept.
    defaults.setBytes("laserChecks", SentLaserCheckJson::encode({waiting, approved}));
    const LaserCheckState state(defaults);
    EXPECT_EQ(state.sent(), (std::vector<SentLaserCheck>{waiting, approved}));
    EXPECT_FALSE(state.adding());
    EXPECT_TRUE(state.settings().isEmpty());
}

// Loading is all or nothing for bad input: data that cannot be read gives an empty list, not an
// error or a half-filled record.
TEST(LaserCheckState, UnreadableStoredChecksStartEmpty)
{
    struct Case {
        const char* what;
        std::optional<Defaults::Value> stored;
    };
    // Each record case breaks a single rule. The thanked flag is required and must be a boolean,
    // and a note, when there is one, must be text. The last case stores a string where the state
    // keeps bytes.
    const Case cases[] = {
        {"nothing stored", std::nullopt},
        {"not JSON", QByteArray("{")},
        {"an object, not a list", QByteArray(R"({"id":"c1"})")},
        {"a record without thanked",
         QByteArray(R"([{"id":"c1","key":"k1","laser":"Ortur LM3","status":"waiting"}])")},
        {"thanked as text",
         QByteArray(R"([{"id":"c1","key":"k1","laser":"Ortur LM3","status":"waiting","thanked":"no"}])")},
        {"a note that is not text",
         QByteArray(R"([{"id":"c1","key":"k1","laser":"L","status":"waiting","thanked":false,"note":3}])")},
        {"text rather than data", QStringLiteral("[]")},
    };
    for (const Case& c : cases) {
        MemoryDefaults defaults;
        // With nothing stored the key is never set, which is a different start from storing an
        // empty value.
        if (c.stored)
            defaults.setValue("laserChecks", *c.stored);
        const LaserCheckState state(defaults);
        EXPECT_TRUE(state.sent().empty()) << c.what;
    }
}

TEST(LaserCheckState, OptionalFieldsAreLeftOutWhenAbsentAndReadBackAsAbsent)
{
    MemoryDefaults defaults;
    LaserCheckState state(defaults);
    state.setSent({approved, waiting});

    // If nothing was written, value_or hands the parser empty input, which gives an empty array,
    // so the size check stops the test before records are inspected.
    const QJsonArray stored = QJsonDocument::fromJson(defaults.bytes("laserChecks").value_or("")).array();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_FALSE(stored.at(0).toObject().contains("photoCode"));
    EXPECT_EQ(stored.at(0).toObject().value("note"), "Looks great");
    EXPECT_FALSE(stored.at(1).toObject().contains("note"));
    // A missing key would read as undefined, which does not equal false, so this also proves that
    // the flag is written when it is false.
    EXPECT_EQ(stored.at(1).toObject().value("thanked"), false);

    EXPECT_EQ(LaserCheckState(defaults).sent(), (std::vector<SentLaserCheck>{approved, waiting}));

    MemoryDefaults withNull;
    // One record covers two tolerances: an explicit null for an optional field and a key the
    // reader does not know. Neither may cause the record to be rejected.
    withNull.setBytes("laserChecks",
                      R"([{"id":"c1","key":"k1","laser":"L","status":"waiting","thanked":false,"note":null,"x":1}])");
    EXPECT_EQ(LaserCheckState(withNull).sent().at(0).note, std::nullopt) << "null reads as absent, unknown keys are ignored";
}

// Writing and notifying are separate: the setter stores the list without comparing it first, but
// emits changed only when the new list differs from the current one.
TEST(LaserCheckState, EverySentAssignmentWritesButOnlyChangesNotify)
{
    MemoryDefaults defaults;
    LaserCheckState state(defaults);
    int notifications = 0;
    QObject::connect(&state, &LaserCheckState::changed, &state, [&] { ++notifications; });

    state.setSent({waiting});
    EXPECT_EQ(defaults.writes("laserChecks"), 1);
    EXPECT_EQ(notifications, 1);
    state.setSent({waiting});
    EXPECT_EQ(defaults.writes("laserChecks"), 2) << "the same list is written again";
    EXPECT_EQ(notifications, 1);
    state.setSent({});
    EXPECT_EQ(defaults.writes("laserChecks"), 3) << "an empty list is written too";
    EXPECT_EQ(LaserCheckState(defaults).sent(), std::vector<SentLaserCheck>{});
}

TEST(LaserCheckState, FormFieldsNotifyOnlyWhenTheyChange)
{
    MemoryDefaults defaults;
    LaserCheckState state(defaults);
    int notifications = 0;
    QObject::connect(&state, &LaserCheckState::changed, &state, [&] { ++notifications; });

    // Both calls set the value a new state already has, so neither may notify.
    state.setAdding(false);
    state.setSettings({});
    EXPECT_EQ(notifications, 0);
    state.setAdding(true);
    state.setSettings({{"130", "400"}});
    state.setSettings({{"130", "400"}});
    // Three setter calls give two notifications: opening the form is one, the first settings map
    // is two, and the identical second map adds none.
    EXPECT_EQ(notifications, 2);
    EXPECT_TRUE(state.adding());
    EXPECT_EQ(state.settings().value("130"), "400");
    EXPECT_EQ(defaults.writes("laserChecks"), 0) << "the form lives in memory only";
}

// The cached list replaces the built-in one only when it can be read as a whole. A cached list
// that is empty is still a valid answer and must not bring the built-in lasers back.
TEST(LaserCheckState, StartsFromTheCachedLaserListOrTheBuiltInOnes)
{
    struct Case {
        const char* what;
        std::optional<QByteArray> cached;
        std::vector<LaserCheckAPI::KnownLaser> known;
        QStringList brands;
    };
    // The fourth field is nullopt because the cached record in the last case has no key for it, so
    // a missing optional value must not spoil the record.
    const LaserCheckAPI::KnownLaser ortur{"ortur-lm3", "Ortur", "LM3", std::nullopt, 400.5};
    // In the second case the laser has only a slug. That rejects the whole cache, brands included:
    // its brand list is a valid empty one, yet the built-in brands are expected. In the last case
    // both "Atomstack" entries go while "atomstack" stays, because the comparison is exact.
    const Case cases[] = {
        {"nothing cached", std::nullopt, LaserCheckState::builtInKnownLasers(), LaserCheckState::builtInBrands()},
        {"not a list", QByteArray(R"({"lasers":[{"slug":"x"}],"brands":[]})"), LaserCheckState::builtInKnownLasers(),
         LaserCheckState::builtInBrands()},
        {"empty lists stay empty", QByteArray(R"({"lasers":[],"brands":[]})"), {}, {}},
        {"Atomstack is dropped, other letter cases stay",
         QByteArray(R"({"lasers":[{"slug":"ortur-lm3","brand":"Ortur","model":"LM3","bedHeight":400.5,"x":1}],)"
                    R"("brands":["Atomstack","Ortur","Atomstack","atomstack"],"extra":true})"),
         {ortur}, {"Ortur", "atomstack"}},
    };
    for (const Case& c : cases) {
        MemoryDefaults defaults;
        if (c.cached)
            defaults.setBytes("knownLasers", *c.cached);
        const LaserCheckState state(defaults);
        EXPECT_EQ(state.known(), c.known) << c.what;
        EXPECT_EQ(state.brands(), c.brands) << c.what;
    }
    EXPECT_EQ(LaserCheckState::builtInBrands().size(), 15);
    EXPECT_FALSE(LaserCheckState::builtInBrands().contains("Atomstack"));
}

TEST(LaserCheckState, StartsWithTheStoredTester)
{
    MemoryDefaults defaults;
    defaults.setString("testerName", "Robin");
    defaults.setString("testerEmail", "robin@example.org");
    const LaserCheckState state(defaults);
    EXPECT_EQ(state.name(), "Robin");
    EXPECT_EQ(state.email(), "robin@example.org");
    EXPECT_TRUE(state.modelName().isEmpty());
    EXPECT_FALSE(state.photo());
    EXPECT_FALSE(state.thankYou());
}

// The filter also sits in the setter, not just in loading, and removes every occurrence rather
// than the first one.
TEST(LaserCheckState, BrandsNeverHoldAtomstack)
{
    MemoryDefaults defaults;
    LaserCheckState state(defaults);
    state.setBrands({"Atomstack", "Ortur", "Atomstack"});
    EXPECT_EQ(state.brands(), QStringList{"Ortur"});
}

// The summary is worked out from the raw "$" settings, which arrive as text. A value that is
// missing or cannot be parsed becomes "not reported" for its own field and leaves the others
// alone.
TEST(LaserCheckState, SettingsSummary)
{
    struct Case {
        const char* what;
        LaserCheckSettings settings;
        LaserCheckState::SettingsSummary summary;
    };
    const QString no = "not reported";
    // The bed needs both travels: 415.55 becomes 415.6, and 400 gets no decimal. Power is cut, so
    // 1000.9 gives 1000, and 1e300 parses as a number but does not fit an integer. For the flags
    // only 1 means on: 2 is a whole number and reads as off, while 1.5 is not reported.
    const Case cases[] = {
        {"bed rounded to a tenth", {{"130", "400"}, {"131", "415.55"}}, {"400 × 415.6 mm", no, no, no}},
        {"only one travel", {{"130", "400"}}, {no, no, no, no}},
        {"power cut, not rounded", {{"30", "1000.9"}}, {no, "1000", no, no}},
        {"power beyond 64 bits", {{"30", "1e300"}}, {no, no, no, no}},
        {"power not a number", {{"30", "max"}}, {no, no, no, no}},
        {"flags on", {{"32", "1"}, {"22", "1"}}, {no, no, "on", "on"}},
        {"flags off", {{"32", "0"}, {"22", "2"}}, {no, no, "off", "off"}},
        {"flags not whole numbers", {{"32", "1.5"}, {"22", "yes"}}, {no, no, no, no}},
    };
    for (const Case& c : cases) {
        MemoryDefaults defaults;
        LaserCheckState state(defaults);
        state.setSettings(c.settings);
        EXPECT_EQ(state.settingsSummary(), c.summary) << c.what;
    }
}

// The version line is found by its content, wherever it stands in the reply. Without one, the
// first 60 characters of the whole text stand in for it.
TEST(LaserCheckState, FirmwareLine)
{
    const QString eighty = QString(80, u'x');
    struct Case {
        const char* what;
        QString firmware;
        QString line;
    };
    // In the third case the text is 84 characters long, and the result is "abc", the line break
    // and 56 of the 80 x's, so a line break counts as a character and does not end the cut.
    const Case cases[] = {
        {"the version line", "\n[OPT:V]\n[VER:1.1h.20190825:LASER]\nok", "[VER:1.1h.20190825:LASER]"},
        {"no version line: 60 characters", eighty, QString(60, u'x')},
        {"of the whole text, not its first line", "abc\n" + eighty, ("abc\n" + eighty).left(60)},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        MemoryDefaults defaults;
        LaserCheckState state(defaults);
        state.setFirmware(c.firmware);
        EXPECT_EQ(state.firmwareLine(), c.line) << c.what;
    }
}

TEST(LaserCheckState, CanSend)
{
    struct Case {
        const char* what;
        std::function<void(LaserCheckState&)> change;
        bool canSend;
    };
    // The model name must hold something besides blanks. Spaces, tabs and no-break spaces count as
    // blank, but a line break does not, so a name made of just one still passes.
    const Case cases[] = {
        {"everything given", [](LaserCheckState&) {}, true},
        {"no settings", [](LaserCheckState& s) { s.setSettings({}); }, false},
        {"no brand", [](LaserCheckState& s) { s.setBrand(""); }, false},
        {"model of three spaces", [](LaserCheckState& s) { s.setModelName("   "); }, false},
        {"model of a tab and a no-break space", [](LaserCheckState& s) { s.setModelName(QString("\t\u00a0")); }, false},
        {"model of a line break counts", [](LaserCheckState& s) { s.setModelName("\n"); }, true},
        {"card not burned", [](LaserCheckState& s) { s.setBurnedCard(false); }, false},
        {"sending", [](LaserCheckState& s) { s.setSending(true); }, false},
    };
    for (const Case& c : cases) {
        MemoryDefaults defaults;
        LaserCheckState state(defaults);
        state.setSettings({{"130", "400"}});
        state.setBrand("Ortur");
        state.setModelName(" LM3 ");
        state.setBurnedCard(true);
        // The change runs after the form is complete, so a false result can only come from the one
        // thing the case altered.
        c.change(state);
        EXPECT_EQ(state.canSend(), c.canSend) << c.what;
    }
}

// Guards the line between the form and what outlives it. A new form field needs adding here as
// well as to resetForm, or it would carry over into the next check.
TEST(LaserCheckState, ResetFormClearsTheFormOnly)
{
    MemoryDefaults defaults;
    LaserCheckState state(defaults);
    state.setFirmware("[VER:1]");
    state.setSettings({{"130", "400"}});
    state.setBrand("Ortur");
    state.setModelName("LM3");
    state.setBurnedCard(true);
    state.setPhoto(QByteArray("jpeg"));
    state.setCredit(true);
    state.setSendError(QStringLiteral("Nope."));
    // The expected strip, the tester's name, the open form and the sent list are set so that the
    // end of the test can show they survive the reset.
    state.setExpectedStrip(12.5);
    state.setName("Robin");
    state.setAdding(true);
    state.setSent({waiting});

    state.resetForm();
    EXPECT_TRUE(state.firmware().isEmpty());
    EXPECT_TRUE(state.settings().isEmpty());
    EXPECT_TRUE(state.brand().isEmpty());
    EXPECT_TRUE(state.modelName().isEmpty());
    EXPECT_FALSE(state.burnedCard());
    EXPECT_FALSE(state.photo());
    EXPECT_FALSE(state.credit());
    EXPECT_FALSE(state.sendError());
    EXPECT_EQ(state.expectedStrip(), 12.5);
    EXPECT_EQ(state.name(), "Robin");
    EXPECT_TRUE(state.adding());
    EXPECT_EQ(state.sent(), std::vector<SentLaserCheck>{waiting});
}

// The access key has to be stored so that a later start can read it back, so the test checks both
// places it could leak: the file's permissions and the console lines.
TEST(LaserCheckState, AccessKeysRestInAnOwnerOnlyFileAndNeverReachTheConsole)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("defaults.json");
    const QString secret = "k-5ecret-access-key";
    {
        JsonFileDefaults defaults(path);
        test::FakeKeepAwake keepAwake;
        test::FakeActivationSource activationSource;
        test::FakeClock clock;
        ActivationGuard guard(activationSource, clock);
        // Declared after the objects it is given, so it is destroyed before them.
        AppModel model(defaults, keepAwake, guard, clock);
        model.laserCheck().setSent({{"c9", secret, "Ortur LM3", std::nullopt, "waiting", std::nullopt, false}});
        ASSERT_TRUE(defaults.flush());
        for (const ConsoleLine& line : model.console())
            EXPECT_FALSE(line.text.contains(secret)) << line.text.toStdString();
    }
    // Masking out the owner's read and write bits leaves zero unless the group, others or an
    // execute bit is set. Qt reports the current user separately from the owner, so both pairs are
    // masked.
    EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions())
        << "readable and writable by its owner only";
    // A second object on the same path proves that the key came from the file and not from memory.
    JsonFileDefaults reread(path);
    EXPECT_EQ(LaserCheckState(reread).sent().at(0).key, secret);
}

} // namespace
} // namespace kc
