#include "LaserCore/gcode/GCodeLines.h"
#include "LaserCore/gcode/GeneratedJob.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kc;

TEST(GCodeLines, KeepsEveryLineInOneBufferWithALineFeedEach)
{
    GCodeLines lines;
    lines.append("G21");
    lines.append("");
    lines.append("G1 X10 S800 F1500");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "G21");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "G1 X10 S800 F1500");
    EXPECT_EQ(lines.text(), QByteArray("G21\n\nG1 X10 S800 F1500\n"));
    EXPECT_EQ(lines.at(3), "") << "an index past the end reads as an empty line";

    std::vector<std::string> seen;
    for (std::string_view line : lines)
        seen.emplace_back(line);
    EXPECT_EQ(seen, (std::vector<std::string>{"G21", "", "G1 X10 S800 F1500"}));
    EXPECT_EQ(std::distance(lines.begin(), lines.end()), 3);
}

TEST(GCodeLines, ALineBreakInsideALineNeverMakesASecondLine)
{
    GCodeLines lines;
    lines.append("; Layer: A\nM3 S1000");
    lines.append("G0 X1\rM4");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "; Layer: A M3 S1000");
    EXPECT_EQ(lines[1], "G0 X1 M4");
    EXPECT_EQ(lines.text().count('\n'), 2);
}

TEST(GCodeLines, RemovesTheLastLine)
{
    GCodeLines lines{"G21", "G90", "G0 X0 Y0"};
    lines.removeLast();
    EXPECT_EQ(lines, (GCodeLines{"G21", "G90"}));
    lines.removeLast();
    lines.removeLast();
    lines.removeLast(); // nothing left: no effect
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(lines.text().isEmpty());
}

TEST(GeneratedJob, FileContentsAreTheLinesEachEndedByALineFeed)
{
    GeneratedJob job;
    job.lines = GCodeLines{"G21", "G90", "M5 S0"};
    EXPECT_EQ(job.fileContents(), QByteArray("G21\nG90\nM5 S0\n"));
    EXPECT_EQ(GeneratedJob{}.fileContents(), QByteArray());
}
