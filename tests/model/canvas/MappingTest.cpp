// The bed in the view: the mapping, zoom and pan rules, the wheel and the scroll bars.
#include "app/model/canvas/ZoomPan.h"

#include <gtest/gtest.h>

#include <vector>

namespace kc {
namespace {

constexpr double bedWidth = 400;
constexpr double bedDepth = 300;
const QSizeF view(1000, 700);

// The tolerance absorbs the rounding in expected values such as 1000.0 / 2 - 200 * fit.
void expectNear(QPointF actual, QPointF expected, const char* what)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9) << what;
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9) << what;
}

TEST(BedMapping, FitsTheBedWithItsMarginAndZoomsAboutTheCentre)
{
    struct Case {
        double zoom;
        double scale;
        QPointF origin;
    };
    // A margin of 28 points on each side leaves 944 × 644 points. That gives 944 / 400 = 2.36
    // across and 644 / 300 ≈ 2.147 in depth, and the smaller one becomes the scale at zoom 1.
    const double fit = 644.0 / 300; // the depth limits
    // At zoom 2 the scale is about 4.2933 and the bed's centre stays at the view's centre: 500 -
    // 200 × 4.2933 ≈ -358.67 and 350 - 150 × 4.2933 ≈ -294.
    for (const Case& c : std::vector<Case>{{1, fit, {1000.0 / 2 - 200 * fit, 28}}, {2, 2 * fit, {-358.0 - 2.0 / 3, -294}}}) {
        ZoomPan zoomPan;
        zoomPan.setZoom(c.zoom);
        const BedMapping map = zoomPan.layout(view, bedWidth, bedDepth);
        EXPECT_NEAR(map.scale, c.scale, 1e-12) << "zoom " << c.zoom;
        expectNear(map.origin, c.origin, "origin");
        EXPECT_EQ(map.bedHeight, bedDepth);
        EXPECT_DOUBLE_EQ(zoomPan.lastScale(), map.scale);
    }

    const BedMapping map = ZoomPan().mapping(view, bedWidth, bedDepth);
    // Bed y grows towards the back and view y downwards, so y is flipped by the bed height: 28 +
    // (300 - 50) × 2.1467 ≈ 564.67.
    expectNear(map.viewPoint({100, 50}), {285 + 1.0 / 3, 564 + 2.0 / 3}, "bed (100, 50)");
    expectNear(map.viewPoint({0, 0}), {70 + 2.0 / 3, 672}, "front-left corner");
}

TEST(BedMapping, ConvertsBackAndForthToTheSamePoint)
{
    ZoomPan zoomPan;
    zoomPan.setZoom(3.3);
    zoomPan.layout(view, bedWidth, bedDepth);
    zoomPan.setPan({-120.5, 77});
    const BedMapping map = zoomPan.mapping(view, bedWidth, bedDepth);
    // Points beyond the bed take part too, because the conversion itself must not clamp.
    for (const Point2 bed : {Point2(0, 0), Point2(400, 300), Point2(-12.25, 1e3), Point2(123.456, 78.9)}) {
        const Point2 back = map.bedPoint(map.viewPoint(bed));
        EXPECT_NEAR(back.x, bed.x, 1e-9);
        EXPECT_NEAR(back.y, bed.y, 1e-9);
    }
    const Rect bed(10, 20, 30, 40);
    const Rect back = map.bedRect(map.viewRect(bed));
    EXPECT_NEAR(back.x, 10, 1e-9);
    EXPECT_NEAR(back.y, 20, 1e-9);
    EXPECT_NEAR(back.width, 30, 1e-9);
    EXPECT_NEAR(back.height, 40, 1e-9);
}

TEST(BedMapping, AMarqueeBecomesABedRectangleByItsFrontEdge)
{
    const BedMapping map{2, {50, 20}, 300};
    // The marquee is dragged from right to left, so its QRectF has a width of -200 and has to be
    // read as x 100 … 300. Its lower edge in the view, y 400, is the front one: 300 - (400 - 20) /
    // 2 = 110.
    const Rect selected = map.bedRect(QRectF(QPointF(300, 200), QPointF(100, 400)));
    EXPECT_EQ(selected, Rect(25, 110, 100, 100));
}

