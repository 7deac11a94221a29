#include "LaserCore/machine/GrblStatus.h"

#include <gtest/gtest.h>

using namespace kc;
using State = GrblStatus::State;

namespace {

GrblStatus parsed(const char* line)
{
    const auto status = GrblStatus::parse(QString::fromUtf8(line));
    EXPECT_TRUE(status.has_value()) << "not read as a report: " << line;
    return status.value_or(GrblStatus{});
}

} // namespace

TEST(GrblStatus, ReadsAPlainIdleReport)
{
    const GrblStatus status = parsed("<Idle|MPos:10.000,20.000,0.000|FS:0,0>");
    GrblStatus expected;
    expected.state = State::idle;
    expected.stateText = "Idle";
    expected.machineX = 10;
    expected.machineY = 20;
    EXPECT_EQ(status, expected);
}

TEST(GrblStatus, KeepsTheWorkPositionUnconvertedAndReadsOffsets)
{
    const GrblStatus status = parsed("<Hold:0|WPos:1,2,3|F:500|WCO:5,6,7>");
    EXPECT_EQ(status.state, State::hold);
    EXPECT_EQ(status.stateText, "Hold:0");
    EXPECT_EQ(status.machineX, 1);
    EXPECT_EQ(status.machineY, 2);
    EXPECT_EQ(status.feed, 500);
    EXPECT_EQ(status.offsetX, 5.0);
    EXPECT_EQ(status.offsetY, 6.0);
}

TEST(GrblStatus, FieldRules)
{
    struct Case {
        const char* line;
        double x, y;
        QString pins;
        std::optional<double> sd;
    };
    const Case cases[] = {
        {"<Run|MPos:1,2|SD:45.5,job.gcode>", 1, 2, "", 0.455},
        {"<Run|SD:abc>", 0, 0, "", std::nullopt},
        {"<Idle|MPos:7>", 0, 0, "", std::nullopt},              // too few numbers: unchanged
        {"<Idle|MPos:abc,1,2>", 1, 2, "", std::nullopt},        // later numbers move up
        {"<Idle|MPos:1,2|WPos:3,4>", 3, 4, "", std::nullopt},   // the later field wins
        {"<Alarm|Pn:XY>", 0, 0, "XY", std::nullopt},
        {"<Alarm|Pn:>", 0, 0, "", std::nullopt},
        {"<Idle|Bf:15,128|Ov:100,100,100|Ln:7>", 0, 0, "", std::nullopt},
    };
    for (const Case& c : cases) {
        const GrblStatus status = parsed(c.line);
        EXPECT_EQ(status.machineX, c.x) << c.line;
        EXPECT_EQ(status.machineY, c.y) << c.line;
        EXPECT_EQ(status.pins, c.pins) << c.line;
        EXPECT_EQ(status.sdProgress, c.sd) << c.line;
    }
}

TEST(GrblStatus, StateNames)
{
    struct Case { const char* line; State state; const char* stateText; };
    const Case cases[] = {
        {"<Door:1>", State::door, "Door:1"},
        {"<Sleep>", State::sleep, "Sleep"},
        {"<Tool|MPos:0,0>", State::unknown, "Tool"},
        {"<Busy>", State::unknown, "Busy"},
        {"<idle>", State::unknown, "idle"},
        {"<:Jog>", State::jog, ":Jog"},
        {"  <Check|FS:10,20>\r\n", State::check, "Check"},
    };
    for (const Case& c : cases) {
        const GrblStatus status = parsed(c.line);
        EXPECT_EQ(status.state, c.state) << c.line;
        EXPECT_EQ(status.stateText, c.stateText) << c.line;
    }
}

TEST(GrblStatus, RefusesWhatIsNotAReport)
{
    for (const char* line : {"<Idle|MPos:0,0", "Idle|MPos:0,0>", "<>", "ok", "", "<", "[MSG:Pgm End]"})
        EXPECT_FALSE(GrblStatus::parse(QString::fromUtf8(line)).has_value()) << line;
}

TEST(GrblStatus, StateRawValuesAreExact)
{
    EXPECT_EQ(GrblStatus::stateFromRawValue(u"Alarm"), State::alarm);
    EXPECT_EQ(GrblStatus::stateFromRawValue(u"unknown"), State::unknown);
    EXPECT_FALSE(GrblStatus::stateFromRawValue(u"ALARM").has_value());
    EXPECT_EQ(GrblStatus::rawValue(State::home), "Home");
}

TEST(GrblStatus, EqualityComparesEveryField)
{
    GrblStatus a = parsed("<Idle|MPos:1,2|WCO:0,0,0>");
    GrblStatus b = parsed("<Idle|MPos:1,2>");
    EXPECT_NE(a, b) << "a report without WCO must not equal one with it";
    b.offsetX = 0.0;
    b.offsetY = 0.0;
    EXPECT_EQ(a, b);
}
