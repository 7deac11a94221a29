/*
 * Checks how pictures become rows of burn moves. Small pictures are drawn as text, stored as PNG,
 * placed on an image layer and put through the whole generator; pictureMoves() then cuts the
 * picture's part out of the job for comparison with lines written by hand. Other tests call the
 * steps in between directly: the resampled grid of preparedImage() and the masking by a clip. The
 * rest cover refusals, where generate() throws an error naming the picture while burnedBounds()
 * still answers with its whole frame.
 */
#include "LaserCore/gcode/GCodeEmitter.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/gcode/GenerationError.h"
#include "LaserCore/gcode/ImageRasterPass.h"

#include "GCodeFixtures.h"
#include "tests/support/ClaimedPictures.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <string>

using namespace kc;
using namespace kc::fixtures;

namespace {

// A PNG of gray levels, one string per row from the top: '#' 0, '.' 255, anything else 128.
QByteArray pictureOf(const std::vector<std::string>& rows)
{
    // The width comes from the first row, so there must be at least one row and no later row may
    // be shorter.
    const int height = static_cast<int>(rows.size());
    const int width = static_cast<int>(rows.front().size());
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const char mark = rows[y][x];
            // Each row is reached through scanLine() because QImage pads rows to a multiple of
            // four bytes; a 10-pixel row takes 12.
            image.scanLine(y)[x] = mark == '#' ? 0 : mark == '.' ? 255 : 128;
        }
    }
    // PNG keeps gray levels exactly. A lossy format could shift them and with them the expected
    // power.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Gives one pixel any level from 0 to 255, for the power tests that need more than the three
// levels of pictureOf().
QByteArray grayPixel(int level)
{
    QImage image(1, 1, QImage::Format_Grayscale8);
    image.scanLine(0)[0] = static_cast<uchar>(level);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Rows are 0.1 mm apart. Most tests size their picture at 0.1 mm per pixel as well, so one picture
// pixel becomes one burned pixel and the expected coordinates can be read off the drawing.
Layer imageLayer(DitherMethod method = DitherMethod::threshold)
{
    Layer layer = makeLayer(QStringLiteral("Photo"), LayerMode::image, 50, 3000);
    layer.lineInterval = 0.1;
    layer.dither = method;
    layer.minPowerPercent = 0;
    return layer;
}

JobItem pictureItem(const Layer& layer, const QByteArray& picture, double x, double y, double width, double height)
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("Portrait");
    // The item finds its layer by this id, so it has to be built from the layer, or a copy of it,
    // that goes into the same document.
    item.layerID = layer.id;
    item.content = ImageContent{picture, {}};
    item.x = x;
    item.y = y;
    item.width = width;
    item.height = height;
    return item;
}

// The document keeps its own copy of the layer, so a test may change its layer afterwards and
// build a second document from it.
Document documentWith(const Layer& layer, const JobItem& item)
{
    Document document;
    document.layers = {layer};
    document.items = {item};
    return document;
}

// The moves of the picture: what lies between the layer's "M4 S0" and its "M5 S0".
std::vector<std::string> pictureMoves(const GCodeGenerator& generator, const Document& document)
{
    const std::vector<std::string> all = lines(generator.generate(document).lines);
    const auto start = std::find(all.begin(), all.end(), "M4 S0");
    // The search begins at "M4 S0" because the job's opening already contains an "M5 S0".
    const auto stop = std::find(start, all.end(), "M5 S0");
    // Several tests expect no moves at all. Returning an empty list here would let them pass when
    // the layer was never started, so a text that matches no expectation is returned.
    if (start == all.end())
        return {"(no layer start)"};
    return {start + 1, stop};
}

// Positions are sums of steps such as 10 + 2 * 0.1, which binary fractions can't hold exactly, so
// exact comparison would fail on rounding.
void expectNear(const Rect& actual, const Rect& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-9) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-9) << what;
}

// Columns 2 to 4 are black in the top row and column 7 in the bottom row. The blank row between
// them shows whether empty rows are skipped and whether they disturb the change of direction.
QByteArray tenByThree()
{
    return pictureOf({"..###.....", "..........", ".......#.."});
}

} // namespace

