#include "LaserCore/imaging/ImageCrop.h"

#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace kc {
namespace {

struct ClampCase {
    const char* name;
    Rect rectangle;
    Rect expected;
};

TEST(ImageCropTest, ClampStandardisesAndFallsBackToTheWholePicture)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ClampCase cases[] = {
        {"negative size is standardised", Rect(0.5, 0.5, -0.2, -0.3), Rect(0.3, 0.2, 0.2, 0.3)},
        {"inside stays", Rect(0.1, 0.2, 0.3, 0.4), Rect(0.1, 0.2, 0.3, 0.4)},
        {"overhang is cut", Rect(-0.5, 0.5, 1, 1), Rect(0, 0.5, 0.5, 0.5)},
        {"no overlap", Rect(1.2, 0, 0.5, 1), Rect(0, 0, 1, 1)},
        {"too narrow", Rect(0, 0, 0.0005, 1), Rect(0, 0, 1, 1)},
        {"too low", Rect(0, 0.5, 1, 0.0009), Rect(0, 0, 1, 1)},
        {"not a number", Rect(nan, 0, 0.5, 0.5), Rect(0, 0, 1, 1)},
    };
    for (const ClampCase& c : cases) {
        const Rect r = ImageCrop::clamped(c.rectangle);
        EXPECT_NEAR(r.x, c.expected.x, 1e-12) << c.name;
        EXPECT_NEAR(r.y, c.expected.y, 1e-12) << c.name;
        EXPECT_NEAR(r.width, c.expected.width, 1e-12) << c.name;
        EXPECT_NEAR(r.height, c.expected.height, 1e-12) << c.name;
    }
}

