/*
 * Checks the crop box with plain numbers, without a window or a picture. The box is kept in
 * fractions of the shown picture, (0, 0, 1, 1) being the whole, while drags arrive in display
 * pixels and are divided by the display size. The calls up to endDrag() form one drag, and their
 * offsets count from where it began.
 */
#include "app/model/photo/CropBox.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using Handle = CropBox::Handle;
using Ratio = CropBox::Ratio;

void expectBox(const Rect& box, double x, double y, double width, double height)
{
    EXPECT_NEAR(box.x, x, 1e-9);
    EXPECT_NEAR(box.y, y, 1e-9);
    EXPECT_NEAR(box.width, width, 1e-9);
    EXPECT_NEAR(box.height, height, 1e-9);
}

TEST(CropBox, DisplaySizeFitsTheAreaInTheItemsProportions)
{
    // The area is 640 by 460 and the smaller scale wins: 100 × 200 gets min(6.4, 2.3) = 2.3, so
    // 230 × 460. A zero side is shown as 1.
    const struct {
        double width, height;
        QSizeF shown;
    } cases[] = {
        {200, 100, {640, 320}},
        {100, 200, {230, 460}},
        {640, 460, {640, 460}},
        {0, 50, {1, 460}},
        {50, 0, {640, 1}},
    };
    for (const auto& c : cases) {
        const QSizeF size = CropBox::displaySize(c.width, c.height);
        EXPECT_NEAR(size.width(), c.shown.width(), 1e-9) << c.width << " × " << c.height;
        EXPECT_NEAR(size.height(), c.shown.height(), 1e-9) << c.width << " × " << c.height;
    }
}

TEST(CropBox, EdgesStopShortOfTheOppositeSideAndAtThePicture)
{
    const QSizeF display(640, 320);
    CropBox crop(200, 100);
    // 2000 / 640 is far past the right side, so the left edge stops where a width of 0.02 remains.
    crop.dragBox(Handle::left, 2000, 0, display);
    expectBox(crop.box(), 0.98, 0, 0.02, 1);
    crop.dragBox(Handle::left, -2000, 0, display);
    expectBox(crop.box(), 0, 0, 1, 1);
    crop.endDrag();

    crop.dragBox(Handle::bottomRight, -320, -160, display);
    crop.endDrag();
    expectBox(crop.box(), 0, 0, 0.5, 0.5);
    crop.dragBox(Handle::move, 1000, 1000, display);
    expectBox(crop.box(), 0.5, 0.5, 0.5, 0.5);
    // The offset counts from the start of the drag: 0 - 64 / 320 is held at 0. Added to the last
    // position it would give 0.5 - 0.2 = 0.3.
    crop.dragBox(Handle::move, -1000, -64, display);
    expectBox(crop.box(), 0, 0, 0.5, 0.5);
    EXPECT_TRUE(crop.dragging());
    crop.endDrag();
    EXPECT_FALSE(crop.dragging());
}

TEST(CropBox, ChoosingAShapeFitsTheLargestBoxAboutTheCentre)
{
    CropBox crop(200, 100);
    crop.setRatio(Ratio::square);
    EXPECT_DOUBLE_EQ(*crop.boxAspect(), 0.5);
    expectBox(crop.box(), 0.25, 0, 0.5, 1);
    EXPECT_DOUBLE_EQ(crop.keptSize().width(), 100);
    EXPECT_DOUBLE_EQ(crop.keptSize().height(), 100);
    crop.setRatio(Ratio::free);
    expectBox(crop.box(), 0.25, 0, 0.5, 1);
    crop.reset();
    EXPECT_TRUE(crop.isWhole());
    EXPECT_EQ(crop.ratio(), Ratio::free);
}

TEST(CropBox, AFixedShapesCornerKeepsTheShapeAndTheOppositeCorner)
{
    const QSizeF display(640, 320);
    CropBox crop(200, 100);
    crop.setRatio(Ratio::square); // (0.25, 0, 0.5, 1)
    crop.dragBox(Handle::bottomRight, 0, 100, display);
    expectBox(crop.box(), 0.25, 0, 0.5, 1);
    // -160 / 640 takes 0.25 off the width, and the height follows as 0.25 / 0.5 = 0.5.
    crop.dragBox(Handle::bottomRight, -160, 0, display);
    expectBox(crop.box(), 0.25, 0, 0.25, 0.5);
    crop.dragBox(Handle::bottomRight, 2000, 0, display);
    expectBox(crop.box(), 0.25, 0, 0.5, 1); // stops at the bottom edge, in shape
    crop.endDrag();
    crop.dragBox(Handle::topLeft, -2000, 0, display);
    expectBox(crop.box(), 0.25, 0, 0.5, 1);
    crop.endDrag();
}

TEST(CropBox, CropTurnsTheBoxIntoThePicturesSpace)
{
    CropBox crop(200, 100);
    crop.dragBox(Handle::topLeft, 0.1 * 640, 0.2 * 320, {640, 320});
    // The same total offset again must leave the corner at (0.1, 0.2), not add up to (0.2, 0.4).
    crop.dragBox(Handle::topLeft, 0.1 * 640, 0.2 * 320, {640, 320});
    crop.endDrag();
    crop.dragBox(Handle::bottomRight, -0.6 * 640, -0.4 * 320, {640, 320});
    expectBox(crop.box(), 0.1, 0.2, 0.3, 0.4);
    // Box y runs down and the result's y runs up: 1 - 0.2 - 0.4 = 0.4. Flipping x gives 1 - 0.1 -
    // 0.3 = 0.6; flipping y cancels the turn and leaves 0.2.
    const struct {
        bool flipX, flipY;
        Rect expected;
    } cases[] = {
        {false, false, {0.1, 0.4, 0.3, 0.4}},
        {true, false, {0.6, 0.4, 0.3, 0.4}},
        {false, true, {0.1, 0.2, 0.3, 0.4}},
    };
    for (const auto& c : cases) {
        const Rect made = crop.cropRect(c.flipX, c.flipY);
        expectBox(made, c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
}

} // namespace
} // namespace kc
