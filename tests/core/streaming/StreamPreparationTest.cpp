#include "LaserCore/machine/GrblStreamer.h"

#include <gtest/gtest.h>

using namespace kc;

TEST(StreamPreparation, CommentsAndBlankLinesGoTrailingSpaceToo)
{
    const QStringList job{"; a comment line", "   \t ", "G1 X1 Y2 \t; the note", "  M5  ", "(kept) G0 X0", ""};
    EXPECT_EQ(GrblStreamer::prepared(job).toVector(), (std::vector<std::string>{"G1 X1 Y2", "M5", "(kept) G0 X0"}));
    EXPECT_EQ(GrblStreamer::prepared(QStringList{"; only", "  ; comments"}).size(), 0u);
    EXPECT_EQ(GrblStreamer::prepared(GCodeLines{"G21", " ;x", "G90 ;y"}).toVector(),
              (std::vector<std::string>{"G21", "G90"}));
}

TEST(StreamPreparation, ModesCompareByCaseAndRetries)
{
    EXPECT_EQ(GrblStreamMode::lineByLine(3), GrblStreamMode::lineByLine(3));
    EXPECT_NE(GrblStreamMode::lineByLine(3), GrblStreamMode::lineByLine(2));
    EXPECT_NE(GrblStreamMode::lineByLine(0), GrblStreamMode::buffered());
    EXPECT_EQ(GrblStreamMode::buffered(), GrblStreamMode::buffered());
}
