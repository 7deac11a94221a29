#include "app/model/editing/DesignBounds.h"
#include "tests/model/core/Designs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kc {
namespace {

TEST(DesignBounds, TheUnionOfEveryItemHiddenAndTurnedOnesIncluded)
{
    Document design = test::squares(2); // (0, 0) and (12, 0), 10 mm each
    EXPECT_EQ(designBounds(design), Rect(0, 0, 22, 10));

    design.items[1].hidden = true;
    design.items[1].y = 30;
    EXPECT_EQ(designBounds(design), Rect(0, 0, 22, 40));

    // A 10 mm square turned by 45° reaches half its diagonal from its centre (5, 5).
    Document turned = test::squares(1);
    turned.items[0].rotation = 45;
    const std::optional<Rect> bounds = designBounds(turned);
    ASSERT_TRUE(bounds);
    EXPECT_NEAR(bounds->minX(), 5 - 5 * std::numbers::sqrt2, 1e-9);
    EXPECT_NEAR(bounds->maxY(), 5 + 5 * std::numbers::sqrt2, 1e-9);

    EXPECT_EQ(designBounds(test::squares(0)), std::nullopt);
}

TEST(DesignBounds, TheRotarySurfaceIsCentredAndHeldInsideTheWorkArea)
{
    const struct {
        const char* name;
        double workWidth, workHeight, length, diameter;
        Rect expected;
    } cases[] = {
        {"fits", 400, 300, 200, 75, Rect(100, 150 - 75 * std::numbers::pi / 2, 200, 75 * std::numbers::pi)},
        {"both clamped", 150, 200, 300, 80, Rect(0, 0, 150, 200)},
        {"a length of 5 counts as 10", 400, 300, 5, 75,
         Rect(195, 150 - 75 * std::numbers::pi / 2, 10, 75 * std::numbers::pi)},
        {"a negative diameter has no height", 400, 300, 200, -3, Rect(100, 150, 200, 0)},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const Rect surface = rotarySurfaceRect(item.workWidth, item.workHeight, item.length, item.diameter);
        EXPECT_NEAR(surface.x, item.expected.x, 1e-9);
        EXPECT_NEAR(surface.y, item.expected.y, 1e-9);
        EXPECT_NEAR(surface.width, item.expected.width, 1e-9);
        EXPECT_NEAR(surface.height, item.expected.height, 1e-9);
    }
    // 400 × 300 bed, 75 mm × 200 mm: y from 32.19… to 267.80…, 236 mm around.
    const Rect surface = rotarySurfaceRect(400, 300, 200, 75);
    EXPECT_NEAR(surface.minY(), 32.19, 0.01);
    EXPECT_NEAR(surface.maxY(), 267.81, 0.01);
    EXPECT_EQ(std::lround(surface.height), 236);
}

} // namespace
} // namespace kc