TEST(ImageRaster, WorkedExampleByteForByte)
{
    const Layer layer = imageLayer();
    const Document document = documentWith(layer, pictureItem(layer, tenByThree(), 10, 10, 1, 0.3));
    // Columns 2 to 4 cover x = 10.2 to 10.5, and with 2.5 mm on each side the row runs from 7.7 to
    // 13. The blank row writes nothing and does not count for the direction. Column 7 covers 10.7
    // to 10.8 and is the second row to burn, so it runs from 13.3 down to 8.2.
    const GeneratedJob job = GCodeGenerator(testMachine()).generate(document);
    // Rows at y = 10.25, 10.15, 10.05; the second burning row runs right to left.
    EXPECT_EQ(lines(job.lines),
              slashed("G21 / G90 / M5 S0 / ; Layer: Photo - Image 50% @ 3000 mm/min x 1 / M4 S0 / "
                      "G0 X7.7 Y10.25 / G1 X10.2 S0 F3000 / X10.5 S500 / X13 S0 / "
                      "G0 X13.3 Y10.05 / G1 X10.8 / X10.7 S500 / X8.2 S0 / "
                      "M5 S0 / M5 S0 / G0 X0 Y0"));
    // From the left edge of column 2 at 10.2 to the right edge of column 7 at 10.8 is 0.6 mm.
    // Run-ins and run-outs are not part of the bounds, although the head passes over them.
    expectNear(job.bounds, Rect(10.2, 10, 0.6, 0.3), "bounds cover the dark pixels only");
}

TEST(ImageRaster, GrayscalePowerBetweenMinimumAndFull)
{
    struct Case {
        int level;
        std::string burn;
    };
    // maxSpindle 1000, power 60 %, minimum 10 %: smin 100, range 500.
    const Case cases[] = {{128, "X10.1 S349"}, {0, "X10.1 S600"}, {254, "X10.1 S102"}};
    // Power rises in a straight line with darkness: 100 + 500 * (255 - level) / 255. Level 128
    // gives 349.02, so S349; level 0 gives S600; level 254 gives 101.96, so S102.
    for (const Case& c : cases) {
        Layer layer = imageLayer(DitherMethod::grayscale);
        layer.powerPercent = 60;
        layer.minPowerPercent = 10;
        const Document document = documentWith(layer, pictureItem(layer, grayPixel(c.level), 10, 10, 0.1, 0.1));
        const std::vector<std::string> moves = pictureMoves(GCodeGenerator(testMachine()), document);
        // Travel, run-in at S0, burn and run-out, so the burn is the move at index 2.
        ASSERT_EQ(moves.size(), 4u) << "level " << c.level;
        EXPECT_EQ(moves[2], c.burn) << "level " << c.level;
    }
    Layer layer = imageLayer(DitherMethod::grayscale);
    const Document white = documentWith(layer, pictureItem(layer, grayPixel(255), 10, 10, 0.1, 0.1));
    EXPECT_TRUE(pictureMoves(GCodeGenerator(testMachine()), white).empty()) << "white never burns";
}

