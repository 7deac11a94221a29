#include "DocumentSamples.h"

#include "LaserCore/document/Document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kc;
using kc::test::sampleId;

namespace {

JobItem itemAt(double x, double y, double width, double height, double rotation = 0, bool flipX = false,
               bool flipY = false)
{
    JobItem item;
    item.id = sampleId(1);
    item.x = x;
    item.y = y;
    item.width = width;
    item.height = height;
    item.rotation = rotation;
    item.flipX = flipX;
    item.flipY = flipY;
    return item;
}

void expectNear(const Rect& actual, const Rect& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-9) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-9) << what;
}

Layer layer(int n, bool enabled = true)
{
    Layer result;
    result.id = sampleId(n);
    result.enabled = enabled;
    return result;
}

JobItem on(const QUuid& layerID, JobItem item, bool hidden = false)
{
    item.layerID = layerID;
    item.hidden = hidden;
    return item;
}

} // namespace

TEST(JobItemPlacement, IsTransformedTakesRotationModulo360)
{
    struct Case {
        double rotation;
        bool flipX, flipY;
        bool transformed;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0, false, false, false},    {360, false, false, false}, {-360, false, false, false},
        {720, false, false, false},  {-720, false, false, false}, {-0.0, false, false, false},
        {90, false, false, true},    {-359.5, false, false, true}, {360.5, false, false, true},
        {nan, false, false, true},   {inf, false, false, true},   {0, true, false, true},
        {0, false, true, true},      {360, true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(itemAt(0, 0, 1, 1, c.rotation, c.flipX, c.flipY).isTransformed(), c.transformed)
            << "rotation " << c.rotation << " flips " << c.flipX << c.flipY;
}

TEST(JobItemPlacement, Bounds)
{
    struct Case {
        const char* what;
        JobItem item;
        Rect bounds;
    };
    const Case cases[] = {
        {"plain", itemAt(3, 4, 40, 20), Rect(3, 4, 40, 20)},
        {"quarter turn leaves the bed", itemAt(0, 0, 40, 20, 90), Rect(10, -10, 20, 40)},
        {"full turns", itemAt(0, 0, 40, 20, -720), Rect(0, 0, 40, 20)},
        {"half turn", itemAt(1, 2, 40, 20, 180), Rect(1, 2, 40, 20)},
        {"flip only", itemAt(1, 2, 40, 20, 0, true), Rect(1, 2, 40, 20)},
        {"eighth turn of a square", itemAt(0, 0, 10, 10, 45),
         Rect(5 - 5 * std::sqrt(2.0), 5 - 5 * std::sqrt(2.0), 10 * std::sqrt(2.0), 10 * std::sqrt(2.0))},
        {"quarter turn with flips", itemAt(0, 0, 40, 20, -90, true, true), Rect(10, -10, 20, 40)},
    };
    for (const Case& c : cases)
        expectNear(c.item.bounds(), c.bounds, c.what);
    EXPECT_EQ(itemAt(0, 0, 40, 20, 360).bounds(), Rect(0, 0, 40, 20)) << "exactly the frame when not transformed";
}

TEST(JobItemPlacement, TransformFollowsFlipsThenRotation)
{
    const JobItem flipped = itemAt(5, 6, 40, 20, 0, true);
    EXPECT_EQ(flipped.transform({5, 6}), Point2(45, 6));
    const JobItem flippedY = itemAt(5, 6, 40, 20, 0, false, true);
    EXPECT_EQ(flippedY.transform({5, 6}), Point2(5, 26));

    const JobItem turned = itemAt(0, 0, 40, 20, 90);
    const Point2 corner = turned.transform({40, 10}); // middle of the right edge
    EXPECT_NEAR(corner.x, 20, 1e-9);
    EXPECT_NEAR(corner.y, 30, 1e-9) << "anticlockwise: the right edge turns to the top";

    // A flip before a quarter turn is not the same as after it.
    const JobItem both = itemAt(0, 0, 40, 20, 90, true);
    const Point2 mirrored = both.transform({40, 10});
    EXPECT_NEAR(mirrored.x, 20, 1e-9);
    EXPECT_NEAR(mirrored.y, -10, 1e-9);
}

TEST(JobItemPlacement, UntransformInvertsTransform)
{
    const Point2 points[] = {{0, 0}, {12.5, -3}, {100, 40}, {-7, 7}};
    for (double rotation : {0.0, 30.0, -90.0, 181.0, 1000.0}) {
        for (int flips = 0; flips < 4; ++flips) {
            const JobItem item = itemAt(3, 4, 40, 20, rotation, flips & 1, flips & 2);
            for (const Point2& p : points) {
                const Point2 back = item.untransform(item.transform(p));
                EXPECT_NEAR(back.x, p.x, 1e-9) << "rotation " << rotation << " flips " << flips;
                EXPECT_NEAR(back.y, p.y, 1e-9) << "rotation " << rotation << " flips " << flips;
            }
        }
    }
}

TEST(JobItemPlacement, ClipMasks)
{
    JobItem item = itemAt(10, 20, 40, 20, 37, true);
    EXPECT_FALSE(item.clipOnBed().has_value()) << "no clip, no mask";
    item.clip = std::vector<Polyline>{};
    EXPECT_EQ(item.clipOnBed(), std::vector<Polyline>{});

    const std::vector<Polyline> clip{Polyline{{{0.5, 0.5}, {0, 0}, {1, 0.25}}, true}, Polyline{{{0.2, 0.9}}, false}};
    item.clip = clip;
    const auto onBed = item.clipOnBed();
    ASSERT_TRUE(onBed && onBed->size() == 2);
    EXPECT_NEAR((*onBed)[0].points[0].x, 30, 1e-9) << "(0.5, 0.5) is the frame's centre whatever the rotation";
    EXPECT_NEAR((*onBed)[0].points[0].y, 30, 1e-9);
    EXPECT_TRUE((*onBed)[0].closed);
    EXPECT_FALSE((*onBed)[1].closed);

    const auto back = item.unitClip(*onBed);
    ASSERT_EQ(back.size(), clip.size());
    for (std::size_t i = 0; i < clip.size(); ++i) {
        EXPECT_EQ(back[i].closed, clip[i].closed);
        for (std::size_t j = 0; j < clip[i].points.size(); ++j) {
            EXPECT_NEAR(back[i].points[j].x, clip[i].points[j].x, 1e-9);
            EXPECT_NEAR(back[i].points[j].y, clip[i].points[j].y, 1e-9);
        }
    }
    EXPECT_TRUE(item.unitClip({}).empty());

    const JobItem flat = itemAt(10, 0, 0, 10);
    const auto unit = flat.unitClip({Polyline{{{11, 5}}, true}});
    EXPECT_DOUBLE_EQ(unit[0].points[0].x, 1e9) << "a zero width divides by 1e-9: large but finite";
    EXPECT_EQ(unit[0].points[0].y, 0.5);
}

TEST(DocumentPlacement, BurnableDropsHiddenItemsOnly)
{
    Document document;
    document.layers = {layer(1)};
    document.items = {on(sampleId(1), itemAt(0, 0, 1, 1), true), on(sampleId(1), itemAt(5, 5, 1, 1)),
                      on(sampleId(1), itemAt(9, 9, 1, 1), true)};
    document.sheetCount = 3;
    document.setGroupName(QStringLiteral("G"), sampleId(7));
    const Document burnable = document.burnable();
    ASSERT_EQ(burnable.items.size(), 1u);
    EXPECT_EQ(burnable.items[0].x, 5);
    EXPECT_EQ(burnable.layers, document.layers);
    EXPECT_EQ(burnable.sheetCount, 3);
    EXPECT_EQ(burnable.groupNames, document.groupNames);

    for (JobItem& item : document.items)
        item.hidden = true;
    EXPECT_TRUE(document.burnable().items.empty());
    EXPECT_EQ(document.burnable().layers, document.layers);
}

TEST(DocumentPlacement, LayerLookupTakesTheFirstMatch)
{
    Document document;
    Layer first = layer(1);
    first.name = QStringLiteral("first");
    Layer twin = layer(1);
    twin.name = QStringLiteral("twin");
    document.layers = {layer(2), first, twin};
    EXPECT_EQ(document.layer(sampleId(1))->name, QStringLiteral("first"));
    EXPECT_FALSE(document.layer(sampleId(3)).has_value());
}

TEST(DocumentPlacement, BurnBounds)
{
    struct Case {
        const char* what;
        std::vector<JobItem> items;
        std::optional<Rect> bounds;
    };
    const QUuid enabled = sampleId(1), disabled = sampleId(2), missing = sampleId(3);
    const Case cases[] = {
        {"no items", {}, std::nullopt},
        {"only on a disabled layer", {on(disabled, itemAt(0, 0, 5, 5))}, std::nullopt},
        {"only on a missing layer", {on(missing, itemAt(0, 0, 5, 5))}, std::nullopt},
        {"hidden items count", {on(enabled, itemAt(2, 3, 5, 5), true)}, Rect(2, 3, 5, 5)},
        {"union of the taken items",
         {on(enabled, itemAt(0, 0, 40, 20, 90)), on(disabled, itemAt(500, 500, 5, 5)), on(enabled, itemAt(50, 0, 10, 10))},
         Rect(10, -10, 50, 40)},
        // A frame stored with a negative width reaches from x + width to x.
        {"negative width", {on(enabled, itemAt(10, 0, -5, 5))}, Rect(5, 0, 5, 5)},
        {"union with a negative width", {on(enabled, itemAt(10, 0, -5, 5)), on(enabled, itemAt(0, 0, 1, 1))},
         Rect(0, 0, 10, 5)},
    };
    Document document;
    document.layers = {layer(1), layer(2, false)};
    for (const Case& c : cases) {
        document.items = c.items;
        const auto bounds = document.burnBounds();
        ASSERT_EQ(bounds.has_value(), c.bounds.has_value()) << c.what;
        if (bounds)
            expectNear(*bounds, *c.bounds, c.what);
    }
}

TEST(RectMeeting, ClosedRangesOverlapOnBothAxes)
{
    struct Case {
        const char* what;
        Rect a;
        Rect b;
        bool meets;
        bool aContainsB;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Rect box(0, 0, 10, 10);
    const Case cases[] = {
        {"overlapping", box, Rect(5, 5, 10, 10), true, false},
        {"inside", box, Rect(2, 2, 3, 3), true, true},
        {"the same", box, box, true, true},
        {"touching along an edge", box, Rect(10, 0, 5, 10), true, false},
        {"touching at a corner", box, Rect(10, 10, 5, 5), true, false},
        {"apart on x", box, Rect(10.5, 0, 5, 10), false, false},
        {"apart on y only", box, Rect(0, -6, 10, 5), false, false},
        {"a horizontal line across", box, Rect(-5, 4, 20, 0), true, false},
        {"a vertical line inside", box, Rect(3, 1, 0, 8), true, true},
        {"a point on the edge", box, Rect(0, 5, 0, 0), true, true},
        {"stored with a negative size", box, Rect(12, 12, -4, -4), true, false},
        {"null", box, Rect::nullRect(), false, false},
        {"not a number", box, Rect(nan, 0, 1, 1), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.intersects(c.b), c.meets) << c.what;
        EXPECT_EQ(c.b.intersects(c.a), c.meets) << c.what << " (swapped)";
        EXPECT_EQ(c.a.contains(c.b), c.aContainsB) << c.what;
    }
    EXPECT_FALSE(Rect::nullRect().contains(Rect::nullRect()));
}
