#include "LaserCore/imaging/Trace.h"
#include "LaserCore/imaging/PictureDecoder.h"

#include "PictureFixtures.h"
#include "tests/support/ClaimedPictures.h"

#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kc {
namespace {

constexpr double pi = std::numbers::pi;

QImage ring(QColor background)
{
    return test::painted(200, 200, background, [](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        QPainterPath path;
        path.addEllipse(QPointF(100, 100), 80, 80);
        path.addEllipse(QPointF(100, 100), 40, 40);
        p.drawPath(path); // odd-even fill: the inner disc stays open
    });
}

void expectFailure(const std::function<void()>& run, Trace::Failure::Kind kind, const char* sentence)
{
    try {
        run();
        ADD_FAILURE() << "expected the failure \"" << sentence << "\"";
    } catch (const Trace::Failure& failure) {
        EXPECT_EQ(failure.kind(), kind);
        EXPECT_STREQ(failure.what(), sentence);
    }
}

Rect boundsOf(const Polyline& outline)
{
    Rect bounds = Rect::nullRect();
    for (const Point2& point : outline.points)
        bounds = bounds.united(point);
    return bounds;
}

TEST(TraceTest, BlackSquareGivesOneAnticlockwiseOutline)
{
    const QImage square = test::painted(200, 200, Qt::white, [](QPainter& p) { p.fillRect(50, 50, 100, 100, Qt::black); });
    const std::vector<Polyline> outlines = Trace::outlines(test::png(square), 0.5);
    ASSERT_EQ(outlines.size(), 1u);
    EXPECT_TRUE(outlines[0].closed);
    EXPECT_LE(outlines[0].points.size(), 8u) << "simplification should leave a handful of points";
    EXPECT_NEAR(outlines[0].signedArea(), 0.25, 0.01) << "a square half the picture wide, anticlockwise";
}

TEST(TraceTest, PictureUnitsRunFromTheBottomLeftUpToTheAspect)
{
    // A 200 × 100 picture (aspect 0.5) with a black square in its top-left corner area.
    const QImage picture = test::painted(200, 100, Qt::white, [](QPainter& p) { p.fillRect(20, 10, 40, 30, Qt::black); });
    const std::vector<Polyline> outlines = Trace::outlines(test::png(picture), 0.5);
    ASSERT_EQ(outlines.size(), 1u);
    const Rect bounds = boundsOf(outlines[0]);
    EXPECT_NEAR(bounds.minX(), 0.1, 0.01);
    EXPECT_NEAR(bounds.maxX(), 0.3, 0.01);
    EXPECT_NEAR(bounds.minY(), 0.3, 0.01); // 60 rows from the bottom of 100, in picture widths
    EXPECT_NEAR(bounds.maxY(), 0.45, 0.01);
}

TEST(TraceTest, RingGivesAnOuterOutlineAndAClockwiseHole)
{
    const std::vector<Polyline> outlines = Trace::outlines(test::png(ring(Qt::white)), 0.5);
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_NEAR(outlines[0].signedArea(), pi * 0.4 * 0.4, 0.01) << "outer circle, anticlockwise";
    EXPECT_NEAR(outlines[1].signedArea(), -pi * 0.2 * 0.2, 0.01) << "hole, clockwise";
}

TEST(TraceTest, SilhouetteOfARingTracesTheHoleOnlyWhenAsked)
{
    const QByteArray onTransparency = test::png(ring(Qt::transparent));
    const std::vector<Polyline> outer = Trace::silhouette(onTransparency, false, false);
    ASSERT_EQ(outer.size(), 1u);
    EXPECT_NEAR(outer[0].signedArea(), pi * 0.4 * 0.4, 0.01);

    const std::vector<Polyline> withHoles = Trace::silhouette(onTransparency, true, false);
    ASSERT_EQ(withHoles.size(), 2u);
    EXPECT_GT(withHoles[0].signedArea(), 0);
    EXPECT_LT(withHoles[1].signedArea(), 0);
}

TEST(TraceTest, SilhouetteOfAnOpaquePhotoIsItsRectangleUnlessWhiteIsBackground)
{
    const QImage photo = test::painted(200, 100, Qt::white, [](QPainter& p) { p.fillRect(50, 25, 100, 50, QColor(200, 60, 40)); });
    const std::vector<Polyline> whole = Trace::silhouette(test::png(photo), false, false);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_NEAR(whole[0].signedArea(), 0.5, 0.01) << "the full picture, 1 × 0.5";

    const std::vector<Polyline> subject = Trace::silhouette(test::png(photo), false, true);
    ASSERT_EQ(subject.size(), 1u);
    EXPECT_NEAR(subject[0].signedArea(), 0.5 * 0.25, 0.01) << "only the coloured block";
}

TEST(TraceTest, LightArtworkOnTransparencyIsTracedAsDarkShapes)
{
    const QImage logo = test::painted(200, 200, Qt::transparent, [](QPainter& p) { p.fillRect(50, 50, 100, 100, Qt::white); });
    const std::vector<Polyline> outlines = Trace::outlines(test::png(logo), 0.5);
    ASSERT_EQ(outlines.size(), 1u) << "a white logo on transparency is not an empty picture";
    EXPECT_NEAR(outlines[0].signedArea(), 0.25, 0.01);
}

TEST(TraceTest, FailuresCarryTheirSentences)
{
    using Kind = Trace::Failure::Kind;
    const QByteArray white = test::png(test::painted(100, 80, Qt::white));
    expectFailure([&] { Trace::outlines(white, 0.5); }, Kind::nothingFound, "Couldn't find any shapes to trace in this image.");
    expectFailure([] { Trace::outlines(test::notAPicture, 0.5); }, Kind::unreadable, "Couldn't read the image.");
    expectFailure([] { Trace::silhouette(test::notAPicture, false, false); }, Kind::unreadable, "Couldn't read the image.");
    expectFailure([] { Trace::silhouette(test::png(test::painted(50, 50, Qt::transparent)), true, false); },
                  Kind::nothingFound, "Couldn't find any shapes to trace in this image.");
}

TEST(TraceTest, DetailSetsTheSmallestShapeKept)
{
    const struct {
        double detail;
        double expected;
    } cases[] = {{0.5, 0.00022}, {1, 0.00002}, {2, 0.00002}, {0, 0.00042}, {-1, 0.00042}, {std::nan(""), 0.00042}};
    for (const auto& c : cases)
        EXPECT_NEAR(Trace::minimumArea(c.detail), c.expected, 1e-12) << "detail " << c.detail;

    // A 3 × 3 dot in a 200-pixel picture covers about 0.0002: kept at detail 1 only.
    const QImage dots = test::painted(200, 200, Qt::white, [](QPainter& p) {
        p.fillRect(20, 20, 3, 3, Qt::black);
        p.fillRect(100, 100, 60, 60, Qt::black);
    });
    EXPECT_EQ(Trace::outlines(test::png(dots), 1).size(), 2u);
    EXPECT_EQ(Trace::outlines(test::png(dots), 0).size(), 1u);
}

TEST(TraceTest, SimplificationKeepsOnlyPointsBeyondTheTolerance)
{
    const std::vector<Point2> straight{{0, 0}, {1, 0.0001}, {2, -0.0001}, {3, 0}};
    EXPECT_EQ(Trace::simplified(straight, 0.0008), (std::vector<Point2>{{0, 0}, {3, 0}}));
    const std::vector<Point2> corner{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}};
    EXPECT_EQ(Trace::simplified(corner, 0.0008), (std::vector<Point2>{{0, 0}, {2, 0}, {2, 2}}));
    // First and last point coincide: distances are measured to that point.
    const std::vector<Point2> loop{{0, 0}, {1, 0}, {1, 1}, {0, 0}};
    EXPECT_EQ(Trace::simplified(loop, 0.0008), loop);
}

