#include "LaserCore/vector/BreakApart.h"

#include "LaserCore/document/Shapes.h"
#include "tests/core/vector/OutlineFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace kc {
namespace {

using namespace fixtures;
using Pieces = std::vector<std::vector<Polyline>>;

struct BreakApartCase {
    std::string name;
    std::vector<Polyline> input;
    Pieces expected;
};

class BreakApart : public testing::TestWithParam<BreakApartCase> {};

TEST_P(BreakApart, GivesThePiecesInReadingOrder)
{
    const BreakApartCase& c = GetParam();
    EXPECT_EQ(Shapes::breakApart(c.input), c.expected) << c.name;
}

const Polyline outer = square(0, 0, 20);
const Polyline hole = square(5, 5, 10, false);
const Polyline island = square(8, 8, 4);
const Polyline openLine = line({0, -5}, {20, -5});

INSTANTIATE_TEST_SUITE_P(
    Table, BreakApart,
    testing::Values(
        BreakApartCase{"ring: outer first, then its hole", {hole, outer}, {{outer, hole}}},
        BreakApartCase{"island inside the hole is a piece of its own", {island, outer, hole}, {{outer, hole}, {island}}},
        BreakApartCase{"tops 0.3 mm apart share a row, read left to right",
                       {square(20, 0.3, 10), square(0, 0, 10)}, {{square(0, 0, 10)}, {square(20, 0.3, 10)}}},
        BreakApartCase{"tops 1 mm apart: the higher one first, wherever it lies",
                       {square(0, 0, 10), square(20, 1, 10)}, {{square(20, 1, 10)}, {square(0, 0, 10)}}},
        BreakApartCase{"an open line is a piece of its own", {openLine, outer}, {{outer}, {openLine}}},
        BreakApartCase{"degenerate polylines are dropped",
                       {Polyline{{{0, 0}, {1, 1}}, true}, Polyline{{{0, 0}}, false}, outer}, {{outer}}},
        BreakApartCase{"equal outlines never hold each other", {outer, outer}, {{outer}, {outer}}},
        BreakApartCase{"empty list", {}, {}}),
    [](const testing::TestParamInfo<BreakApartCase>& info) { return "case" + std::to_string(info.index); });

TEST(BreakApartOrder, TopsThatChainWithinHalfAMillimetreSortTheSameWayEveryRun)
{
    // Tops step by 0.4 mm, so neighbours share a row but pieces two steps apart do not: the
    // comparison is not transitive. The pieces run right to left to make every merge disagree.
    std::vector<Polyline> input;
    for (int i = 0; i < 64; ++i)
        input.push_back(square(1000 - 15.0 * i, 0.4 * i, 10));
    const Pieces first = Shapes::breakApart(input);
    ASSERT_EQ(first.size(), input.size());
    for (const Polyline& outline : input) {
        const bool present = std::any_of(first.begin(), first.end(), [&](const auto& piece) { return piece == std::vector{outline}; });
        EXPECT_TRUE(present) << outline.points[0].x;
    }
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(Shapes::breakApart(input), first);
}

} // namespace
} // namespace kc
