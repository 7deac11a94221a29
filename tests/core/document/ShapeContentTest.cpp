#include "LaserCore/document/ItemContent.h"
#include "LaserCore/document/Shapes.h"

#include <gtest/gtest.h>

#include <functional>

namespace kc {
namespace {

ShapeContent square() { return ShapeContent{Shapes::rectangle(1, 1)}; }

// A copy of a shape holds the very same points as the shape; changing either copy changes it
// alone, whatever was done to the other.
TEST(ShapeContent, CopiesShareTheirPointsUntilOneOfThemChanges)
{
    using Change = std::function<void(ShapeContent&)>;
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"a point moved", [](ShapeContent& s) { s.paths.edit()[0].points[0] = {0.5, 0.5}; }},
        {"an outline added", [](ShapeContent& s) { s.paths.edit().push_back(Shapes::rectangle(2, 2).front()); }},
        {"every outline taken", [](ShapeContent& s) { const std::vector<Polyline> taken = s.paths.take(); }},
        {"outlines replaced", [](ShapeContent& s) { s.paths = Shapes::ellipse(1, 1, 8); }},
    };
    for (const Case& c : cases) {
        const ShapeContent original = square();
        ShapeContent copy = original;
        EXPECT_TRUE(copy.paths.sharesWith(original.paths)) << c.name;

        c.change(copy);
        EXPECT_EQ(original, square()) << c.name << ": the shape copied from changed with its copy";
        EXPECT_NE(copy, original) << c.name;
        EXPECT_FALSE(copy.paths.sharesWith(original.paths)) << c.name;
    }
}

TEST(ShapeContent, EqualsComparePointsWhetherSharedOrNot)
{
    const ShapeContent shape = square();
    EXPECT_EQ(shape, ShapeContent(shape)) << "shared";
    EXPECT_EQ(shape, square()) << "built twice";
    EXPECT_NE(shape, ShapeContent{}) << "against no outline";
    EXPECT_EQ(ShapeContent{}, ShapeContent{std::vector<Polyline>{}}) << "no outline, made two ways";
}

TEST(ShapeContent, TakingTheOnlyCopyMovesThePointsOut)
{
    ShapeContent shape = square();
    const Point2* stored = shape.paths[0].points.data();
    const std::vector<Polyline> taken = shape.paths.take();
    EXPECT_EQ(taken[0].points.data(), stored) << "moved, not copied";
    EXPECT_TRUE(shape.paths.empty());
}

} // namespace
} // namespace kc