TEST(TraceTest, AspectIsOfTheUprightPicture)
{
    const QImage stored = test::painted(400, 300, Qt::gray);
    EXPECT_NEAR(*Trace::aspect(test::jpegWithOrientation(stored, 6)), 400.0 / 300.0, 1e-9);
    EXPECT_NEAR(*Trace::aspect(test::png(stored)), 0.75, 1e-9);
    EXPECT_FALSE(Trace::aspect(test::notAPicture).has_value());
}

// A phone's 200-megapixel JPEG, more than a picture may hold decoded, is traced from its scaled
// pixels; a PNG of that size stays unreadable.
TEST(TraceTest, PhotosLargerThanThePictureBudget)
{
    const QByteArray phone = test::flatJpeg({QSize(16320, 12240), 6});
    EXPECT_NEAR(*Trace::aspect(phone), 16320.0 / 12240.0, 1e-3);
    EXPECT_EQ(Trace::silhouette(phone, false, false).size(), 1u) << "an opaque photo's rectangle";
    expectFailure([] { Trace::silhouette(test::pngClaiming(16320, 12240), false, false); },
                  Trace::Failure::Kind::unreadable, "Couldn't read the image.");
}

TEST(TraceTest, AspectIsThatOfThePictureTheSilhouetteIsTracedFrom)
{
    // 2501 × 1000 is decoded at 1200 × 480: a shade off the stored proportions.
    const QByteArray wide = test::png(test::painted(2501, 1000, Qt::gray));
    const std::optional<QImage> decoded = PictureDecoder::decodeUpright(wide, Trace::silhouetteDecodeSize);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*Trace::aspect(wide), double(decoded->height()) / decoded->width());
}

TEST(TraceTest, OnBedFillsTheItemsFrame)
{
    JobItem item;
    item.x = 10;
    item.y = 20;
    item.width = 30;
    item.height = 40;
    const std::vector<Polyline> outline{Polyline{{{1, 0.75}, {0.5, 0.5}}, true}};
    const struct {
        const char* name;
        double aspect;
        double rotation;
        std::vector<Point2> expected;
    } cases[] = {
        {"aspect scales y to the frame", 0.75, 0, {{40, 60}, {25, 20 + 40 * 0.5 / 0.75}}},
        {"aspect 0 uses y as it is", 0, 0, {{40, 50}, {25, 40}}},
        {"rotation about the frame's centre", 0.75, 180, {{10, 20}, {25, 60 - 40 * 0.5 / 0.75}}},
    };
    for (const auto& c : cases) {
        item.rotation = c.rotation;
        const std::vector<Polyline> placed = Trace::onBed(outline, c.aspect, item);
        ASSERT_EQ(placed.size(), 1u) << c.name;
        EXPECT_TRUE(placed[0].closed) << c.name;
        ASSERT_EQ(placed[0].points.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(placed[0].points[i].x, c.expected[i].x, 1e-9) << c.name << ", point " << i;
            EXPECT_NEAR(placed[0].points[i].y, c.expected[i].y, 1e-9) << c.name << ", point " << i;
        }
    }
}

} // namespace
} // namespace kc