TEST(ImageRaster, RowEdgeCases)
{
    const Layer layer = imageLayer();
    const GCodeGenerator generator(testMachine());

    // The dark run reaches the last column with no white pixel after it to end it, so the end of
    // the row has to close it at 10.5.
    const Document lastPixel = documentWith(layer, pictureItem(layer, pictureOf({"....#"}), 10, 10, 0.5, 0.1));
    EXPECT_EQ(pictureMoves(generator, lastPixel), slashed("G0 X7.9 Y10.05 / G1 X10.4 S0 F3000 / X10.5 S500 / X13 S0"));

    const Document atZero = documentWith(layer, pictureItem(layer, pictureOf({"#...."}), 0, 10, 0.5, 0.1));
    EXPECT_EQ(pictureMoves(generator, atZero), slashed("G0 Y10.05 / G1 X0.1 S500 F3000 / X2.6 S0"))
        << "the run-in is clamped to the work area, so no S0 cut is left";

    // Here pictures differ from hatches, which cross a gap with G0. The cut to 10.3 sets S0, so
    // the second burn has to write S500 again.
    const Document gap = documentWith(layer, pictureItem(layer, pictureOf({"#..#"}), 10, 10, 0.4, 0.1));
    EXPECT_EQ(pictureMoves(generator, gap),
              slashed("G0 X7.5 Y10.05 / G1 X10 S0 F3000 / X10.1 S500 / X10.3 S0 / X10.4 S500 / X12.9 S0"))
        << "white gaps inside a row are cut at S0, not travelled";

    const Document blank = documentWith(layer, pictureItem(layer, pictureOf({"....", "...."}), 10, 10, 0.4, 0.2));
    EXPECT_TRUE(pictureMoves(generator, blank).empty()) << "an all-white picture writes nothing, not even a travel";
}

TEST(ImageRaster, OneWayRowsAllRunLeftToRight)
{
    Layer layer = imageLayer();
    layer.bidirectional = false;
    const Document document = documentWith(layer, pictureItem(layer, tenByThree(), 10, 10, 1, 0.3));
    // The second row starts at 10.7 - 2.5 = 8.2, so the head goes back over the picture instead of
    // starting from the right as in the two-way example.
    EXPECT_EQ(pictureMoves(GCodeGenerator(testMachine()), document),
              slashed("G0 X7.7 Y10.25 / G1 X10.2 S0 F3000 / X10.5 S500 / X13 S0 / "
                      "G0 X8.2 Y10.05 / G1 X10.7 / X10.8 S500 / X13.3 S0"));
}

TEST(ImageRaster, RowsAlongY)
{
    // The left column is black over its whole height, y = 10 to 10.3, and the right one only in
    // its bottom pixel, y = 10 to 10.1. The different lengths show which end each column starts
    // from.
    const QByteArray picture = pictureOf({"#.", "#.", "##"});
    GCodeGenerator generator(testMachine());
    generator.imageScanAlongY = true;

    Layer oneWay = imageLayer();
    oneWay.bidirectional = false;
    EXPECT_EQ(pictureMoves(generator, documentWith(oneWay, pictureItem(oneWay, picture, 10, 10, 0.2, 0.3))),
              slashed("G0 X10.05 Y12.8 / G1 Y10.3 S0 F3000 / Y10 S500 / Y7.5 S0 / "
                      "G0 X10.15 Y12.6 / G1 Y10.1 / Y10 S500 / Y7.5 S0"))
        << "without bidirectional every column runs from the top down";

    const Layer twoWay = imageLayer();
    // Only the first column differs from the one-way result: it starts below the picture at 10 -
    // 2.5 = 7.5. The second runs downwards either way, from 10.1 + 2.5 = 12.6.
    EXPECT_EQ(pictureMoves(generator, documentWith(twoWay, pictureItem(twoWay, picture, 10, 10, 0.2, 0.3))),
              slashed("G0 X10.05 Y7.5 / G1 Y10 S0 F3000 / Y10.3 S500 / Y12.8 S0 / "
                      "G0 X10.15 Y12.6 / G1 Y10.1 / Y10 S500 / Y7.5 S0"))
        << "with bidirectional the first burning column runs upwards";
}

