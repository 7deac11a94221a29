#include "LaserCore/gcode/Rotary.h"

#include "GCodeFixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kc;
using namespace kc::fixtures;

namespace {

GCodeLines job(const char* text)
{
    return GCodeLines(slashed(text));
}

} // namespace

TEST(Rotary, FromHeadWorkedExample)
{
    const GCodeLines lines = job("G21 / G90 / M5 S0 / G0 X10 Y5 / G1 X30 S800 F1500 / M5 S0 / G0 X0 Y0");
    EXPECT_EQ(fixtures::lines(Rotary::fromHead(lines, {20, 10}, true)),
              slashed("G21 / G90 / M5 S0 / G92 X20 Y10 / G0 X10 Y5 / G1 X30 S800 F1500 / M5 S0 / M5 S0 / "
                      "G0 X20 Y10 / G92.1"));
    EXPECT_EQ(Rotary::extent(lines), (Rotary::Extent{10, 5, 30, 5}));
}

TEST(Rotary, FromHeadWithoutDroppingTheReturnKeepsIt)
{
    const GCodeLines lines = job("G21 / G90 / M5 S0 / G0 X10 Y5 / M5 S0 / G0 X0 Y0");
    EXPECT_EQ(fixtures::lines(Rotary::fromHead(lines, {2.5, -1}, false)),
              slashed("G21 / G90 / M5 S0 / G92 X2.5 Y-1 / G0 X10 Y5 / M5 S0 / G0 X0 Y0 / M5 S0 / G0 X2.5 Y-1 / G92.1"));
}

TEST(Rotary, FromHeadOfAJobWithoutMovesSetsTheOffsetAtTheEnd)
{
    EXPECT_EQ(fixtures::lines(Rotary::fromHead(job("G21 / G90 / M5 S0"), {1, 2}, true)),
              slashed("G21 / G90 / M5 S0 / G92 X1 Y2 / M5 S0 / G0 X1 Y2 / G92.1"));
}

TEST(Rotary, DroppingTheReturn)
{
    EXPECT_EQ(fixtures::lines(Rotary::droppingReturn(job("G1 X5 / G0 X0 / G0 Y0"))), slashed("G1 X5"));
    EXPECT_EQ(fixtures::lines(Rotary::droppingReturn(job("G1 X5 / G0 X0 / G0 X0 Y0.5"))), slashed("G1 X5 / G0 X0 / G0 X0 Y0.5"));
    EXPECT_EQ(fixtures::lines(Rotary::droppingReturn(job("G1 X0 Y0"))), slashed("G1 X0 Y0"));
    EXPECT_EQ(fixtures::lines(Rotary::droppingReturn(job("G1 X5 / G0 X-0 Y0"))), slashed("G1 X5"));
    EXPECT_EQ(fixtures::lines(Rotary::droppingReturn(job("G0 X0 Y0 / G0 X0 F100"))), slashed("G0 X0 Y0 / G0 X0 F100"));
    EXPECT_TRUE(Rotary::droppingReturn(job("G0 X0 / G0 Y0")).empty());
}

TEST(Rotary, Extent)
{
    EXPECT_FALSE(Rotary::extent(GCodeLines{}).has_value());
    EXPECT_FALSE(Rotary::extent(job("G21 / G90 / M5 S0")).has_value());
    EXPECT_FALSE(Rotary::extent(job("; X5 Y5 / G92 X20 Y10 / $J=X5")).has_value()) << "comments, offsets, system lines";
    EXPECT_EQ(Rotary::extent(job("G0 X10 Y7 / G1 X5")), (Rotary::Extent{5, 7, 10, 7}));
    EXPECT_EQ(Rotary::extent(job("G0 X10")), (Rotary::Extent{10, 0, 10, 0})) << "an axis not yet set counts as 0";
}

TEST(Rotary, RoomNeeded)
{
    const Rotary::Extent extent{3, 0, 50, 50};
    EXPECT_EQ(Rotary::roomNeeded({5, 5}, {20, 10}, extent), (Rotary::Room{12, 5}));
    EXPECT_EQ(Rotary::roomNeeded({50, 50}, {20, 10}, extent), (Rotary::Room{0, 0}));
    const Rotary::Room rounded = Rotary::roomNeeded({0, 0}, {15.01, 0.3}, extent);
    EXPECT_DOUBLE_EQ(rounded.right, 12.1);
    EXPECT_DOUBLE_EQ(rounded.up, 0.3) << "a value already on a tenth stays";
}

TEST(Rotary, CircumferenceAndWordValues)
{
    EXPECT_NEAR(Rotary::circumference(75), 235.619, 0.001);
    EXPECT_EQ(Rotary::circumference(-1), 0);
    EXPECT_EQ(Rotary::circumference(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(Rotary::value('X', "G1 X12.5 Y3"), 12.5);
    EXPECT_EQ(Rotary::value('Y', "G1  X12.5   Y-3"), -3);
    EXPECT_FALSE(Rotary::value('X', "G1 XA X5").has_value()) << "only the first X word counts";
    EXPECT_FALSE(Rotary::value('x', "G1 X5").has_value()) << "letters are case-sensitive";
    EXPECT_FALSE(Rotary::value('Z', "G1 X5").has_value());
    EXPECT_FALSE(Rotary::aroundReady);
}
