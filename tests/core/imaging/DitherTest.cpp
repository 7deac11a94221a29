#include "LaserCore/imaging/Dither.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace kc;

namespace {

// Rows of '#' (0, burn) and '.' (255, leave).
std::vector<std::string> pattern(const GrayBitmap& bitmap)
{
    std::vector<std::string> rows;
    for (int y = 0; y < bitmap.height; ++y) {
        std::string row;
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint8_t value = bitmap.at(x, y);
            row += value == 0 ? '#' : value == 255 ? '.' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

double whiteShare(const GrayBitmap& bitmap)
{
    return double(std::count(bitmap.pixels.begin(), bitmap.pixels.end(), 255)) / double(bitmap.pixels.size());
}

const char* nameOf(DitherMethod method) { return qPrintable(DitherMethods::rawValue(method)); }

} // namespace

TEST(DitherErrorDiffusion, EachKernelOnASmallFixture)
{
    // Worked out by hand-written reference arithmetic from the kernels' tables; the fixture is one
    // on which every kernel, and the serpentine order, changes the outcome.
    const GrayBitmap fixture(6, 4, std::vector<std::uint8_t>{186, 48, 149, 163, 187, 43,
                                                             92, 158, 165, 111, 207, 81,
                                                             48, 173, 165, 123, 59, 103,
                                                             132, 51, 147, 75, 194, 130});
    struct Case {
        DitherMethod method;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {DitherMethod::stucki, {".#...#", "##.#.#", "#..###", ".#.#.."}},
        {DitherMethod::jarvis, {".#...#", "#..#.#", "#.####", "##.#.."}},
        {DitherMethod::floydSteinberg, {".#.#.#", "#.#..#", "#..##.", "##.#.#"}},
        {DitherMethod::atkinson, {".#...#", "#..#.#", "#.###.", "##.#.."}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pattern(Dither::apply(c.method, fixture, 200)), c.expected) << nameOf(c.method);
}

TEST(DitherErrorDiffusion, SingleRowsAndColumnsSpreadByTheirWeights)
{
    // Row of 100s: only the shares along the row reach. Column of 100s: only dx = 0 shares.
    struct Case {
        DitherMethod method;
        std::string row;
        std::string column;
    };
    const Case cases[] = {
        {DitherMethod::stucki, "##.", "##."},         // 100 + 800/42 < 128; 100 + 400/42 + 8×119.05/42 ≥ 128
        {DitherMethod::jarvis, "###", "###"},         // 100 + 500/48 + 7×114.58/48 = 127.13
        {DitherMethod::floydSteinberg, "#.#", "#.#"}, // 100 + 700/16 ≥ 128 (row), 100 + 500/16 (column)
        {DitherMethod::atkinson, "###", "###"},
    };
    const GrayBitmap row(3, 1, std::uint8_t{100});
    const GrayBitmap column(1, 3, std::uint8_t{100});
    for (const Case& c : cases) {
        EXPECT_EQ(pattern(Dither::apply(c.method, row, 128)).front(), c.row) << nameOf(c.method);
        std::string columnPattern;
        for (const std::string& line : pattern(Dither::apply(c.method, column, 128)))
            columnPattern += line;
        EXPECT_EQ(columnPattern, c.column) << nameOf(c.method);
    }
}

TEST(DitherErrorDiffusion, MidpointIsFixedAndOddRowsStartOnTheRight)
{
    for (DitherMethod method : {DitherMethod::stucki, DitherMethod::jarvis, DitherMethod::floydSteinberg,
                                DitherMethod::atkinson}) {
        EXPECT_EQ(Dither::apply(method, GrayBitmap(1, 1, std::uint8_t{127}), 0).pixels.front(), 0) << nameOf(method);
        EXPECT_EQ(Dither::apply(method, GrayBitmap(1, 1, std::uint8_t{128}), 255).pixels.front(), 255)
            << nameOf(method) << ": the threshold argument plays no part";
        // Row 1 starts at its right end: that 120 burns and its error lifts its left neighbour.
        const GrayBitmap twoRows(2, 2, std::vector<std::uint8_t>{255, 255, 120, 120});
        EXPECT_EQ(pattern(Dither::apply(method, twoRows, 128))[1], ".#") << nameOf(method);
    }
}

TEST(DitherErrorDiffusion, KeepsTheMeanLevel)
{
    struct Case {
        DitherMethod method;
        std::uint8_t level;
        double white;
    };
    const Case cases[] = {
        {DitherMethod::floydSteinberg, 64, 0.25}, {DitherMethod::stucki, 64, 0.25},
        {DitherMethod::jarvis, 64, 0.25},         {DitherMethod::atkinson, 64, 0.17},
        {DitherMethod::atkinson, 200, 0.85},      {DitherMethod::floydSteinberg, 200, 0.79},
    };
    for (const Case& c : cases) {
        const GrayBitmap field(64, 64, c.level);
        EXPECT_NEAR(whiteShare(Dither::apply(c.method, field, 128)), c.white, 0.02)
            << nameOf(c.method) << " on a field of " << int(c.level);
    }
}

TEST(DitherUniformFields, BlackStaysBlackAndWhiteStaysWhite)
{
    for (DitherMethod method : DitherMethods::allCases) {
        const GrayBitmap black(9, 9, std::uint8_t{0});
        const GrayBitmap white(9, 9, std::uint8_t{255});
        if (method == DitherMethod::threshold) {
            for (int threshold : {1, 128, 255}) {
                EXPECT_EQ(Dither::apply(method, black, std::uint8_t(threshold)), black) << threshold;
                EXPECT_EQ(Dither::apply(method, white, std::uint8_t(threshold)), white) << threshold;
            }
            continue;
        }
        EXPECT_EQ(Dither::apply(method, black, 128), black) << nameOf(method);
        EXPECT_EQ(Dither::apply(method, white, 128), white) << nameOf(method);
    }
    const GrayBitmap gray(3, 1, std::vector<std::uint8_t>{3, 128, 250});
    EXPECT_EQ(Dither::apply(DitherMethod::grayscale, gray, 0), gray) << "gray levels are kept as they are";
}

// A removed background is white beside a picture of any tones: the error that the picture's
// light pixels pass on never brings a white pixel below the midpoint (every share of an error is
// at most its whole, and those errors stay within ±127), and no screen threshold exceeds 254. So
// white beside light, mid and dark parts, in bays and single-pixel holes, never burns.
TEST(DitherUniformFields, WhiteBesideAnyPictureNeverBurns)
{
    constexpr int side = 64;
    std::vector<std::uint8_t> pixels(side * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // A subject of every level from 128 (the lightest that burns nothing but passes on
            // the largest error) down to 0, with bays and holes of white in and around it.
            const bool white = x >= 40 || y >= 48 || (x % 7 == 3 && y % 5 == 2) || (x > 20 && x < 26 && y > 10);
            pixels[static_cast<std::size_t>(y * side + x)] =
                white ? 255 : static_cast<std::uint8_t>(128 - (x * 5 + y * 3) % 129);
        }
    }
    const GrayBitmap picture(side, side, pixels);
    for (DitherMethod method : DitherMethods::allCases) {
        const GrayBitmap dithered = Dither::apply(method, picture, 128);
        int burnedWhite = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            burnedWhite += pixels[i] == 255 && dithered.pixels[i] != 255 ? 1 : 0;
        EXPECT_EQ(burnedWhite, 0) << nameOf(method);
    }
}

TEST(DitherThreshold, LevelsAtOrAboveTheThresholdAreWhite)
{
    const GrayBitmap levels(5, 1, std::vector<std::uint8_t>{0, 99, 100, 101, 255});
    EXPECT_EQ(pattern(Dither::apply(DitherMethod::threshold, levels, 100)).front(), "##...");
    EXPECT_EQ(pattern(Dither::apply(DitherMethod::threshold, levels, 0)).front(), ".....");
    EXPECT_EQ(pattern(Dither::apply(DitherMethod::threshold, levels, 255)).front(), "####.");
}

TEST(DitherScreens, OrderedBurnsTheCellsWhoseThresholdExceedsTheLevel)
{
    const GrayBitmap half(16, 16, std::uint8_t{128});
    const GrayBitmap result = Dither::apply(DitherMethod::ordered, half, 0);
    EXPECT_EQ(std::count(result.pixels.begin(), result.pixels.end(), 0), 4 * 32);
    // Top-left tile of the Bayer screen at 128: burned where M ≥ 32, i.e. 4M + 2 > 128.
    const std::vector<std::string> rows = pattern(result);
    EXPECT_EQ(rows[0].substr(0, 8), ".#.#.#.#");
    EXPECT_EQ(rows[1].substr(0, 8), "#.#.#.#.");
    EXPECT_EQ(rows[2].substr(0, 8), ".#.#.#.#");
    EXPECT_EQ(rows[4].substr(0, 8), ".#.#.#.#");
    EXPECT_EQ(rows[7].substr(0, 8), "#.#.#.#.");
    EXPECT_EQ(rows[8], rows[0]) << "the screen repeats every 8 rows";
    EXPECT_EQ(rows[0].substr(8), rows[0].substr(0, 8)) << "and every 8 columns";

    // Each cell's threshold is 4M + 2: level 1 burns everything, 254 only M = 63, 255 nothing.
    const GrayBitmap one(8, 8, std::uint8_t{1});
    EXPECT_EQ(Dither::apply(DitherMethod::ordered, one, 0), GrayBitmap(8, 8, std::uint8_t{0}));
    const GrayBitmap nearlyWhite(8, 8, std::uint8_t{253});
    const GrayBitmap dot = Dither::apply(DitherMethod::ordered, nearlyWhite, 0);
    EXPECT_EQ(std::count(dot.pixels.begin(), dot.pixels.end(), 0), 1);
    EXPECT_EQ(dot.at(0, 7), 0) << "M = 63 sits in row 7, column 0";
}

TEST(DitherScreens, HalftoneGrowsTwoDotsPerTile)
{
    const GrayBitmap half(8, 8, std::uint8_t{128});
    EXPECT_EQ(pattern(Dither::apply(DitherMethod::halftone, half, 0)),
              (std::vector<std::string>{"....####", "....####", "....####", "....####",
                                        "####....", "####....", "####....", "####...."}))
        << "at 128 the top-right and bottom-left quarters burn";
    // Just below white only the two dot centres (M = 63 and 62) burn.
    const GrayBitmap light(8, 8, std::uint8_t{249});
    EXPECT_EQ(pattern(Dither::apply(DitherMethod::halftone, light, 0)),
              (std::vector<std::string>{"........", "........", "......#.", "........",
                                        "........", "........", "..#.....", "........"}));
}

TEST(DitherPreview, OnePixelPerLineIntervalOfAtLeastFiveHundredths)
{
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));

    const std::optional<GrayBitmap> fine = Dither::preview(png, {}, DitherMethod::stucki, 10, 5, 0.1);
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->width, 100);
    EXPECT_EQ(fine->height, 50);
    EXPECT_EQ(*fine, GrayBitmap(100, 50, std::uint8_t{0}));

    const std::optional<GrayBitmap> raised = Dither::preview(png, {}, DitherMethod::stucki, 10, 5, 0.01);
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->width, 200) << "intervals below 0.05 mm use 0.05 mm";
    EXPECT_EQ(raised->height, 100);

    const std::optional<GrayBitmap> tiny = Dither::preview(png, {}, DitherMethod::stucki, 0.01, 0.01, 0.1);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->width, 1) << "at least one pixel each way";
    EXPECT_EQ(tiny->height, 1);

    EXPECT_FALSE(Dither::preview(QByteArray("nope"), {}, DitherMethod::stucki, 10, 5, 0.1));
}
