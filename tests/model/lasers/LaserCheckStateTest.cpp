#include "app/model/lasers/LaserCheckState.h"
#include "tests/support/MemoryDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::MemoryDefaults;

const SentLaserCheck approved{"c1", "k1", "Ortur LM3", std::nullopt, "approved", "Looks great", true};
const SentLaserCheck waiting{"c2", "k2", "Sculpfun S9", "PH0T0", "waiting", std::nullopt, false};

TEST(LaserCheckState, StartsWithTheStoredChecksAndAClosedEmptyForm)
{
    MemoryDefaults defaults;
    defaults.setBytes("laserChecks", SentLaserCheckJson::encode({waiting, approved}));
    const LaserCheckState state(defaults);
    EXPECT_EQ(state.sent(), (std::vector<SentLaserCheck>{waiting, approved}));
    EXPECT_FALSE(state.adding());
    EXPECT_TRUE(state.settings().isEmpty());
}

TEST(LaserCheckState, UnreadableStoredChecksStartEmpty)
{
    struct Case {
        const char* what;
        std::optional<Defaults::Value> stored;
    };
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

    const QJsonArray stored = QJsonDocument::fromJson(defaults.bytes("laserChecks").value_or("")).array();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_FALSE(stored.at(0).toObject().contains("photoCode"));
    EXPECT_EQ(stored.at(0).toObject().value("note"), "Looks great");
    EXPECT_FALSE(stored.at(1).toObject().contains("note"));
    EXPECT_EQ(stored.at(1).toObject().value("thanked"), false);

    EXPECT_EQ(LaserCheckState(defaults).sent(), (std::vector<SentLaserCheck>{approved, waiting}));

    MemoryDefaults withNull;
    withNull.setBytes("laserChecks",
                      R"([{"id":"c1","key":"k1","laser":"L","status":"waiting","thanked":false,"note":null,"x":1}])");
    EXPECT_EQ(LaserCheckState(withNull).sent().at(0).note, std::nullopt) << "null reads as absent, unknown keys are ignored";
}

TEST(LaserCheckState, EverySentAssignmentWritesButOnlyChangesNotify)
{
    MemoryDefaults defaults;
    LaserCheckState state(defaults);
    int notifications = 0;
    QObject::connect(&state, &LaserCheckState::changed, [&] { ++notifications; });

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
    QObject::connect(&state, &LaserCheckState::changed, [&] { ++notifications; });

    state.setAdding(false);
    state.setSettings({});
    EXPECT_EQ(notifications, 0);
    state.setAdding(true);
    state.setSettings({{"130", "400"}});
    state.setSettings({{"130", "400"}});
    EXPECT_EQ(notifications, 2);
    EXPECT_TRUE(state.adding());
    EXPECT_EQ(state.settings().value("130"), "400");
    EXPECT_EQ(defaults.writes("laserChecks"), 0) << "the form lives in memory only";
}

} // namespace
} // namespace kc