TEST(BedMapping, HoldsTheFitScaleAtAFloorWhenNothingFits)
{
    struct Case {
        QSizeF content;
        double width, height;
    };
    // A view 50 wide is narrower than the two margins together, one of 56 leaves exactly nothing,
    // and a bed side of 0 or less gives no usable quotient.
    for (const Case& c : std::vector<Case>{{{50, 700}, 400, 300}, {{56, 56}, 400, 300}, {{1000, 700}, 0, 0}, {{1000, 700}, -5, 300}}) {
        EXPECT_EQ(ZoomPan::fitScale(c.content, c.width, c.height), ZoomPan::fitScaleFloor)
            << c.content.width() << " × " << c.content.height() << " for " << c.width << " × " << c.height;
    }
    ZoomPan zoomPan;
    const BedMapping map = zoomPan.layout({20, 20}, 0, 0);
    // Going back to the bed divides by the scale, so a scale of 0 would give an infinity or NaN
    // here.
    const Point2 back = map.bedPoint({10, 10});
    EXPECT_TRUE(std::isfinite(back.x) && std::isfinite(back.y));
}

TEST(ZoomPan, ClampsTheZoomAndCentresTheBedAtOne)
{
    struct Case {
        double request;
        double zoom;
        bool centred;
    };
    // The zoom is held within 1 … 8. Arriving at 1 drops the pan, while at 3 and 8 it survives.
    for (const Case& c : std::vector<Case>{{1, 1, true}, {0.5, 1, true}, {12, 8, false}, {3, 3, false}}) {
        ZoomPan zoomPan;
        zoomPan.setZoom(2);
        zoomPan.layout(view, bedWidth, bedDepth);
        zoomPan.setPan({100, -50});
        zoomPan.setZoom(c.request);
        EXPECT_EQ(zoomPan.zoom(), c.zoom) << "request " << c.request;
        EXPECT_EQ(zoomPan.pan(), c.centred ? QPointF() : QPointF(100, -50)) << "request " << c.request;
    }
}

TEST(ZoomPan, PinchesFromWhereTheLastPinchEnded)
{
    ZoomPan zoomPan;
    zoomPan.setZoom(2);
    zoomPan.pinchChanged(1.5);
    EXPECT_EQ(zoomPan.zoom(), 3);
    zoomPan.pinchEnded();
    // The ended pinch left 3 as the new base, so a factor of 1 keeps 3; the old base would bring
    // back 2.
    zoomPan.pinchChanged(1);
    EXPECT_EQ(zoomPan.zoom(), 3);
    // Factors count from the base and not from the last change: 3 × 4 = 12, cut to 8.
    zoomPan.pinchChanged(4);
    EXPECT_EQ(zoomPan.zoom(), 8);

    zoomPan.layout(view, bedWidth, bedDepth);
    zoomPan.setPan({40, 40});
    zoomPan.pinchChanged(0.01);
    EXPECT_EQ(zoomPan.zoom(), 1);
    EXPECT_EQ(zoomPan.pan(), QPointF()) << "a pinch down to 1 centres the bed";
}

TEST(ZoomPan, LimitsThePanByTheCanvasAndTheZoom)
{
    struct Case {
        double zoom;
        QSizeF limit;
    };
    // At zoom 1 the limit is 0.6 of the view; at zoom 3 it is half the zoomed view, 3 × 1000 / 2
    // by 3 × 700 / 2.
    for (const Case& c : std::vector<Case>{{1, {600, 420}}, {3, {1500, 1050}}}) {
        ZoomPan zoomPan;
        zoomPan.setZoom(c.zoom);
        // panLimit() takes no size and works with the view of the last layout(), which therefore
        // has to come before setPan().
        zoomPan.layout(view, bedWidth, bedDepth);
        EXPECT_EQ(zoomPan.panLimit(), c.limit) << "zoom " << c.zoom;
        zoomPan.setPan({1e6, -1e6});
        EXPECT_EQ(zoomPan.pan(), QPointF(c.limit.width(), -c.limit.height()));
    }
}