TEST(ImageRaster, IntervalAndGridSize)
{
    const QByteArray black = pictureOf({"##", "##"});
    Layer layer = imageLayer();
    layer.lineInterval = 0.01;
    JobItem item = pictureItem(layer, black, 10, 10, 5, 10);
    // Pictures have a lower limit of 0.05 mm of their own, coarser than the 0.01 mm of hatches.
    const double interval = ImageRasterPass::pictureInterval(layer.lineInterval);
    EXPECT_EQ(interval, 0.05);
    // The grid follows the size on the bed, not the stored pixels: the 2 × 2 picture becomes 5 /
    // 0.05 = 100 columns and 10 / 0.05 = 200 rows.
    const std::optional<PreparedImage> prepared = GCodeGenerator::preparedImage(black, {}, item, interval);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->bitmap.height, 200) << "a 10 mm picture gets 200 rows at 0.05 mm, not 1000";
    EXPECT_EQ(prepared->bitmap.width, 100);
    EXPECT_EQ(prepared->rect, Rect(10, 10, 5, 10));

    // 0.02 / 0.1 and 0.01 / 0.1 both round to 0, and a grid without columns or rows could not hold
    // the picture at all.
    item.width = 0.02;
    item.height = 0.01;
    const std::optional<PreparedImage> tiny = GCodeGenerator::preparedImage(black, {}, item, 0.1);
    ASSERT_TRUE(tiny);
    EXPECT_EQ(tiny->bitmap.width, 1) << "below half a pixel still gets one column";
    EXPECT_EQ(tiny->bitmap.height, 1);
}

TEST(ImageRaster, TurnedPictureCoversItsBounds)
{
    // 3 × 1 pixels, left pixel black; turned 90° anticlockwise its left end points down.
    const QByteArray picture = pictureOf({"#.."});
    Layer layer = imageLayer();
    JobItem item = pictureItem(layer, picture, 10, 10, 0.3, 0.1);
    // The turn is about the centre (10.15, 10.05). The 0.3 × 0.1 frame becomes 0.1 wide and 0.3
    // tall, so its lower left corner moves to 10.15 - 0.05 = 10.1 and 10.05 - 0.15 = 9.9.
    item.rotation = 90;
    const std::optional<PreparedImage> prepared = GCodeGenerator::preparedImage(picture, {}, item, 0.1);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->bitmap.width, 1);
    EXPECT_EQ(prepared->bitmap.height, 3) << "width and height swap with the quarter turn";
    EXPECT_NEAR(prepared->rect.x, 10.1, 1e-9);
    EXPECT_NEAR(prepared->rect.y, 9.9, 1e-9);
    // Pixels are stored from the top row down, so the black one comes last when it points
    // downwards.
    EXPECT_EQ(prepared->bitmap.pixels, (std::vector<std::uint8_t>{255, 255, 0}));

    item.rotation = 0;
    item.flipX = true;
    const std::optional<PreparedImage> flipped = GCodeGenerator::preparedImage(picture, {}, item, 0.1);
    ASSERT_TRUE(flipped);
    // The same three values as after the quarter turn, but now as one row of three: the mirror
    // moved the black pixel from the left end to the right.
    EXPECT_EQ(flipped->bitmap.pixels, (std::vector<std::uint8_t>{255, 255, 0}));

    item.flipX = false;
    item.rotation = 45;
    // At 45° the upright box around the picture is larger than the picture, about (0.3 + 0.1) *
    // 0.707 = 0.28 mm on each side. Its corners hold no picture pixels and have to be filled with
    // white, or they would burn.
    const std::optional<PreparedImage> turned = GCodeGenerator::preparedImage(picture, {}, item, 0.1);
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->bitmap.at(0, 0), 255) << "corners outside the turned picture stay white";
}

