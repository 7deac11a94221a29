#include "LaserCore/imaging/LaserReady.h"

#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kc {
namespace {

// A colourful photo-like fixture: a diagonal colour ramp with a darker disc.
QImage colourfulPicture()
{
    QImage image(120, 80, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(60 + x, 40 + y * 2, 200 - x));
    QPainter painter(&image);
    painter.setBrush(QColor(90, 30, 20));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(60, 40), 20, 20);
    return image;
}

// Levels of a one-row premultiplied picture, opaque unless an alpha is given.
QImage row(const std::vector<int>& levels, const std::vector<int>& alphas = {})
{
    QImage image(static_cast<int>(levels.size()), 1, QImage::Format_RGBA8888_Premultiplied);
    uchar* pixel = image.scanLine(0);
    for (std::size_t i = 0; i < levels.size(); ++i, pixel += 4) {
        const int alpha = i < alphas.size() ? alphas[i] : 255;
        pixel[0] = pixel[1] = pixel[2] = static_cast<uchar>(levels[i]);
        pixel[3] = static_cast<uchar>(alpha);
    }
    return image;
}

int red(const QImage& image, int x) { return image.constScanLine(0)[4 * x]; }

TEST(LaserReadyTest, EnhancedPictureIsGrayAtFullSize)
{
    const std::optional<QByteArray> enhanced = LaserReady::enhance(test::png(colourfulPicture()));
    ASSERT_TRUE(enhanced.has_value());
    EXPECT_EQ(test::formatOf(*enhanced), "png");
    const QImage result = test::decoded(*enhanced);
    ASSERT_EQ(result.size(), QSize(120, 80));
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = result.pixel(x, y);
            ASSERT_TRUE(qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel))
                << "pixel (" << x << ", " << y << ") is not gray";
        }
}

TEST(LaserReadyTest, EnhancedPictureSpansTheFullTonalRange)
{
    const std::optional<QByteArray> enhanced = LaserReady::enhance(test::jpeg(colourfulPicture()));
    ASSERT_TRUE(enhanced.has_value());
    const QImage result = test::decoded(*enhanced).convertToFormat(QImage::Format_ARGB32);
    int black = 0, white = 0;
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            black += qRed(result.pixel(x, y)) == 0;
            white += qRed(result.pixel(x, y)) == 255;
        }
    const int onePercent = result.width() * result.height() / 100;
    EXPECT_GE(black, onePercent) << "the darkest per cent should be stretched to black";
    EXPECT_GE(white, onePercent) << "the lightest per cent should be stretched to white";
}

TEST(LaserReadyTest, LevelsStretchMapsTheOneAndNinetyNinePercentLevels)
{
    // 101 opaque levels 100 … 200: lo is 101 (more than 1 of 101 pixels at or below it) and hi is
    // 199; a transparent pixel counts for nothing and stays as it is; a faint one (alpha 5) is not
    // counted but still stretched.
    std::vector<int> levels, alphas;
    for (int level = 100; level <= 200; ++level) {
        levels.push_back(level);
        alphas.push_back(255);
    }
    levels.push_back(0);
    alphas.push_back(0);
    levels.push_back(3);
    alphas.push_back(5);
    const QImage result = LaserReady::stretchedLevels(row(levels, alphas));

    const double scale = 255.0 / (199 - 101);
    const struct {
        int index;
        int expected;
    } cases[] = {
        {0, 0},                               // 100, below lo
        {1, 0},                               // 101 = lo
        {50, static_cast<int>(std::round(scale * (150 - 101)))},
        {99, 255},                            // 199 = hi
        {100, 255},                           // 200, above hi
        {101, 0},                             // transparent, untouched
        {102, static_cast<int>(std::round(std::clamp(scale * (3 * 255.0 / 5 - 101), 0.0, 255.0) * 5 / 255))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(red(result, c.index), c.expected) << "pixel " << c.index;
        const uchar* pixel = result.constScanLine(0) + 4 * c.index;
        EXPECT_TRUE(pixel[0] == pixel[1] && pixel[1] == pixel[2]) << "pixel " << c.index << " is not gray";
    }
    EXPECT_EQ(result.constScanLine(0)[4 * 101 + 3], 0) << "alpha is never changed";
}

TEST(LaserReadyTest, LevelsStretchLeavesANarrowSpanAlone)
{
    const QImage narrow = row({120, 121, 122, 123, 124, 125, 126, 127});
    EXPECT_EQ(LaserReady::stretchedLevels(narrow), narrow);
    const QImage transparent = row({10, 200}, {0, 0});
    EXPECT_EQ(LaserReady::stretchedLevels(transparent), transparent);
}

TEST(LaserReadyTest, UniformGrayPhotoStaysUniform)
{
    const std::optional<QByteArray> enhanced = LaserReady::enhance(test::png(test::painted(40, 30, QColor(128, 128, 128))));
    ASSERT_TRUE(enhanced.has_value());
    const QImage result = test::decoded(*enhanced);
    const QRgb first = result.pixel(0, 0);
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            ASSERT_EQ(result.pixel(x, y), first) << "pixel (" << x << ", " << y << ") differs";
}

TEST(LaserReadyTest, TransparencyIsKept)
{
    QImage picture = colourfulPicture();
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, 30, 80, Qt::transparent);
    painter.end();
    const std::optional<QByteArray> enhanced = LaserReady::enhance(test::png(picture));
    ASSERT_TRUE(enhanced.has_value());
    const QImage result = test::decoded(*enhanced);
    EXPECT_EQ(qAlpha(result.pixel(10, 40)), 0);
    EXPECT_EQ(qAlpha(result.pixel(90, 40)), 255);
}

TEST(LaserReadyTest, DataThatIsNotAPictureGivesNothing)
{
    EXPECT_FALSE(LaserReady::enhance(test::notAPicture).has_value());
    EXPECT_FALSE(LaserReady::enhance(QByteArray()).has_value());
}

} // namespace
} // namespace kc
