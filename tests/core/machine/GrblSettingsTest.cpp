#include "LaserCore/machine/GrblSettings.h"
#include "LaserCore/machine/GrblCodes.h"
#include "LaserCore/machine/WorkOffsets.h"

#include <gtest/gtest.h>

using namespace kc;
using Problem = GrblSettings::SetupProblem;

namespace {

GrblSettings settingsOf(std::initializer_list<std::pair<const char*, const char*>> values)
{
    QMap<QString, QString> raw;
    for (const auto& [key, value] : values)
        raw.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return GrblSettings(raw);
}

} // namespace

TEST(GrblSettings, ParsesAListingWithCommentsAndOtherLines)
{
    const GrblSettings settings = GrblSettings::parse(
        u"$0=10 (step pulse, usec)\r\n$32=1\n  $130=400.000\t\n$N0=G21\nok\n[MSG:x]\n$30 = \n$22=0\n$22=1\u2028$100 1\n$=5\n");
    QMap<QString, QString> expected{{"0", "10"}, {"32", "1"}, {"130", "400.000"}, {"N0", "G21"},
                                    {"30 ", ""}, {"22", "1"}, {"", "5"}};
    EXPECT_EQ(settings.raw, expected);
}

TEST(GrblSettings, NumberAccessors)
{
    const GrblSettings settings = settingsOf({{"30", "1000"}, {"130", "410.5"}, {"131", " 400"},
                                              {"110", "0"}, {"111", "3000"}, {"120", "500"},
                                              {"121", "250"}, {"102", "+4e2"}, {"112", "inf"}});
    EXPECT_EQ(settings.maxSpindle(), 1000.0);
    EXPECT_EQ(settings.maxTravelX(), 410.5);
    EXPECT_EQ(settings.maxTravelY(), std::nullopt) << "a leading space is not a number";
    EXPECT_EQ(settings.maxRate(), 3000.0) << "only the positive rate counts";
    EXPECT_EQ(settings.acceleration(), 250.0);
    EXPECT_EQ(settings.zStepsPerMm(), 400.0);
    EXPECT_EQ(settings.zMaxRate(), std::nullopt);
    EXPECT_EQ(settingsOf({{"110", "0"}, {"111", "0"}}).maxRate(), std::nullopt);
    EXPECT_EQ(GrblSettings().maxSpindle(), std::nullopt);
}

TEST(GrblSettings, FlagRule)
{
    struct Case { const char* value; std::optional<bool> flag; };
    const Case cases[] = {
        {"1", true}, {"+1", true}, {"0", false}, {"3", false}, {"-1", false},
        {"1.0", std::nullopt}, {"", std::nullopt}, {"yes", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settingsOf({{"32", c.value}}).laserMode(), c.flag) << "$32=" << c.value;
    EXPECT_EQ(settingsOf({{"22", "3"}}).homingEnabled(), false);
}

TEST(GrblSettings, SetupProblemsInOrderWithFixes)
{
    struct Case { GrblSettings settings; QList<Problem> problems; };
    const Problem laserOff{"Laser mode is off, so the laser pauses at every corner and over-burns.", "$32=1"};
    const auto maxPower = [](const char* number) {
        return Problem{QString("Max power ($30) is %1, so the laser can't fire.").arg(number), "$30=1000"};
    };
    const Case cases[] = {
        {settingsOf({{"32", "0"}, {"30", "0"}}), {laserOff, maxPower("0")}},
        {settingsOf({{"32", "1"}, {"30", "-5.5"}}), {maxPower("-5")}},
        {settingsOf({{"32", "1.0"}, {"30", "-0.5"}}), {maxPower("0")}},
        {settingsOf({{"32", "1"}, {"30", "1000"}}), {}},
        {settingsOf({{"30", "abc"}}), {}},
        {GrblSettings(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.settings.setupProblems(), c.problems) << c.settings.raw.value("30").toStdString();
}

TEST(WorkOffsets, ParsesG54AndG92Only)
{
    const WorkOffsets offsets = WorkOffsets::parse({"[G54:10.000,5.000,0.000]", "[G55:1,1,1]",
                                                    " [G92:-1.5,2,9]\t", "[TLO:0.000]", "G54:9,9",
                                                    "[G28:]", "ok"});
    EXPECT_EQ(offsets, (WorkOffsets{10, 5, -1.5, 2}));
    EXPECT_EQ(offsets.x(), 8.5);
    EXPECT_EQ(offsets.y(), 7);
}

TEST(WorkOffsets, ZeroRule)
{
    EXPECT_TRUE(WorkOffsets::parse({"[G54:0.0005,0,0]", "[G92:0,0,0]"}).isZero());
    EXPECT_FALSE(WorkOffsets::parse({"[G54:10,0,0]", "[G92:-10,0,0]"}).isZero())
        << "G54 cancelled by G92 still has to be cleared";
    EXPECT_FALSE((WorkOffsets{0, 0, 0, 0.002}).isZero());
    EXPECT_TRUE(WorkOffsets().isZero());
}

TEST(GrblCodes, ErrorTexts)
{
    EXPECT_EQ(GrblCodes::error(2), "The laser received a garbled command (error 2). Over Wi-Fi this usually "
                                   "means data was lost on the way — try again, or use USB for big jobs.");
    EXPECT_EQ(GrblCodes::error(9), "The machine is locked (alarm). Home it first.");
    EXPECT_EQ(GrblCodes::error(15), "That jog goes outside the work area.");
    EXPECT_EQ(GrblCodes::error(20), "The machine didn't understand a command.");
    EXPECT_EQ(GrblCodes::error(22), "Machine error 22.");
    EXPECT_EQ(GrblCodes::error(-1), "Machine error -1.");
}

TEST(GrblCodes, AlarmTexts)
{
    EXPECT_EQ(GrblCodes::alarm(1), "Hard limit hit — the head touched a limit switch. Home the machine before continuing.");
    EXPECT_EQ(GrblCodes::alarm(2), "That move would go outside the work area.");
    EXPECT_EQ(GrblCodes::alarm(3), "Reset while moving — position may be lost. Home the machine.");
    EXPECT_EQ(GrblCodes::alarm(9), "Homing failed — check that the limit switches are plugged in.");
    EXPECT_EQ(GrblCodes::alarm(-1), "Machine alarm -1. Home the machine to clear it.");
    EXPECT_EQ(GrblCodes::alarm(10), "Machine alarm 10. Home the machine to clear it.");
}
