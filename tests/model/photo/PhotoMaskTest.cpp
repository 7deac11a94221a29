#include "LaserCore/document/Shapes.h"
#include "app/model/photo/PhotoAdjustments.h"
#include "app/model/photo/PhotoMask.h"
#include "tests/model/photo/PhotoFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kc {
namespace {

using test::PhotoFixture;
using test::photoItem;
using test::photoPNG;

const QByteArray picture = photoPNG(40, 20);

struct PhotoMaskTest : PhotoFixture, ::testing::Test {
    JobItem photo = photoItem(picture, 10, 20, 40, 20);
    JobItem circle = circleAt(20, 25, 10);
    JobItem line = openLine();

    JobItem circleAt(double x, double y, double size) const
    {
        JobItem made = item(x, y, size, size, std::nullopt, QStringLiteral("Circle"));
        made.content = ShapeContent{Shapes::ellipse(1, 1, 32)};
        return made;
    }

    JobItem openLine() const
    {
        JobItem made = item(0, 0, 30, 10, std::nullopt, QStringLiteral("Line"));
        Polyline stroke;
        stroke.points = {{0, 0}, {0.5, 1}, {1, 0}};
        made.content = ShapeContent{{stroke}};
        return made;
    }

    void selectAll(const std::vector<JobItem>& items)
    {
        design(items);
        ItemIDs ids;
        for (const JobItem& each : items)
            ids.insert(each.id);
        Selection(app).selectItems(ids, items.front().id);
    }

    const JobItem& find(const QUuid& id) const
    {
        for (const JobItem& each : app.document().items)
            if (each.id == id)
                return each;
        throw std::runtime_error("missing");
    }

    // Every clip point within the picture's unit square.
    static bool insideUnitSquare(const std::vector<Polyline>& outlines)
    {
        for (const Polyline& outline : outlines)
            for (const Point2& point : outline.points)
                if (point.x < -1e-9 || point.x > 1 + 1e-9 || point.y < -1e-9 || point.y > 1 + 1e-9)
                    return false;
        return true;
    }
};

TEST_F(PhotoMaskTest, WhichSelectionsCanBeMasked)
{
    JobItem second = photoItem(picture, 60, 20, 40, 20, QStringLiteral("Cat"));
    struct Case {
        const char* name;
        std::vector<JobItem> items;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"picture and circle", {photo, circle}, true},
        {"circle and picture", {circle, photo}, true},
        {"picture alone", {photo}, false},
        {"two pictures and a circle", {photo, second, circle}, false},
        {"shapes only", {circle, line}, false},
    };
    for (const Case& c : cases) {
        selectAll(c.items);
        EXPECT_EQ(PhotoMask::maskPictureAndShapes(app).has_value(), c.offered) << c.name;
        EXPECT_EQ(PhotoMask::offersMask(app), c.offered) << c.name << ", as the photo bar asks";
    }
}

TEST_F(PhotoMaskTest, TheCircleBecomesTheClipAndStaysInTheDesign)
{
    selectAll({photo, circle, line});
    PhotoMask(app).maskPictureToShape();
    const JobItem& masked = find(photo.id);
    ASSERT_TRUE(masked.clip);
    ASSERT_EQ(masked.clip->size(), 1u) << "the open line gives no outline";
    EXPECT_TRUE(masked.clip->front().closed);
    EXPECT_TRUE(insideUnitSquare(*masked.clip));
    EXPECT_EQ(app.document().items.size(), 3u);
    EXPECT_EQ(find(circle.id), circle);
    EXPECT_EQ(Selection::selectedIDs(app), ItemIDs{photo.id});
    EXPECT_EQ(app.selection(), photo.id);

    // Masking again replaces the clip.
    JobItem small = circleAt(12, 22, 4);
    design({find(photo.id), small});
    Selection(app).selectItems({photo.id, small.id}, photo.id);
    PhotoMask(app).maskPictureToShape();
    ASSERT_EQ(find(photo.id).clip->size(), 1u);
    double largestX = 0;
    for (const Point2& point : find(photo.id).clip->front().points)
        largestX = std::max(largestX, point.x);
    EXPECT_NEAR(largestX, 6.0 / 40.0, 0.01);
}

TEST_F(PhotoMaskTest, AnOpenLineAloneIsRefusedAndTheOldClipKept)
{
    Polyline old;
    old.points = {{0, 0}, {1, 0}, {1, 1}};
    old.closed = true;
    photo.clip = std::vector<Polyline>{old};
    selectAll({photo, line});
    PhotoMask(app).maskPictureToShape();
    EXPECT_EQ(app.lastError(), "Mask needs a closed shape, like a circle, a heart or text.");
    EXPECT_EQ(find(photo.id).clip, photo.clip);
    EXPECT_EQ(Selection::selectedIDs(app).size(), 2);
}