TEST(ImageRaster, ClipMasksOutsideItsRings)
{
    const Rect q(0, 0, 1, 1);
    // Open flag or not, a ring of three or more points masks as a closed ring.
    const Polyline square{{{0.2, 0.2}, {0.6, 0.2}, {0.6, 0.6}, {0.2, 0.6}}, false};
    // Starts all black, so a pixel that is still 0 afterwards was kept and one at 255 was masked.
    GrayBitmap bitmap(10, 10, std::uint8_t{0});
    GCodeGenerator::maskOutsideClip(bitmap, {square}, q);
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < 10; ++c) {
            // A pixel counts by its centre. Columns 2 to 5 have centres at 0.25 to 0.55, inside
            // the ring from 0.2 to 0.6. Rows count from the top while y points up, so row 4 has
            // its centre at 1 - 0.45 = 0.55 and row 7 at 0.25.
            const bool inside = r >= 4 && r <= 7 && c >= 2 && c <= 5;
            EXPECT_EQ(bitmap.at(c, r), inside ? 0 : 255) << "column " << c << ", row " << r;
        }
    }

    // Even-odd: a ring inside a ring cuts a hole.
    const Polyline outer{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true};
    // Drawn in the same direction as the outer ring and still a hole, because clips count
    // even-odd. A hatch would burn over such a ring.
    const Polyline hole{{{0.3, 0.3}, {0.7, 0.3}, {0.7, 0.7}, {0.3, 0.7}}, true};
    GrayBitmap framed(10, 10, std::uint8_t{0});
    GCodeGenerator::maskOutsideClip(framed, {outer, hole}, q);
    EXPECT_EQ(framed.at(0, 0), 0);
    EXPECT_EQ(framed.at(5, 5), 255);

    // Two points enclose no area, so every pixel lies outside the clip.
    GrayBitmap lines(4, 4, std::uint8_t{0});
    GCodeGenerator::maskOutsideClip(lines, {Polyline{{{0, 0}, {1, 1}}, false}}, q);
    EXPECT_EQ(lines, GrayBitmap(4, 4, std::uint8_t{255})) << "open two-point lines whiten the whole picture";
}

TEST(ImageRaster, ClipOnTheItemLimitsTheBurn)
{
    const Layer layer = imageLayer();
    JobItem item = pictureItem(layer, pictureOf({"####", "####"}), 10, 10, 0.4, 0.2);
    // Unit coordinates of the frame: the right half only.
    item.clip = std::vector<Polyline>{Polyline{{{0.5, 0}, {1, 0}, {1, 1}, {0.5, 1}}, true}};
    // The clip from 0.5 to 1 of a 0.4 mm wide frame at x = 10 leaves 10.2 to 10.4. The run-in is
    // measured from the clipped edge, 10.2 - 2.5 = 7.7, not from the edge of the picture.
    const std::vector<std::string> moves = pictureMoves(GCodeGenerator(testMachine()), documentWith(layer, item));
    EXPECT_EQ(moves, slashed("G0 X7.7 Y10.15 / G1 X10.2 S0 F3000 / X10.4 S500 / X12.9 S0 / "
                             "G0 Y10.05 / G1 X10.4 / X10.2 S500 / X7.7 S0"));

    // A clip that is set but has no rings masks everything. That differs from an item whose clip
    // was never set, which burns whole as in the tests before this one.
    item.clip = std::vector<Polyline>{};
    EXPECT_TRUE(pictureMoves(GCodeGenerator(testMachine()), documentWith(layer, item)).empty())
        << "a clip that covers nothing writes nothing";
}

TEST(ImageRaster, UndecodablePictureStopsGeneration)
{
    const Layer layer = imageLayer();
    const Document document = documentWith(layer, pictureItem(layer, QByteArray("not a picture"), 10, 10, 1, 1));
    // The exception is caught by hand because the test needs the problem inside it: the error has
    // to name the item, so that the user can tell which picture stopped the job.
    try {
        GCodeGenerator(testMachine()).generate(document);
        FAIL() << "an undecodable picture must refuse the job";
    } catch (const GenerationError& error) {
        EXPECT_EQ(error.problem(), JobProblem::imageDecodeFailed(QStringLiteral("Portrait")));
    }
}

TEST(ImageRaster, PictureBeyondThePixelBudgetIsRefusedByName)
{
    // The bed is enlarged so that the 1200 mm picture fits on it and only the number of pixels is
    // left as a reason to refuse. The stored picture is just 10 × 3, so it is the grid to be
    // burned that is too large.
    MachineProfile huge = testMachine();
    huge.workWidth = 2000;
    huge.workHeight = 2000;
    Layer layer = imageLayer();
    layer.lineInterval = 0.05;
    // 1200 × 1200 mm at 0.05 mm is 576 million pixels.
    const Document document = documentWith(layer, pictureItem(layer, tenByThree(), 0, 0, 1200, 1200));
    try {
        GCodeGenerator(huge).generate(document);
        FAIL() << "a picture beyond the budget must refuse the job";
    } catch (const GenerationError& error) {
        EXPECT_EQ(error.problem(), JobProblem::imageTooLarge(QStringLiteral("Portrait")));
        EXPECT_NE(error.sentence().indexOf(QStringLiteral("“Portrait”")), -1) << error.what();
    }
    // Framing still has a place for it: its whole frame.
    EXPECT_EQ(GCodeGenerator(huge).burnedBounds(document), Rect(0, 0, 1200, 1200));
}

