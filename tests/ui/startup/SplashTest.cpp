#include "app/ui/startup/EngraveSplash.h"
#include "tests/support/MemoryDefaults.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace kc {
namespace {

QImage logoOf(int width, int height, QColor fill = Qt::black)
{
    QImage logo(width, height, QImage::Format_RGBA8888_Premultiplied);
    logo.fill(fill);
    return logo;
}

struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

Pixel at(const QImage& image, int x, int y)
{
    const uchar* p = image.constScanLine(y) + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(EngraveArt, SizesFollowTheLogo)
{
    const auto square = EngraveArt::make(logoOf(100, 100));
    ASSERT_TRUE(square);
    EXPECT_EQ(square->width, 472);
    EXPECT_EQ(square->height, 472);
    const auto wide = EngraveArt::make(logoOf(200, 100));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->height, 262);
    for (const QImage* image : {&wide->wood, &wide->burned, &wide->hot}) {
        EXPECT_EQ(image->size(), QSize(472, 262));
        EXPECT_EQ(image->format(), QImage::Format_RGBA8888_Premultiplied);
        EXPECT_EQ(image->bytesPerLine(), 1888);
    }
    EXPECT_FALSE(EngraveArt::make(QImage()));
}

TEST(EngraveArt, BurnDepthFollowsTheLogoPixels)
{
    // The margin is bare wood; a covered white pixel scorches at 0.08; black burns fully.
    const auto white = EngraveArt::make(logoOf(420, 420, Qt::white));
    const auto black = EngraveArt::make(logoOf(420, 420, Qt::black));
    ASSERT_TRUE(white && black);
    EXPECT_EQ(at(white->burned, 10, 10), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(white->hot, 10, 10), (Pixel{0, 0, 0, 0}));
    EXPECT_EQ(at(white->burned, 200, 200), (Pixel{4, 2, 0, 20})); // 50·0.08, 28·0.08, 12·0.08, 255·0.08
    // The hot glow at q = 0.08: g = 0.112.
    EXPECT_EQ(at(white->hot, 200, 200), (Pixel{28, 25, 4, 28}));
    EXPECT_EQ(at(black->burned, 200, 200), (Pixel{50, 28, 12, 255}));
    EXPECT_EQ(at(black->hot, 200, 200), (Pixel{255, 150, 40, 255}));
    // Wood is opaque everywhere, its tone near the plain colour.
    const Pixel wood = at(black->wood, 100, 100);
    EXPECT_EQ(wood.a, 255);
    EXPECT_NEAR(wood.r, 228, 40);
    EXPECT_GE(wood.r, wood.g);
    EXPECT_GE(wood.g, wood.b);
}

TEST(EngraveSplash, PlateBandAndDot)
{
    constexpr int h = 472;
    EXPECT_DOUBLE_EQ(EngraveSplash::geometry({400, 800}, h, 0, 2).plate.width(), 312);
    EXPECT_DOUBLE_EQ(EngraveSplash::geometry({436, 800}, h, 0, 2).plate.width(), 340);
    EXPECT_DOUBLE_EQ(EngraveSplash::geometry({1440, 900}, h, 0, 2).plate.width(), 340);
    const auto slow = EngraveSplash::geometry({1440, 900}, h, 1, 2.0);
    EXPECT_DOUBLE_EQ(slow.bandHeight / slow.plate.height(), 0.175);
    const auto quick = EngraveSplash::geometry({1440, 900}, h, 0.3, 0.6);
    EXPECT_DOUBLE_EQ(quick.bandHeight / quick.plate.height(), 0.3);

    for (const double t : {-1.0, 0.0}) {
        const auto start = EngraveSplash::geometry({1440, 900}, h, t, 2);
        EXPECT_DOUBLE_EQ(start.burnLine, start.plate.top());
        ASSERT_TRUE(start.dot);
        EXPECT_DOUBLE_EQ(start.dot->x(), start.plate.left() - 12);
        EXPECT_DOUBLE_EQ(start.dot->y(), start.plate.top());
    }
    for (const double t : {2.0, 2.1, 5.0}) {
        const auto end = EngraveSplash::geometry({1440, 900}, h, t, 2);
        EXPECT_DOUBLE_EQ(end.burnLine, end.plate.bottom());
        EXPECT_FALSE(end.dot);
    }
    EXPECT_NEAR(EngraveSplash::geometry({1440, 900}, h, 2.15, 2).bandFade, 0.5, 1e-9);
    EXPECT_LE(EngraveSplash::geometry({1440, 900}, h, 2.3, 2).bandFade, 1e-9);
}

TEST(EngraveSplash, BurnUncoversTheLogoFromTheTop)
{
    const auto art = EngraveArt::make(logoOf(100, 100));
    ASSERT_TRUE(art);
    const QSize canvas(600, 600);
    const auto frame = [&](double t) {
        QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        EngraveSplash::drawFrame(painter, canvas, t, 2, *art);
        return image;
    };
    const auto g = EngraveSplash::geometry(canvas, art->height, 0, 2);
    const QPoint upper(int(g.plate.center().x()), int(g.plate.top() + g.plate.height() * 0.25));
    const QPoint lower(int(g.plate.center().x()), int(g.plate.top() + g.plate.height() * 0.75));
    // Before the burn both points are wood; at the end both are burned dark.
    const QImage before = frame(0);
    const QImage after = frame(3);
    EXPECT_GT(qGray(before.pixel(upper)), 120);
    EXPECT_LT(qGray(after.pixel(upper)), 80);
    EXPECT_LT(qGray(after.pixel(lower)), 80);
    // Halfway: the upper half is burned, the lower still wood.
    const QImage half = frame(1.0);
    EXPECT_LT(qGray(half.pixel(upper)), qGray(before.pixel(upper)));
    EXPECT_GT(qGray(half.pixel(lower)), 120);
}

TEST(EngraveSplash, LaunchDurationIsLongOnlyTheFirstTime)
{
    test::MemoryDefaults defaults;
    EXPECT_EQ(EngraveSplash::launchDuration(defaults), 2.0);
    EXPECT_TRUE(defaults.boolValue(EngraveSplash::seenKey));
    EXPECT_EQ(EngraveSplash::launchDuration(defaults), 0.6);
    EXPECT_EQ(EngraveSplash::launchDuration(defaults), 0.6);
    EXPECT_EQ(defaults.writes(EngraveSplash::seenKey), 3);
}

} // namespace
} // namespace kc
