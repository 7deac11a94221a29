#include "BezierTestSupport.h"

#include "LaserCore/document/SelectionBox.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kc;
using kc::testing::near;

namespace {

const Rect upright(0, 0, 20, 10);

double identity(double length)
{
    return length;
}

::testing::AssertionResult sameRect(const Rect& actual, const Rect& expected)
{
    const double tolerance = 1e-9;
    if (std::abs(actual.x - expected.x) <= tolerance && std::abs(actual.y - expected.y) <= tolerance
        && std::abs(actual.width - expected.width) <= tolerance && std::abs(actual.height - expected.height) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.x << ", " << actual.y << ", " << actual.width << ", "
                                         << actual.height << "), expected (" << expected.x << ", " << expected.y << ", "
                                         << expected.width << ", " << expected.height << ")";
}

JobItem itemAt(Rect frame, double rotation)
{
    JobItem item;
    item.x = frame.x;
    item.y = frame.y;
    item.width = frame.width;
    item.height = frame.height;
    item.rotation = rotation;
    return item;
}

} // namespace

TEST(BoxHandle, PullsAndCornersInDeclarationOrder)
{
    struct Case { BoxHandle handle; BoxHandles::Pull pull; bool corner; };
    const Case cases[] = {
        {BoxHandle::bottomLeft, {-1, -1}, true}, {BoxHandle::bottom, {0, -1}, false},
        {BoxHandle::bottomRight, {1, -1}, true}, {BoxHandle::right, {1, 0}, false},
        {BoxHandle::topRight, {1, 1}, true},     {BoxHandle::top, {0, 1}, false},
        {BoxHandle::topLeft, {-1, 1}, true},     {BoxHandle::left, {-1, 0}, false},
    };
    ASSERT_EQ(BoxHandles::allCases.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(BoxHandles::allCases[i], cases[i].handle) << "position " << i;
        EXPECT_EQ(BoxHandles::pull(cases[i].handle), cases[i].pull) << "position " << i;
        EXPECT_EQ(BoxHandles::isCorner(cases[i].handle), cases[i].corner) << "position " << i;
    }
}

TEST(SelectionBox, HandlePositionOnATurnedFrame)
{
    EXPECT_TRUE(near(SelectionBox::position(BoxHandle::topRight, upright, 0), {20, 10}));
    EXPECT_TRUE(near(SelectionBox::position(BoxHandle::topRight, upright, 90), {5, 15}, 1e-12));
    EXPECT_TRUE(near(SelectionBox::position(BoxHandle::left, upright, 0), {0, 5}));
}

TEST(SelectionBox, ResizedUprightFrames)
{
    struct Case { const char* name; BoxHandle handle; Point2 pointer; bool keep; std::optional<Rect> limit; Rect expected; };
    const Case cases[] = {
        {"right edge out", BoxHandle::right, {30, 7}, false, std::nullopt, Rect(0, 0, 30, 10)},
        {"left edge past the right one", BoxHandle::left, {25, 5}, false, std::nullopt, Rect(18, 0, 2, 10)},
        {"corner with proportions", BoxHandle::bottomRight, {40, -10}, true, std::nullopt, Rect(0, -10, 40, 20)},
        {"limit stops the edge", BoxHandle::right, {300, 5}, false, Rect(0, 0, 100, 100), Rect(0, 0, 100, 10)},
        {"top edge", BoxHandle::top, {3, 12}, false, std::nullopt, Rect(0, 0, 20, 12)},
        {"corner without proportions", BoxHandle::topLeft, {-5, 20}, false, std::nullopt, Rect(-5, 0, 25, 20)},
        {"proportions held to the limit", BoxHandle::topRight, {100, 100}, true, Rect(-50, -50, 80, 200), Rect(0, 0, 30, 15)},
        {"proportions keep 2 mm on the smaller side", BoxHandle::topRight, {1, 1}, true, std::nullopt, Rect(0, 0, 4, 2)},
        {"limit wins over the minimum size", BoxHandle::right, {1, 5}, false, Rect(-10, 0, 11, 10), Rect(0, 0, 1, 10)},
    };
    for (const Case& c : cases) {
        const Rect result = SelectionBox::resized(upright, 0, c.handle, c.pointer, c.keep, c.limit, identity);
        EXPECT_TRUE(sameRect(result, c.expected)) << c.name;
    }
}

TEST(SelectionBox, SnapMovesTheDraggedEdgeOnlyWhenUpright)
{
    int calls = 0;
    auto toWholeFive = [&calls](double length) {
        ++calls;
        return std::round(length / 5) * 5;
    };
    EXPECT_TRUE(sameRect(SelectionBox::resized(upright, 360, BoxHandle::right, {27.9, 5}, false, std::nullopt, toWholeFive),
                         Rect(0, 0, 30, 10)));
    EXPECT_EQ(calls, 1) << "only the width is snapped for a side handle";

    calls = 0;
    const Rect turned = SelectionBox::resized(upright, 30, BoxHandle::right, {300, 5}, false, Rect(0, 0, 50, 50), toWholeFive);
    EXPECT_EQ(calls, 0) << "a turned frame is never snapped";
    EXPECT_GT(turned.width, 50) << "a turned frame ignores the limit";
}

TEST(SelectionBox, TurnedFrameKeepsTheOppositeHandleInPlace)
{
    for (double rotation : {30.0, -135.0, 90.0}) {
        for (BoxHandle handle : BoxHandles::allCases) {
            const Point2 pointer = SelectionBox::position(handle, Rect(-3, -2, 30, 16), rotation);
            const Rect result = SelectionBox::resized(upright, rotation, handle, pointer, false, std::nullopt, identity);
            const BoxHandles::Pull pull = BoxHandles::pull(handle);
            // The handle opposite the dragged one.
            BoxHandle opposite = handle;
            for (BoxHandle candidate : BoxHandles::allCases) {
                if (BoxHandles::pull(candidate) == BoxHandles::Pull{-pull.x, -pull.y})
                    opposite = candidate;
            }
            EXPECT_TRUE(near(SelectionBox::position(opposite, result, rotation), SelectionBox::position(opposite, upright, rotation), 1e-9))
                << "rotation " << rotation << ", handle " << static_cast<int>(handle);
        }
    }
}

TEST(SelectionBox, TurningAndAngles)
{
    EXPECT_NEAR(SelectionBox::turned({10, 0}, {0, 10}, {0, 0}, std::nullopt), 90, 1e-12);
    EXPECT_EQ(SelectionBox::turned({10, 0}, {10, 1}, {0, 0}, 15.0), 0) << "5.71° is 0 steps of 15°";
    EXPECT_EQ(SelectionBox::turned({10, 0}, {10, 3}, {0, 0}, 15.0), 15) << "16.7° rounds to one step";
    EXPECT_NEAR(SelectionBox::turned({-10, 1}, {-10, -1}, {0, 0}, std::nullopt), -348.58, 0.01) << "not normalised";
    EXPECT_NEAR(SelectionBox::angle({0, 0}, {-1, 0}), 180, 1e-12);
    EXPECT_NEAR(SelectionBox::angle({1, 1}, {1, 0}), -90, 1e-12);
}

TEST(SelectionBox, Normalised)
{
    struct Case { double degrees; double expected; };
    const Case cases[] = {{-30, 330}, {720, 0}, {370, 10}, {0, 0}, {359.5, 359.5}, {-720, 0}, {-1e-20, 0}};
    for (const Case& c : cases) {
        const double result = SelectionBox::normalised(c.degrees);
        EXPECT_EQ(result, c.expected) << c.degrees;
        EXPECT_LT(result, 360) << c.degrees;
    }
}

TEST(SelectionBox, RotatedItemTurnsAboutTheCentre)
{
    const JobItem turned = SelectionBox::rotated(itemAt(Rect(0, 0, 10, 10), 350), 20, {0, 0});
    EXPECT_NEAR(turned.x, -2.012, 0.0005);
    EXPECT_NEAR(turned.y, 1.409, 0.0005);
    EXPECT_NEAR(turned.rotation, 10, 1e-9);
    EXPECT_EQ(turned.width, 10);
    EXPECT_EQ(turned.height, 10);
}

TEST(SelectionBox, ScaledItemsFollowTheFrame)
{
    const std::vector<JobItem> items = {itemAt(Rect(10, 10, 20, 10), 0), itemAt(Rect(10, 10, 20, 10), 90),
                                        itemAt(Rect(10, 10, 20, 10), 270.0005)};
    const std::vector<JobItem> scaled = SelectionBox::scaled(items, Rect(10, 10, 20, 10), Rect(0, 0, 40, 10));
    ASSERT_EQ(scaled.size(), 3u);
    EXPECT_TRUE(sameRect(scaled[0].frame(), Rect(0, 0, 40, 10)));
    EXPECT_EQ(scaled[1].width, 20) << "a quarter-turned item's width lies along y";
    EXPECT_EQ(scaled[1].height, 20);
    EXPECT_EQ(scaled[1].rotation, 90);
    EXPECT_EQ(scaled[2].height, 20) << "within 0.001° of a quarter turn";

    const std::vector<JobItem> doubled = SelectionBox::scaled({items[0]}, Rect(10, 10, 20, 10), Rect(0, 0, 40, 20));
    EXPECT_TRUE(sameRect(doubled[0].frame(), Rect(0, 0, 40, 20)));

    const std::vector<JobItem> flat = SelectionBox::scaled({items[0]}, Rect(10, 10, 0, 10), Rect(0, 0, 40, 10));
    EXPECT_EQ(flat[0].width, 20) << "a frame of no width leaves widths alone";
    EXPECT_TRUE(SelectionBox::scaled({}, upright, upright).empty());
}