// A picture refused for the pixels it stores is never decoded, and the job says why.
TEST(ImageRaster, PictureStoringMorePixelsThanMayBeDecodedSaysItsSize)
{
    const Layer layer = imageLayer();
    // 16320 × 12240 is about 200 million pixels, above the 128 million named in the message. On
    // the bed the picture is only 40 × 30 mm, or 400 × 300 pixels at 0.1 mm, so here the stored
    // size is the cause and not the grid.
    for (const QByteArray& picture : {test::pngClaiming(16320, 12240), test::truncatedGifClaiming(16320, 12240)}) {
        const Document document = documentWith(layer, pictureItem(layer, picture, 10, 10, 40, 30));
        try {
            GCodeGenerator(testMachine()).generate(document);
            FAIL() << "a picture beyond the budget must refuse the job";
        } catch (const GenerationError& error) {
            EXPECT_EQ(error.problem(), JobProblem::imageOverBudget(QStringLiteral("Portrait"), QSize(16320, 12240)));
            EXPECT_EQ(error.sentence(), QStringLiteral("The picture “Portrait” is 16320 × 12240 pixels, larger than "
                                                       "the 128 megapixels Kestrelcut can open."));
        }
        // Working out the bounds must not throw for the same picture, or the user could not frame
        // the job to see where it lies.
        EXPECT_EQ(GCodeGenerator(testMachine()).burnedBounds(document), Rect(10, 10, 40, 30)) << "framed whole";
    }
}

// A JPEG that could be read in parts if it were stored another way says so at burn time too.
TEST(ImageRaster, JpegThatCannotBeReadInPartsSaysWhatToDo)
{
    const Layer layer = imageLayer();
    const QSize phone(16320, 12240);
    // A JPEG of the same pixel size burns in the next test, so the size alone is not what refuses
    // this one; the problem therefore carries the reason next to the size.
    const Document document = documentWith(layer, pictureItem(layer, test::flatJpeg({phone, 1, true}), 10, 10, 40, 30));
    try {
        GCodeGenerator(testMachine()).generate(document);
        FAIL() << "a picture beyond the budget must refuse the job";
    } catch (const GenerationError& error) {
        EXPECT_EQ(error.problem(), JobProblem::imageOverBudget(QStringLiteral("Portrait"), phone,
                                                               PictureDecoder::Refusal::jpegInSeparateScans));
        EXPECT_EQ(error.sentence(), QStringLiteral("The picture “Portrait” is 16320 × 12240 pixels, and a JPEG that "
                                                   "size with its colours stored one after another can’t be read in "
                                                   "parts. Save it as a baseline JPEG, or at 128 megapixels or less."));
    }
}

// A phone's 200-megapixel JPEG burns from its scaled pixels: flat mid-gray, every row burns at
// half power.
TEST(ImageRaster, PhonePhotoLargerThanThePictureBudgetBurns)
{
    Layer layer = imageLayer(DitherMethod::grayscale);
    // 1 mm rows over a height of 40 mm give the 40 rows counted below and keep the grid small.
    layer.lineInterval = 1;
    layer.bidirectional = false;
    const Document document =
        documentWith(layer, pictureItem(layer, test::flatJpeg({QSize(16320, 12240), 6}), 10, 10, 30, 40));
    const std::vector<std::string> moves = pictureMoves(GCodeGenerator(testMachine()), document);
    // Counts moves that set a power other than S0. Travels have no S word and run-ins and run-outs
    // are at S0. Because the picture is one flat gray, a row needs a single S word; any change of
    // level inside a row would raise the count.
    const auto burning = std::count_if(moves.begin(), moves.end(), [](const std::string& move) {
        return move.find(" S0") == std::string::npos && move.find('S') != std::string::npos;
    });
    EXPECT_EQ(burning, 40) << "one burning span in each of the 40 rows";
}