TEST(ImageCropTest, PixelRectangleCountsRowsFromTheTop)
{
    const struct {
        const char* name;
        Rect rectangle;
        QSize size;
        QRect expected;
    } cases[] = {
        {"top half, middle columns", Rect(0.25, 0.5, 0.5, 0.5), QSize(1000, 800), QRect(250, 0, 500, 400)},
        {"bottom-left quarter", Rect(0, 0, 0.5, 0.5), QSize(1000, 800), QRect(0, 400, 500, 400)},
        {"whole picture", Rect(0, 0, 1, 1), QSize(7, 3), QRect(0, 0, 7, 3)},
        {"halves round away from zero, cut at the edge", Rect(0.5, 0, 0.5, 1), QSize(5, 1), QRect(3, 0, 2, 1)},
        {"halves round away from zero", Rect(0.3, 0, 0.5, 1), QSize(5, 1), QRect(2, 0, 3, 1)},
        {"no pixels", Rect(0, 0, 1, 1), QSize(0, 0), QRect()},
        {"never below one pixel", Rect(0.4, 0.4, 0.002, 0.002), QSize(10, 10), QRect(4, 6, 1, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageCrop::pixelRect(c.rectangle, c.size), c.expected) << c.name;
}

TEST(ImageCropTest, OpaquePictureIsCutAndStoredAsJPEG)
{
    // Top half red, bottom half blue: the kept top half must be red.
    const QImage picture = test::painted(1000, 800, Qt::blue, [](QPainter& p) { p.fillRect(0, 0, 1000, 400, Qt::red); });
    const std::optional<QByteArray> cropped = ImageCrop::crop(test::jpeg(picture), Rect(0.25, 0.5, 0.5, 0.5));
    ASSERT_TRUE(cropped.has_value());
    EXPECT_EQ(test::formatOf(*cropped), "jpeg");
    const QImage result = test::decoded(*cropped);
    EXPECT_EQ(result.size(), QSize(500, 400));
    const QColor centre = result.pixelColor(250, 200);
    EXPECT_GT(centre.red(), 200) << "the top half of the picture should be kept";
    EXPECT_LT(centre.blue(), 60);
}

TEST(ImageCropTest, PictureWithTransparencyIsStoredAsPNG)
{
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter(&picture).fillRect(20, 0, 20, 20, Qt::black);
    const std::optional<QByteArray> cropped = ImageCrop::crop(test::png(picture), Rect(0.25, 0, 0.5, 1));
    ASSERT_TRUE(cropped.has_value());
    EXPECT_EQ(test::formatOf(*cropped), "png");
    const QImage result = test::decoded(*cropped);
    ASSERT_EQ(result.size(), QSize(20, 20));
    EXPECT_EQ(result.pixelColor(2, 10).alpha(), 0) << "transparency must survive the crop";
    EXPECT_EQ(result.pixelColor(17, 10).alpha(), 255);
}

TEST(ImageCropTest, OrientedPictureIsCutUpright)
{
    // Stored 60 × 40 with its left third red, tagged to be shown turned a quarter clockwise: upright
    // it is 40 × 60 with the red third at the top.
    const QImage stored = test::painted(60, 40, Qt::white, [](QPainter& p) { p.fillRect(0, 0, 20, 40, Qt::red); });
    const QByteArray data = test::jpegWithOrientation(stored, 6);

    const std::optional<QByteArray> cropped = ImageCrop::crop(data, Rect(0, 2.0 / 3, 1, 1.0 / 3));
    ASSERT_TRUE(cropped.has_value());
    QBuffer result;
    result.setData(*cropped);
    result.open(QIODevice::ReadOnly);
    QImageReader reader(&result);
    EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone) << "the cut picture is stored upright";
    const QImage image = reader.read();
    EXPECT_EQ(image.size(), QSize(40, 20));
    EXPECT_GT(image.pixelColor(20, 10).red(), 200);
    EXPECT_LT(image.pixelColor(20, 10).green(), 60) << "the top third of the upright picture is the red one";
}

TEST(ImageCropTest, DataThatIsNotAPictureGivesNothing)
{
    EXPECT_FALSE(ImageCrop::crop(test::notAPicture, Rect(0, 0, 1, 1)).has_value());
    EXPECT_FALSE(ImageCrop::crop(QByteArray(), Rect(0, 0, 1, 1)).has_value());
}

TEST(ImageCropTest, CroppedItemKeepsTheKeptPartInPlace)
{
    const struct {
        const char* name;
        double rotation;
        bool flipX;
        Rect expectedFrame;
    } cases[] = {
        {"unrotated", 0, false, Rect(30, 10, 20, 20)},
        {"turned half round: the right half lies on the left", 180, false, Rect(10, 10, 20, 20)},
        {"mirrored: the right half lies on the left", 0, true, Rect(10, 10, 20, 20)},
    };
    for (const auto& c : cases) {
        JobItem item;
        item.content = ImageContent{};
        item.x = 10;
        item.y = 10;
        item.width = 40;
        item.height = 20;
        item.rotation = c.rotation;
        item.flipX = c.flipX;
        const JobItem result = cropped(item, Rect(0.5, 0, 0.5, 1));
        EXPECT_NEAR(result.x, c.expectedFrame.x, 1e-9) << c.name;
        EXPECT_NEAR(result.y, c.expectedFrame.y, 1e-9) << c.name;
        EXPECT_DOUBLE_EQ(result.width, c.expectedFrame.width) << c.name;
        EXPECT_DOUBLE_EQ(result.height, c.expectedFrame.height) << c.name;
        EXPECT_EQ(result.rotation, c.rotation) << c.name;
        EXPECT_EQ(result.flipX, c.flipX) << c.name;
        EXPECT_FALSE(result.clip.has_value()) << c.name;
    }
}

TEST(ImageCropTest, CroppedItemMovesItsClipWithThePicture)
{
    JobItem item;
    item.width = 40;
    item.height = 20;
    item.clip = std::vector<Polyline>{Polyline{{{0.5, 0.5}, {0.75, 0.5}, {1, 1}}, true}, Polyline{}};
    const JobItem result = cropped(item, Rect(0.5, 0, 0.5, 1));
    ASSERT_TRUE(result.clip.has_value());
    ASSERT_EQ(result.clip->size(), 2u);
    EXPECT_EQ((*result.clip)[0], (Polyline{{{0, 0.5}, {0.5, 0.5}, {1, 1}}, true}));
    EXPECT_TRUE((*result.clip)[1].points.empty()) << "an empty clip outline stays empty";
    EXPECT_EQ(result.id, item.id);
}

} // namespace
} // namespace kc