TEST_F(PhotoMaskTest, ATurnedPictureKeepsItsClipInItsOwnUnturnedSpace)
{
    photo.rotation = 30;
    const JobItem centred = circleAt(25, 25, 10); // about the picture's centre (30, 30)
    selectAll({photo, centred});
    PhotoMask(app).maskPictureToShape();
    const JobItem& masked = find(photo.id);
    ASSERT_TRUE(masked.clip);
    EXPECT_TRUE(insideUnitSquare(*masked.clip));
    // Back on the bed the clip is the circle again.
    const std::optional<std::vector<Polyline>> onBed = masked.clipOnBed();
    ASSERT_TRUE(onBed);
    for (const Point2& point : onBed->front().points)
        EXPECT_NEAR(std::hypot(point.x - 30, point.y - 30), 5, 0.05);
}

TEST_F(PhotoMaskTest, RemoveMaskNeedsThePictureAloneAndUndoesInOneStep)
{
    Polyline old;
    old.points = {{0, 0}, {1, 0}, {1, 1}};
    old.closed = true;
    photo.clip = std::vector<Polyline>{old};
    selectAll({photo, circle});
    PhotoMask(app).removeMask();
    EXPECT_TRUE(find(photo.id).clip);

    Selection(app).selectItems({photo.id}, photo.id);
    PhotoMask(app).removeMask();
    EXPECT_FALSE(find(photo.id).clip);
    app.undo();
    EXPECT_EQ(find(photo.id).clip, photo.clip);
}

struct PhotoAdjustmentsTest : PhotoFixture, ::testing::Test {
    Layer thresholdLayer = [] {
        Layer layer = test::makeLayer(QStringLiteral("Dots"), LayerMode::image);
        layer.dither = DitherMethod::threshold;
        layer.threshold = 128;
        return layer;
    }();
    JobItem photo = [this] {
        JobItem made = photoItem(picture, 10, 20, 40, 20);
        made.layerID = thresholdLayer.id;
        return made;
    }();

    ImageAdjustments shown() const { return *PhotoAdjustments::selectedAdjustments(app); }
};

TEST_F(PhotoAdjustmentsTest, ResetKeepsTheInversion)
{
    std::get<ImageContent>(photo.content).adjustments.invert = true;
    selectOnly(photo, std::vector<Layer>{thresholdLayer});
    PhotoAdjustments(app).setSelectedAdjustment(1.5, [](ImageAdjustments& a, double v) { a.gamma = v; });
    PhotoAdjustments(app).setSelectedAdjustment(-0.25, [](ImageAdjustments& a, double v) { a.brightness = v; });
    EXPECT_EQ(shown().gamma, 1.5);
    EXPECT_EQ(shown().brightness, -0.25);
    PhotoAdjustments(app).resetSelectedAdjustments();
    ImageAdjustments neutral;
    neutral.invert = true;
    EXPECT_EQ(shown(), neutral);
}

TEST_F(PhotoAdjustmentsTest, TheThresholdBelongsToTheLayerAndIsTruncated)
{
    JobItem second = photoItem(picture, 60, 20, 40, 20, QStringLiteral("Cat"));
    second.layerID = thresholdLayer.id;
    design({photo, second}, std::vector<Layer>{thresholdLayer});
    app.setSelection(photo.id);
    const struct {
        double value;
        int stored;
    } cases[] = {{200.7, 200}, {10.2, 10}, {245.0, 245}};
    for (const auto& c : cases) {
        PhotoAdjustments(app).setLayerThreshold(c.value, thresholdLayer.id);
        EXPECT_EQ(app.document().layer(thresholdLayer.id)->threshold, c.stored) << c.value;
    }
    const Document before = app.document();
    PhotoAdjustments(app).setLayerThreshold(100, QUuid::createUuid());
    EXPECT_EQ(app.document(), before);
}

TEST_F(PhotoAdjustmentsTest, TheStyleIsTheLayersAndNothingWithoutAPicture)
{
    selectOnly(photo, std::vector<Layer>{thresholdLayer});
    EXPECT_EQ(PhotoAdjustments::selectedPictureDither(app), DitherMethod::threshold);
    PhotoAdjustments(app).setSelectedPictureDither(DitherMethod::stucki);
    EXPECT_EQ(app.document().layer(thresholdLayer.id)->dither, DitherMethod::stucki);

    app.setSelection(std::nullopt);
    EXPECT_EQ(PhotoAdjustments::selectedPictureDither(app), std::nullopt);
    EXPECT_EQ(PhotoAdjustments::selectedAdjustments(app), std::nullopt);
    const Document before = app.document();
    PhotoAdjustments(app).resetSelectedAdjustments();
    PhotoAdjustments(app).setSelectedPictureDither(DitherMethod::threshold);
    EXPECT_EQ(app.document(), before);
}

} // namespace
} // namespace kc