TEST(ImageRaster, BurnedBoundsOfPictures)
{
    const QByteArray middle = pictureOf({"...", ".#.", "..."});
    Layer layer = imageLayer();
    const GCodeGenerator generator(testMachine());
    const JobItem item = pictureItem(layer, middle, 10, 10, 0.3, 0.3);
    const std::optional<Rect> dark = generator.burnedBounds(documentWith(layer, item));
    ASSERT_TRUE(dark);
    // Column 1 and row 1 of a 3 × 3 grid cover 10.1 to 10.2 in both directions; the white border
    // around them adds nothing.
    expectNear(*dark, Rect(10.1, 10.1, 0.1, 0.1), "only the dark middle pixel counts");

    // The copied layer keeps its id, so the same item lies on it without being built again.
    Layer lineLayer = layer;
    lineLayer.mode = LayerMode::line;
    EXPECT_EQ(generator.burnedBounds(documentWith(lineLayer, item)), Rect(10, 10, 0.3, 0.3))
        << "on a Line layer the whole frame counts";

    // With no dark pixel there is no value at all rather than an empty rectangle, and frame() then
    // has no moves to write.
    const JobItem white = pictureItem(layer, pictureOf({"...", "..."}), 10, 10, 0.3, 0.2);
    EXPECT_FALSE(generator.burnedBounds(documentWith(layer, white)));
    EXPECT_TRUE(generator.frame(documentWith(layer, white), std::nullopt, std::nullopt).empty());

    // Generating this document would throw. The bounds fall back on the item's frame, which is
    // known without decoding the picture.
    const JobItem unreadable = pictureItem(layer, QByteArray("nope"), 10, 10, 2, 1);
    EXPECT_EQ(generator.burnedBounds(documentWith(layer, unreadable)), Rect(10, 10, 2, 1))
        << "an unreadable picture is framed by its frame";
}

TEST(ImageRaster, PassesRepeatTheSameRowsFromOnePreparation)
{
    Layer layer = imageLayer(DitherMethod::stucki);
    layer.passes = 2;
    QImage ramp(40, 10, QImage::Format_Grayscale8);
    // Levels climb from 0 to 39 * 6 = 234. Stucki dithering passes each pixel's error on to its
    // neighbours, so the dot pattern depends on the whole grid, and a second pass that differed in
    // any way would show up in the moves.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x)
            ramp.scanLine(y)[x] = static_cast<uchar>(x * 6);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ramp.save(&buffer, "PNG");
    // At 4 × 1 mm and 0.1 mm rows, the 40 × 10 pixels are used one to one.
    const Document twice = documentWith(layer, pictureItem(layer, png, 10, 10, 4, 1));
    layer.passes = 1;
    const Document once = documentWith(layer, pictureItem(layer, png, 10, 10, 4, 1));

    const GCodeGenerator generator(testMachine());
    const std::vector<std::string> one = pictureMoves(generator, once);
    const std::vector<std::string> two = pictureMoves(generator, twice);
    ASSERT_FALSE(one.empty());
    // pictureMoves() stops at the first "M5 S0", so this also shows that both passes run inside
    // one M4 without a stop between them.
    ASSERT_EQ(two.size(), 2 * one.size()) << "the second pass repeats the first";
    // The second pass starts where the first ended and its feed is in force, so its travel and
    // first cut leave out different words; every line after them is the same.
    EXPECT_TRUE(std::equal(one.begin() + 2, one.end(), two.begin() + one.size() + 2));
    // Another pass goes over the same area, so the bounds are those of a single pass. They are
    // compared exactly: framing and burning have to agree on the same rectangle.
    EXPECT_EQ(generator.generate(twice).bounds, *generator.burnedBounds(once));
}
