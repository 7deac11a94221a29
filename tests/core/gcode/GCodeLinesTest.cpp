/*
 * Checks the list that holds a job's G-code, and the emitter and job types that fill it and hand
 * it on. The lines live in one text with a line feed after each, so most tests check two views
 * together: line by line through indexes and iterators, and the raw bytes through text(). The
 * later tests cover what can go wrong with such a buffer: finding a line in a later index block,
 * removing across a block boundary, moving the list away, and writing while a copy shares the
 * buffer.
 */
#include "LaserCore/gcode/GCodeEmitter.h"
#include "LaserCore/gcode/GCodeLines.h"
#include "LaserCore/gcode/GeneratedJob.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kc;

TEST(GCodeLines, KeepsEveryLineInOneBufferWithALineFeedEach)
{
    GCodeLines lines;
    // The empty second line must survive as a line of its own. In the text it shows only as two
    // line feeds in a row, so a reader that skipped empty pieces would count two lines, not three.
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
    // Everything after the semicolon is a comment to the machine. If the line feed were kept, "M3
    // S1000" would become a command of its own and switch the laser on, so the break turns into a
    // space. A carriage return gets the same treatment.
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
    // The last line is ended too, and a job without lines gives no bytes at all rather than a lone
    // line feed.
    EXPECT_EQ(job.fileContents(), QByteArray("G21\nG90\nM5 S0\n"));
    EXPECT_EQ(GeneratedJob{}.fileContents(), QByteArray());
}

// Only some line starts are kept; every line must still be found by number and by walking,
// whichever block of the index it falls in.
TEST(GCodeLines, FindsEveryLineByNumberAcrossTheIndexBlocks)
{
    std::vector<std::string> expected;
    // Three full blocks and a fourth with 17 lines, so lookups also end in a block that is only
    // partly filled.
    const std::size_t count = 3 * GCodeLines::linesPerBlock + 17;
    for (std::size_t i = 0; i < count; ++i)
        expected.push_back(i % 7 == 3 ? std::string() : "X" + std::to_string(i * 37 % 1000) + std::string(i % 5, '0'));
    const GCodeLines lines(expected);
    ASSERT_EQ(lines.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(lines[i], expected[i]) << "line " << i;
        ASSERT_EQ(lines.at(i), expected[i]) << "line " << i;
    }
    EXPECT_EQ(lines.at(count), "");
    EXPECT_EQ(lines.back(), expected.back());
    EXPECT_EQ(lines.toVector(), expected);

    std::vector<std::string> backwards;
    // Walking back starts from end(), so the first step has to find the start of the last line
    // from the end of the text.
    for (auto it = lines.end(); it != lines.begin();)
        backwards.emplace_back(*--it);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);
    // The jumps land inside the first block, on its last line, on the first line of the second
    // block and on the last line of all. From linesPerBlock - 1 the following ++ has to cross into
    // the next block.
    for (const std::size_t jump : {std::size_t{1}, GCodeLines::linesPerBlock - 1, GCodeLines::linesPerBlock, count - 1}) {
        auto it = lines.begin() + static_cast<std::ptrdiff_t>(jump);
        EXPECT_EQ(*it, expected[jump]) << "jump " << jump;
        // After the jump to the last line, ++ would reach end(), which must not be read.
        if (jump + 1 < count) {
            EXPECT_EQ(*++it, expected[jump + 1]) << "jump " << jump;
        }
        EXPECT_EQ(lines.begin()[static_cast<std::ptrdiff_t>(jump)], expected[jump]) << "jump " << jump;
    }
}

TEST(GCodeLines, RemovingAndAddingLinesAtABlockBoundaryKeepsThemFindable)
{
    GCodeLines lines;
    // The <= adds linesPerBlock + 1 lines, so the last one stands alone in the second block. The
    // first removal empties that block and the second one reaches back into the full block.
    for (std::size_t i = 0; i <= GCodeLines::linesPerBlock; ++i)
        lines.append("G1 X" + std::to_string(i));
    lines.removeLast(); // the first line of the second block
    lines.removeLast();
    ASSERT_EQ(lines.size(), GCodeLines::linesPerBlock - 1);
    EXPECT_EQ(lines.back(), "G1 X" + std::to_string(GCodeLines::linesPerBlock - 2));
    // "A" takes the last place of the first block and "B" opens the second block again. "A" is
    // shorter than the line it replaces, so a block start left over from before the removals would
    // point to the wrong byte for "B".
    lines.append("A");
    lines.append("B");
    lines.append("C");
    EXPECT_EQ(lines[GCodeLines::linesPerBlock - 1], "A");
    EXPECT_EQ(lines[GCodeLines::linesPerBlock], "B");
    EXPECT_EQ(lines[GCodeLines::linesPerBlock + 1], "C");
    EXPECT_EQ(lines.text().count('\n'), static_cast<qsizetype>(lines.size()));
}

TEST(GCodeLines, AMovedFromListIsEmptyAndUsable)
{
    GCodeLines lines{"G21", "G90"};
    GCodeLines taken = std::move(lines);
    EXPECT_EQ(taken, (GCodeLines{"G21", "G90"}));
    EXPECT_TRUE(lines.empty()); // NOLINT(bugprone-use-after-move): a moved-from list is empty
    EXPECT_EQ(lines.size(), 0u);
    lines.append("M5 S0");
    EXPECT_EQ(lines, (GCodeLines{"M5 S0"}));
    GCodeLines assigned;
    assigned = std::move(taken);
    EXPECT_EQ(assigned.size(), 2u);
    EXPECT_TRUE(taken.empty()); // NOLINT(bugprone-use-after-move)
}

// Moves are written straight into the buffer's free room. A copy shares that buffer until one of
// them changes, so writing on must leave the copy as it was, whether the buffer still had room
// (the copy was made after a reserve) or had to grow; and the text stays one ended string.
TEST(GCodeLines, WritingMovesAfterACopyLeavesTheCopyAlone)
{
    for (const bool reserved : {false, true}) {
        GCodeEmitter emitter(1000, 6000);
        if (reserved)
            emitter.reserve(100000, 4'000'000);
        emitter.add("G21");
        emitter.travel({1, 1});
        const GCodeLines copy = emitter.lines();
        const QByteArray copiedText = copy.text();
        // 49998 cuts after "G21" and the travel make 50000 lines. The power flips between 800 and
        // 0, so each cut has to write an S word, while Y, and after the first cut G1 and F, stay
        // in force and are left out.
        for (int i = 2; i < 50000; ++i)
            emitter.cut({double(i), 1}, i % 2 == 0 ? 800 : 0, 1500);
        EXPECT_EQ(copy.text(), QByteArray("G21\nG0 X1 Y1\n")) << "reserved " << reserved;
        EXPECT_EQ(copy.size(), 2u);
        EXPECT_EQ(copiedText, copy.text());
        const GCodeLines& lines = emitter.lines();
        ASSERT_EQ(lines.size(), 50000u) << "reserved " << reserved;
        EXPECT_EQ(lines[2], "G1 X2 S800 F1500");
        EXPECT_EQ(lines[49999], "X49999 S0");
        // Reads the byte just past the last line feed, which has to be the terminator even though
        // moves are written straight into the buffer.
        EXPECT_EQ(lines.text().constData()[lines.byteCount()], '\0') << "the text stays ended";
        EXPECT_EQ(lines.text().count('\n'), static_cast<qsizetype>(lines.size()));
    }
}