TEST(ZoomPan, ZoomButtonsStepByHalfAgainAndStopAtTheLimits)
{
    // The percentage is cut, not rounded: 1.5³ = 3.375 shows as 337. The sixth press would reach
    // 1139 and stops at 800.
    const std::vector<int> in{150, 225, 337, 506, 759, 800};
    // The way down starts from 800, so it meets other values than the way up: 800 / 1.5 = 533.3,
    // then 355.6, shown as 355.
    const std::vector<int> out{533, 355, 237, 158, 105, 100};
    ZoomPan zoomPan;
    std::vector<int> shown;
    for (std::size_t press = 0; press < in.size(); ++press) {
        zoomPan.zoomIn();
        shown.push_back(zoomPan.zoomPercent());
    }
    EXPECT_EQ(shown, in);

    zoomPan.layout(view, bedWidth, bedDepth);
    zoomPan.setPan({300, 200});
    shown.clear();
    for (std::size_t press = 0; press < out.size(); ++press) {
        zoomPan.zoomOut();
        shown.push_back(zoomPan.zoomPercent());
    }
    EXPECT_EQ(shown, out);
    EXPECT_EQ(zoomPan.pan(), QPointF()) << "back at 100 % the bed is centred";
}

TEST(ZoomPan, TheWheelZoomsWithCtrlAndPansOnlyWhileZoomedIn)
{
    struct Case {
        QPointF delta;
        bool precise;
        double factor;
    };
    // One wheel step changes the zoom by 6 %, one precise point by 0.5 %, so 10 points give 1.05.
    for (const Case& c : std::vector<Case>{{{0, 1}, false, 1.06}, {{0, -1}, false, 0.94}, {{0, 10}, true, 1.05}}) {
        ZoomPan zoomPan;
        zoomPan.setZoom(2);
        EXPECT_TRUE(zoomPan.scroll(c.delta, c.precise, true));
        EXPECT_NEAR(zoomPan.zoom(), 2 * c.factor, 1e-12) << c.delta.y();
    }
    ZoomPan atLimit;
    atLimit.setZoom(8);
    atLimit.scroll({0, 120}, false, true);
    EXPECT_EQ(atLimit.zoom(), 8);

    ZoomPan zoomPan;
    zoomPan.layout(view, bedWidth, bedDepth);
    EXPECT_FALSE(zoomPan.scroll({3, 2}, false, false)) << "at zoom 1 the wheel goes on to the views below";
    EXPECT_EQ(zoomPan.pan(), QPointF());
    zoomPan.setZoom(2);
    // A wheel step pans by 12 points, whereas precise deltas are added as they are: (12 + 5, -24 +
    // 7) = (17, -17).
    EXPECT_TRUE(zoomPan.scroll({1, -2}, false, false));
    EXPECT_EQ(zoomPan.pan(), QPointF(12, -24));
    EXPECT_TRUE(zoomPan.scroll({5, 7}, true, false));
    EXPECT_EQ(zoomPan.pan(), QPointF(17, -17));
}

TEST(ZoomPan, ScrollBarThumbsShowThePan)
{
    ZoomPan zoomPan;
    zoomPan.setZoom(2);
    zoomPan.layout(view, bedWidth, bedDepth);
    // A thumb takes 1 / zoom of the view's side, here 1000 / 2 = 500 points, and lies in the
    // middle while the pan is 0.
    ZoomPan::Thumbs thumbs = zoomPan.thumbs();
    EXPECT_NEAR(thumbs.horizontal.left(), 250, 1e-9);
    EXPECT_NEAR(thumbs.horizontal.right(), 750, 1e-9);
    EXPECT_EQ(thumbs.horizontal.top(), 692);
    EXPECT_EQ(thumbs.vertical.left(), 992);
    EXPECT_NEAR(thumbs.vertical.height(), 350, 1e-9);

    zoomPan.setPan({300, 0});
    thumbs = zoomPan.thumbs();
    // The thumb moves against the pan: 300 of the limit of 1000 shifts it by 0.3 × 242 = 72.6
    // points to the left of 250.
    EXPECT_NEAR(thumbs.horizontal.left(), 177.4, 1e-9);

    // Dragging the thumb right by its whole track moves the pan from one limit to the other.
    const QPointF start(1000, 0);
    zoomPan.setPan(start);
    // The drag counts from the pan passed in, and the 25 points downwards have no effect on the
    // horizontal bar.
    zoomPan.dragThumb(start, {thumbs.trackX, 25}, true);
    EXPECT_NEAR(zoomPan.pan().x(), -1000, 1e-9);
    EXPECT_EQ(zoomPan.pan().y(), 0) << "the other axis keeps its pan";
    zoomPan.dragThumb(zoomPan.pan(), {0, -1e6}, false);
    EXPECT_EQ(zoomPan.pan().y(), 700) << "clamped to the limit";
}

} // namespace
} // namespace kc
