#include "LaserCore/imaging/GrayBitmap.h"
#include "LaserCore/imaging/PictureDecoder.h"
#include "tests/support/ClaimedPictures.h"
#include "tests/support/CutShortPicture.h"
#include "tests/support/TestData.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <numeric>

using namespace kc;
using test::pngClaiming;
using test::progressiveJpegClaiming;
using test::truncatedGifClaiming;

namespace {

QByteArray fixture(const char* name)
{
    return test::testData("pictures", name);
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << "could not encode " << format;
    return bytes;
}

// Mean of the pixels in columns [x0, x1) over all rows.
double meanOfColumns(const GrayBitmap& bitmap, int x0, int x1)
{
    double sum = 0;
    for (int y = 0; y < bitmap.height; ++y)
        for (int x = x0; x < x1; ++x)
            sum += bitmap.at(x, y);
    return sum / (double(x1 - x0) * bitmap.height);
}

} // namespace

TEST(GrayBitmapDecoding, JpegWithOrientationSixIsUpright)
{
    const QByteArray jpeg = fixture("orientation6.jpg"); // stored 40 × 30, top half black
    const std::optional<QSizeF> size = GrayBitmap::pixelSize(jpeg);
    ASSERT_TRUE(size) << "pixel size of an oriented JPEG must be readable";
    EXPECT_EQ(*size, QSizeF(30, 40)) << "orientation 6 turns the stored 40 × 30 picture upright";

    const std::optional<QImage> upright = GrayBitmap::decode(jpeg, GrayBitmap::decodingSize);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->size(), QSize(30, 40));

    const std::optional<GrayBitmap> gray = GrayBitmap::decode(jpeg, 30, 40);
    ASSERT_TRUE(gray);
    EXPECT_LT(meanOfColumns(*gray, 17, 30), 40) << "the stored top rows must end up on the right";
    EXPECT_GT(meanOfColumns(*gray, 0, 13), 215) << "the stored bottom rows must end up on the left";
}

TEST(GrayBitmapDecoding, CapLimitsTheLongerSideAndKeepsProportions)
{
    const QByteArray jpeg = fixture("orientation6.jpg");
    const std::optional<QImage> capped = GrayBitmap::decode(jpeg, 20);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->size(), QSize(15, 20));

    QImage wide(300, 100, QImage::Format_RGB32);
    wide.fill(Qt::gray);
    const std::optional<QImage> png = GrayBitmap::decode(encoded(wide, "PNG"), 60);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->size(), QSize(60, 20));
    const std::optional<QImage> small = GrayBitmap::decode(encoded(wide, "PNG"), 6000);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(300, 100)) << "smaller pictures keep their size";

    QImage longStrip(6500, 10, QImage::Format_Grayscale8);
    longStrip.fill(0);
    const std::optional<QImage> capped6000 = GrayBitmap::decode(encoded(longStrip, "PNG"), GrayBitmap::decodingSize);
    ASSERT_TRUE(capped6000) << "a PNG, which cannot decode scaled, is read whole and then scaled";
    EXPECT_EQ(capped6000->size(), QSize(6000, 9));
}

TEST(GrayBitmapDecoding, HeicDecodes)
{
    const QByteArray heic = fixture("left-dark.heic"); // 64 × 32, left half black
    const std::optional<QSizeF> size = GrayBitmap::pixelSize(heic);
    ASSERT_TRUE(size) << "HEIC pixel size";
    EXPECT_EQ(*size, QSizeF(64, 32));
    const std::optional<GrayBitmap> gray = GrayBitmap::decode(heic, 64, 32);
    ASSERT_TRUE(gray) << "HEIC must decode through libheif";
    EXPECT_LT(meanOfColumns(*gray, 0, 28), 40);
    EXPECT_GT(meanOfColumns(*gray, 36, 64), 215);

    const std::optional<QImage> capped = GrayBitmap::decode(heic, 16);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->size(), QSize(16, 8));
}

TEST(GrayBitmapDecoding, FormatsOfferedForPicturesDecode)
{
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::black);
    for (const char* format : {"PNG", "JPEG", "BMP", "TIFF", "WEBP"}) {
        const std::optional<GrayBitmap> gray = GrayBitmap::decode(encoded(picture, format), 8, 4);
        ASSERT_TRUE(gray) << format << " must decode";
        EXPECT_LT(meanOfColumns(*gray, 0, 8), 20) << format;
    }
}

TEST(GrayBitmapDecoding, UnreadableDataGivesNothing)
{
    const QByteArray heic = fixture("left-dark.heic");
    const QByteArray jpeg = fixture("orientation6.jpg");
    const QByteArray cases[] = {QByteArray(), QByteArray("not a picture at all"), heic.left(40),
                                jpeg.left(30), QByteArray(4096, '\0')};
    for (const QByteArray& data : cases) {
        EXPECT_FALSE(GrayBitmap::decode(data, 100)) << data.size() << " bytes";
        EXPECT_FALSE(GrayBitmap::decode(data, 10, 10, ImageAdjustments{})) << data.size() << " bytes";
        EXPECT_FALSE(GrayBitmap::pixelSize(data)) << data.size() << " bytes";
    }
}

// A file cut short tells its size from its header; whether its pixels decode depends on the
// format: PNG and WebP fail, a JPEG is filled in where its data ends.
TEST(GrayBitmapDecoding, PicturesCutShortDecodeOnlyWhereTheFormatFillsThemIn)
{
    const struct {
        const char* format;
        bool decodesCutShort;
    } cases[] = {{"PNG", false}, {"WEBP", false}, {"JPEG", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_TRUE(PictureDecoder::decodes(test::noisePicture(c.format)));
        const QByteArray cut = test::cutShortPicture(c.format);
        EXPECT_EQ(PictureDecoder::uprightSize(cut), QSize(300, 200)) << "the header still reads";
        EXPECT_EQ(PictureDecoder::decodes(cut), c.decodesCutShort);
        EXPECT_EQ(PictureDecoder::decodeUpright(cut, 0).has_value(), c.decodesCutShort);
    }
    EXPECT_FALSE(PictureDecoder::decodes(QByteArray("not a picture")));
    EXPECT_FALSE(PictureDecoder::decodes(test::pngClaiming(16320, 12240))) << "refused for its size";
}

TEST(GrayBitmapDecoding, HugeClaimedSizeIsRefusedWithoutExhaustingMemory)
{
    // 60000 × 60000 RGBA would need over 13 GB.
    const QByteArray hostile = pngClaiming(60000, 60000);
    const std::optional<QSizeF> size = GrayBitmap::pixelSize(hostile);
    ASSERT_TRUE(size) << "the header itself is readable";
    EXPECT_EQ(*size, QSizeF(60000, 60000));
    EXPECT_FALSE(GrayBitmap::decode(hostile, GrayBitmap::decodingSize));
    EXPECT_FALSE(GrayBitmap::decode(hostile, 100, 100));

    // A progressive JPEG is decoded whole in coefficients even when it is read scaled down:
    // 17000 × 17000 would take over 800 MB for a file of a few hundred bytes.
    const QByteArray progressive = progressiveJpegClaiming(17000, 17000);
    EXPECT_EQ(GrayBitmap::pixelSize(progressive), QSizeF(17000, 17000)) << "the header itself is readable";
    EXPECT_FALSE(GrayBitmap::decode(progressive, GrayBitmap::decodingSize))
        << "a JPEG beyond the pixel budget must be refused before its decoder allocates";
    const std::optional<QImage> withinBudget = GrayBitmap::decode(progressiveJpegClaiming(64, 48), 6000);
    ASSERT_TRUE(withinBudget) << "a damaged but small progressive JPEG still decodes";
    EXPECT_EQ(withinBudget->size(), QSize(64, 48));
}

TEST(GrayBitmapDecoding, PicturesLargerThanTheLargestBurnAreRefusedFromTheirHeader)
{
    // Small files that each took seconds and over a gigabyte to decode.
    struct Case {
        const char* what;
        QByteArray data;
        QSize declared;
    };
    const std::array<Case, 3> bombs{{
        {"truncated GIF", truncatedGifClaiming(16000, 16000), {16000, 16000}},
        {"progressive JPEG", progressiveJpegClaiming(16383, 16383), {16383, 16383}},
        {"grey PNG", pngClaiming(16384, 16384), {16384, 16384}},
    }};
    EXPECT_EQ(bombs[0].data.size(), 35);
    for (const Case& bomb : bombs) {
        EXPECT_EQ(PictureDecoder::uprightSize(bomb.data), bomb.declared) << bomb.what << ": the header is readable";
        EXPECT_EQ(PictureDecoder::oversizedPicture(bomb.data), bomb.declared) << bomb.what;
        EXPECT_FALSE(PictureDecoder::decodeUpright(bomb.data, GrayBitmap::decodingSize)) << bomb.what;
    }

    // The budget is the largest bed at the finest line interval: 800 × 400 mm at 0.05 mm.
    EXPECT_EQ(PictureDecoder::maxPixelCount, 16000 * 8000);
    EXPECT_EQ(PictureDecoder::oversizedPicture(pngClaiming(16000, 8000)), std::nullopt);
    EXPECT_EQ(PictureDecoder::oversizedPicture(pngClaiming(8000, 16001)), QSize(8000, 16001));
    const std::optional<QImage> within = PictureDecoder::decodeUpright(progressiveJpegClaiming(64, 48), 6000);
    ASSERT_TRUE(within) << "a picture within the budget still decodes";
    EXPECT_EQ(PictureDecoder::oversizedPicture(encoded(*within, "PNG")), std::nullopt);

    EXPECT_EQ(PictureDecoder::tooLargeSentence(QStringLiteral("That picture"), QSize(16320, 12240)),
              QStringLiteral("That picture is 16320 \u00D7 12240 pixels, larger than the 128 megapixels Kestrelcut can open."));
}

// Each refusal says what keeps the picture out and, where saving it another way would let it in,
// what to do; only a picture no reader takes in parts is simply larger than can be opened.
TEST(GrayBitmapDecoding, RefusedPicturesSayWhatKeepsThemOut)
{
    using Why = PictureDecoder::Refusal;
    const struct {
        Why why;
        const char* sentence;
    } cases[] = {
        {Why::tooLarge, "That picture is 16320 × 12240 pixels, larger than the 128 megapixels Kestrelcut can open."},
        {Why::progressiveJpeg, "That picture is 16320 × 12240 pixels, and a progressive JPEG that size can’t be read "
                               "in parts. Save it as a baseline JPEG, or at 128 megapixels or less."},
        {Why::jpegInSeparateScans, "That picture is 16320 × 12240 pixels, and a JPEG that size with its colours stored "
                                   "one after another can’t be read in parts. Save it as a baseline JPEG, or at 128 "
                                   "megapixels or less."},
        {Why::arithmeticJpeg, "That picture is 16320 × 12240 pixels, and an arithmetic-coded JPEG that size can’t be "
                              "read in parts. Save it as a baseline JPEG, or at 128 megapixels or less."},
        {Why::jpegShortOfItsSize, "That picture is 16320 × 12240 pixels, but its file holds too little picture for "
                                  "that size: it looks cut short or damaged. Save it again from the original."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PictureDecoder::tooLargeSentence(QStringLiteral("That picture"), QSize(16320, 12240), c.why),
                  QString::fromUtf8(c.sentence));
    // What follows from the refusal comes between what keeps the picture out and what to do; a
    // name is shown as it stands.
    EXPECT_EQ(PictureDecoder::tooLargeSentence(QStringLiteral("The picture “50% %2”"), QSize(16320, 12240),
                                               Why::progressiveJpeg, QStringLiteral("It can’t be shown or burned.")),
              QStringLiteral("The picture “50% %2” is 16320 × 12240 pixels, and a progressive JPEG that size can’t be "
                             "read in parts. It can’t be shown or burned. Save it as a baseline JPEG, or at 128 "
                             "megapixels or less."));
}

// A phone's 200-megapixel photo is a JPEG of one sequential scan: libjpeg reads it at an eighth,
// a quarter or a half of its size a few rows at a time, so it is decoded scaled, never whole.
TEST(GrayBitmapDecoding, JpegsLargerThanTheBudgetAreDecodedScaled)
{
    const QSize phone(16320, 12240);
    const QByteArray landscape = test::flatJpeg({phone});
    const QByteArray portrait = test::flatJpeg({phone, 6});
    EXPECT_LT(landscape.size(), 1300 * 1000) << "the fixture stays small";
    ASSERT_GT(std::int64_t(phone.width()) * phone.height(), PictureDecoder::maxPixelCount);

    EXPECT_EQ(PictureDecoder::uprightSize(landscape), phone);
    EXPECT_EQ(PictureDecoder::uprightSize(portrait), phone.transposed());
    EXPECT_EQ(PictureDecoder::oversizedPicture(landscape), std::nullopt);
    EXPECT_EQ(PictureDecoder::oversizedPicture(portrait), std::nullopt);
    EXPECT_EQ(GrayBitmap::pixelSize(portrait), QSizeF(12240, 16320));

    // The burn's decoding size, through Qt's reader (a turned picture) and row by row.
    EXPECT_EQ(PictureDecoder::decodedSize(portrait, GrayBitmap::decodingSize), QSize(4500, 6000));
    const std::optional<QImage> burned = PictureDecoder::decodeUpright(portrait, GrayBitmap::decodingSize);
    ASSERT_TRUE(burned);
    EXPECT_EQ(burned->size(), QSize(4500, 6000));
    EXPECT_EQ(burned->pixel(2250, 3000), qRgb(128, 128, 128));
    EXPECT_FALSE(PictureDecoder::decodeLargeJpegPixels(portrait, 4096)) << "rows come as stored";
    const std::optional<QImage> rows = PictureDecoder::decodeLargeJpegPixels(landscape, 2000);
    ASSERT_TRUE(rows) << "read row by row";
    EXPECT_EQ(rows->size(), QSize(2000, 1500));
    EXPECT_EQ(rows->pixel(1000, 750), qRgb(128, 128, 128));
    EXPECT_EQ(PictureDecoder::decodeUpright(landscape, 2000), rows);

    // Upright, from its bytes and from its file.
    const std::optional<QImage> upright = PictureDecoder::decodeUpright(portrait, 1600);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->size(), QSize(1200, 1600));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("phone.jpg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(portrait);
    file.close();
    const std::optional<QImage> fromFile = PictureDecoder::decodeFileUpright(file.fileName(), 1600);
    ASSERT_TRUE(fromFile) << "a file is read scaled as its bytes are";
    EXPECT_EQ(*fromFile, *upright);

    // Asked for more than the budget, the picture comes at the largest eighth of its size that
    // fits: libjpeg makes that size straight.
    EXPECT_EQ(PictureDecoder::decodedSize(landscape, 0), QSize(12240, 9180));
    EXPECT_EQ(PictureDecoder::decodedSize(portrait, 14000), QSize(9180, 12240));
    const std::optional<QImage> largest = PictureDecoder::decodeUpright(landscape, 0);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), QSize(12240, 9180));

    // The gray levels for a burn, read row by row and through the general path (a thin picture
    // just over the budget keeps the rows few).
    const QSize thin(65000, 2000);
    for (const QByteArray& data : {test::flatJpeg({thin}), test::flatJpeg({thin, 8})}) {
        const QSize size = *PictureDecoder::uprightSize(data) / 50;
        const std::optional<GrayBitmap> gray = GrayBitmap::decode(data, size.width(), size.height(), ImageAdjustments{});
        ASSERT_TRUE(gray) << size.width() << " × " << size.height();
        EXPECT_EQ(gray->pixels, std::vector<std::uint8_t>(gray->pixels.size(), 128));
    }
    EXPECT_EQ(PictureDecoder::decodedSize(test::flatJpeg({thin}), 0), QSize(56875, 1750));
}

// Every picture that would have to be held whole, or that claims more than its bytes can hold,
// is still refused from its header, before any pixel is decoded.
TEST(GrayBitmapDecoding, LargePicturesThatCannotBeReadScaledAreRefused)
{
    const QSize phone(16320, 12240);
    const QByteArray flat = test::flatJpeg({phone});
    QByteArray arithmetic = flat;
    arithmetic[arithmetic.indexOf(QByteArray("\xFF\xC0", 2)) + 1] = char(0xC9);
    using Why = PictureDecoder::Refusal;
    const struct {
        const char* what;
        QByteArray data;
        QSize declared;
        Why why;
    } refused[] = {
        {"GIF", truncatedGifClaiming(16320, 12240), phone, Why::tooLarge},
        {"PNG", pngClaiming(16320, 12240), phone, Why::tooLarge},
        {"progressive JPEG", progressiveJpegClaiming(16320, 12240), phone, Why::progressiveJpeg},
        {"JPEG with a scan for each component", test::flatJpeg({phone, 1, true}), phone, Why::jpegInSeparateScans},
        {"arithmetic-coded JPEG", arithmetic, phone, Why::arithmeticJpeg},
        {"JPEG cut short of its scan", flat.left(flat.size() / 2), phone, Why::jpegShortOfItsSize},
        {"a few bytes claiming the largest JPEG", test::flatJpeg({QSize(65500, 65500)}).left(4000), QSize(65500, 65500),
         Why::jpegShortOfItsSize},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(PictureDecoder::refusal(c.data), (PictureDecoder::OversizedPicture{c.declared, c.why})) << c.what;
        EXPECT_EQ(PictureDecoder::oversizedPicture(c.data), c.declared) << c.what;
        EXPECT_FALSE(PictureDecoder::decodeUpright(c.data, GrayBitmap::decodingSize)) << c.what;
        EXPECT_FALSE(PictureDecoder::decodeLargeJpegPixels(c.data, 4096)) << c.what;
        EXPECT_FALSE(GrayBitmap::decode(c.data, 408, 306, ImageAdjustments{})) << c.what;
    }
    // The same JPEG within the budget is read as before, one scan or several.
    const QByteArray within = test::flatJpeg({QSize(16000, 8000), 1, true});
    EXPECT_EQ(PictureDecoder::oversizedPicture(within), std::nullopt);
    EXPECT_EQ(PictureDecoder::decodedSize(within, 4000), QSize(4000, 2000));
}

// The bytes a file holds after its JPEG's end are no picture: a few hundred bytes of scan padded
// with zeros to the length a scan of the declared size takes at least are refused as a few
// bytes are, from the file or from its bytes; a whole scan followed by zeros still opens. Zeros
// inside the scan are read, and refused as the damage they are.
TEST(GrayBitmapDecoding, ZerosAfterAJpegsEndDoNotCountAsItsScan)
{
    // Two bits for each block: 4:2:0 takes six blocks for each 16 × 16 pixels.
    const auto leastScan = [](QSize size) {
        return (qint64((size.width() + 15) / 16) * ((size.height() + 15) / 16) * 6 * 2 + 7) / 8;
    };
    const QSize vast(65500, 65500);
    const QSize phone(16320, 12240);
    const struct {
        const char* what;
        QByteArray data;
        QSize declared;
    } padded[] = {
        {"the largest JPEG", test::paddedJpegClaiming(vast, leastScan(vast)), vast},
        {"a phone's photo", test::paddedJpegClaiming(phone, leastScan(phone)), phone},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto& c : padded) {
        ASSERT_GE(c.data.size(), leastScan(c.declared)) << c.what;
        EXPECT_EQ(PictureDecoder::oversizedPicture(c.data), c.declared) << c.what;
        EXPECT_FALSE(PictureDecoder::decodeUpright(c.data, GrayBitmap::decodingSize)) << c.what;
        EXPECT_FALSE(PictureDecoder::decodeLargeJpegPixels(c.data, 4096)) << c.what;
        EXPECT_FALSE(GrayBitmap::decode(c.data, 408, 306, ImageAdjustments{})) << c.what;
        QFile file(folder.filePath(QString::fromUtf8(c.what) + QStringLiteral(".jpg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.data);
        file.close();
        EXPECT_FALSE(PictureDecoder::decodeFileUpright(file.fileName(), 1600)) << c.what;
    }

    // Zeros before the end marker are coded data: the file is admitted by its length, and its
    // damage, found as it is read row by row, is not read past either.
    const QByteArray damaged = test::paddedJpegClaiming(phone, leastScan(phone), true);
    EXPECT_EQ(PictureDecoder::oversizedPicture(damaged), std::nullopt);
    EXPECT_FALSE(PictureDecoder::decodeUpright(damaged, GrayBitmap::decodingSize));
    EXPECT_FALSE(GrayBitmap::decode(damaged, 408, 306, ImageAdjustments{}));

    const QByteArray whole = test::flatJpeg({phone}) + QByteArray(leastScan(phone), '\0');
    EXPECT_EQ(PictureDecoder::oversizedPicture(whole), std::nullopt);
    const std::optional<QImage> read = PictureDecoder::decodeUpright(whole, 2000);
    ASSERT_TRUE(read) << "a whole scan is read whatever follows it";
    EXPECT_EQ(read->size(), QSize(2000, 1500));
}

TEST(GrayBitmapDecoding, PictureFilesDecodeAsTheirBytesDo)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage transparent(300, 120, QImage::Format_ARGB32);
    transparent.fill(qRgba(200, 30, 30, 90));
    const QByteArray jpeg = fixture("orientation6.jpg");
    struct Case {
        const char* what;
        QByteArray data;
    };
    const Case cases[] = {
        {"JPEG stored sideways", jpeg},
        {"HEIC", fixture("left-dark.heic")},
        {"PNG with alpha, capped", encoded(transparent, "PNG")},
        {"TIFF", encoded(transparent, "TIFF")},
        {"truncated JPEG", jpeg.left(jpeg.size() - 200)},
        {"HEIC cut short", fixture("left-dark.heic").left(40)},
        {"picture too large", pngClaiming(16384, 16384)},
        {"text", QByteArray("burned at 80 %\n")},
        {"four bytes", QByteArray("\xFF\xD8\xFF\xE0", 4)},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        const QString path = folder.filePath(QString::fromUtf8(c.what));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.data);
        file.close();
        const std::optional<QImage> fromBytes = PictureDecoder::decodeUpright(c.data, 200);
        const std::optional<QImage> fromFile = PictureDecoder::decodeFileUpright(path, 200);
        ASSERT_EQ(fromFile.has_value(), fromBytes.has_value()) << c.what;
        if (fromBytes) {
            EXPECT_EQ(fromFile->format(), fromBytes->format()) << c.what;
            EXPECT_EQ(*fromFile, *fromBytes) << c.what;
        }
    }
    EXPECT_FALSE(PictureDecoder::decodeFileUpright(folder.filePath("missing.jpg"), 200));
    EXPECT_FALSE(PictureDecoder::decodeFileUpright(folder.path(), 200)) << "a folder";
}

TEST(GrayBitmapDecoding, RequestedSizesOutsideTheBudgetAreRefusedBeforeDecoding)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const QByteArray png = encoded(picture, "PNG");
    EXPECT_FALSE(GrayBitmap::decode(png, 0, 10, ImageAdjustments{}));
    EXPECT_FALSE(GrayBitmap::decode(png, 10, -1, ImageAdjustments{}));
    EXPECT_FALSE(GrayBitmap::decode(png, 30000, 30000, ImageAdjustments{})) << "900 megapixels is over the budget";
    EXPECT_FALSE(GrayBitmap::render(picture, 0, 4));
    EXPECT_FALSE(GrayBitmap::alpha(picture, 4, 0));
}

TEST(GrayBitmapRendering, ColoursBecomeGrayAndTransparencyWhite)
{
    QImage picture(4, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(0, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(255, 255, 255, 255));
    picture.setPixel(2, 0, qRgba(0, 0, 0, 0));
    picture.setPixel(3, 0, qRgba(0, 0, 0, 128));
    const std::optional<GrayBitmap> gray = GrayBitmap::render(picture, 4, 1);
    ASSERT_TRUE(gray);
    EXPECT_EQ(gray->pixels, (std::vector<std::uint8_t>{0, 255, 255, 127}));
    const std::optional<std::vector<std::uint8_t>> opacity = GrayBitmap::alpha(picture, 4, 1);
    ASSERT_TRUE(opacity);
    EXPECT_EQ(*opacity, (std::vector<std::uint8_t>{255, 255, 0, 128}));
}

TEST(GrayBitmapRendering, StretchesToTheAskedSize)
{
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 50, 50, Qt::black);
    painter.end();
    const std::optional<GrayBitmap> down = GrayBitmap::render(picture, 10, 20);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->width, 10);
    EXPECT_EQ(down->height, 20);
    EXPECT_EQ(down->at(0, 0), 0);
    EXPECT_EQ(down->at(9, 19), 255);
    const std::optional<GrayBitmap> up = GrayBitmap::render(picture, 400, 10);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->at(0, 5), 0);
    EXPECT_EQ(up->at(399, 5), 255);
}

TEST(GrayBitmapRendering, InvertedTransparentBackgroundStaysWhite)
{
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            picture.setPixel(x, y, qRgba(0, 0, 0, 255));
    const QByteArray png = encoded(picture, "PNG");

    const std::optional<GrayBitmap> plain = GrayBitmap::decode(png, 20, 10, ImageAdjustments{});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->at(2, 5), 0);
    EXPECT_EQ(plain->at(17, 5), 255) << "transparent background decodes white";

    ImageAdjustments invert;
    invert.invert = true;
    const std::optional<GrayBitmap> inverted = GrayBitmap::decode(png, 20, 10, invert);
    ASSERT_TRUE(inverted);
    EXPECT_EQ(inverted->at(2, 5), 255) << "opaque dark parts turn light";
    EXPECT_EQ(inverted->at(17, 5), 255) << "transparent background stays white under inversion";
}

// What a cut-out made transparent is never burned, whatever the tone adjustments: a darker or
// flatter picture must not turn the removed background gray. Opaque parts follow the tone table
// as ever; a half-transparent part is adjusted and then laid on white, so it keeps half of its
// adjusted darkness.
TEST(GrayBitmapRendering, TransparentAreasStayWhiteUnderEveryAdjustment)
{
    // Three bands of 10 × 10: opaque gray 100, black at half opacity, and transparent pixels that
    // still carry a dark colour, as a cut-out's removed pixels may.
    QImage picture(30, 10, QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x)
            picture.setPixel(x, y, x < 10 ? qRgba(100, 100, 100, 255) : x < 20 ? qRgba(0, 0, 0, 128) : qRgba(60, 40, 20, 0));
    const QByteArray png = encoded(picture, "PNG");

    const auto with = [](double brightness, double contrast, double gamma, bool invert, double sharpen) {
        ImageAdjustments adjustments;
        adjustments.brightness = brightness;
        adjustments.contrast = contrast;
        adjustments.gamma = gamma;
        adjustments.invert = invert;
        adjustments.sharpen = sharpen;
        return adjustments;
    };
    const struct {
        const char* name;
        ImageAdjustments adjustments;
    } cases[] = {
        {"neutral", ImageAdjustments{}},
        {"darker", with(-0.2, 0, 1, false, 0)},
        {"a touch darker", with(-0.01, 0, 1, false, 0)},
        {"lighter", with(0.2, 0, 1, false, 0)},
        {"flatter", with(0, -0.5, 1, false, 0)},
        {"no contrast at all", with(0, -1, 1, false, 0)},
        {"harder", with(0, 0.6, 1, false, 0)},
        {"gamma 2.2", with(0, 0, 2.2, false, 0)},
        {"gamma 0.4", with(0, 0, 0.4, false, 0)},
        {"darker and sharpened", with(-0.1, 0.2, 1.3, false, 1)},
        {"inverted", with(0, 0, 1, true, 0)},
        {"inverted and darker", with(-0.3, -0.2, 1.5, true, 0.5)},
    };
    for (const auto& c : cases) {
        const std::optional<GrayBitmap> gray = GrayBitmap::decode(png, 30, 10, c.adjustments);
        ASSERT_TRUE(gray) << c.name;
        const GrayBitmap levels(256, 1, [] {
            std::vector<std::uint8_t> ramp(256);
            for (int level = 0; level < 256; ++level)
                ramp[static_cast<std::size_t>(level)] = static_cast<std::uint8_t>(level);
            return ramp;
        }());
        const GrayBitmap table = levels.adjusted(with(c.adjustments.brightness, c.adjustments.contrast,
                                                      c.adjustments.gamma, c.adjustments.invert, 0));
        EXPECT_EQ(gray->at(5, 5), table.at(100, 0)) << c.name << ": the opaque part follows the tone table";
        EXPECT_EQ(gray->at(25, 5), 255) << c.name << ": the transparent part stays white";
        if (!c.adjustments.invert) {
            // Black at opacity 128 of 255: the adjusted black's darkness, times 128 ÷ 255.
            const double darkness = (255 - table.at(0, 0)) * 128 / 255.0;
            EXPECT_NEAR(gray->at(15, 5), 255 - darkness, 1.0) << c.name << ": the half-transparent part burns in proportion";
        }
    }
}

TEST(GrayBitmapTone, TableFollowsGammaContrastBrightnessClampInvert)
{
    GrayBitmap ramp(256, 1, std::uint8_t{0});
    std::iota(ramp.pixels.begin(), ramp.pixels.end(), 0);

    const GrayBitmap identity = ramp.adjusted(ImageAdjustments{});
    EXPECT_EQ(identity, ramp) << "the default adjustments change nothing";

    ImageAdjustments hard;
    hard.contrast = 1;
    const GrayBitmap threshold = ramp.adjusted(hard);
    EXPECT_EQ(threshold.at(127, 0), 0);
    EXPECT_EQ(threshold.at(128, 0), 255);

    ImageAdjustments flat;
    flat.contrast = -1;
    EXPECT_EQ(ramp.adjusted(flat), GrayBitmap(256, 1, std::uint8_t{128})) << "contrast −1 makes every level mid-gray";

    ImageAdjustments bright;
    bright.brightness = 0.2;
    const GrayBitmap brighter = ramp.adjusted(bright);
    EXPECT_EQ(brighter.at(0, 0), 51);
    EXPECT_EQ(brighter.at(203, 0), 254);
    EXPECT_EQ(brighter.at(204, 0), 255);

    ImageAdjustments zeroGamma;
    zeroGamma.gamma = 0;
    ImageAdjustments tinyGamma;
    tinyGamma.gamma = 0.05;
    ImageAdjustments negativeGamma;
    negativeGamma.gamma = -3;
    EXPECT_EQ(ramp.adjusted(zeroGamma), ramp.adjusted(tinyGamma));
    EXPECT_EQ(ramp.adjusted(negativeGamma), ramp.adjusted(tinyGamma));

    ImageAdjustments gammaTwo;
    gammaTwo.gamma = 2;
    EXPECT_EQ(ramp.adjusted(gammaTwo).at(64, 0), 128) << "(64/255)^(1/2) × 255 = 127.75";

    ImageAdjustments inverted;
    inverted.invert = true;
    inverted.brightness = 0.2;
    const GrayBitmap invertedRamp = ramp.adjusted(inverted);
    EXPECT_EQ(invertedRamp.at(0, 0), 204) << "brightness and clamping come before the inversion";
    EXPECT_EQ(invertedRamp.at(255, 0), 0);
}

TEST(GrayBitmapSharpen, KnownValuesAndEdges)
{
    const GrayBitmap flat(5, 4, std::uint8_t{90});
    EXPECT_EQ(flat.sharpened(2.5), flat) << "a flat bitmap does not change";

    GrayBitmap dot(3, 3, std::uint8_t{0});
    dot.at(1, 1) = 255;
    EXPECT_EQ(dot.sharpened(1), dot) << "the dot stays 255, its neighbours are clamped at 0";

    const GrayBitmap line(3, 1, std::vector<std::uint8_t>{100, 200, 100});
    EXPECT_EQ(line.sharpened(1).pixels, (std::vector<std::uint8_t>{67, 255, 67}));

    ImageAdjustments sharpen;
    sharpen.sharpen = 1;
    EXPECT_EQ(line.adjusted(sharpen).pixels, (std::vector<std::uint8_t>{67, 255, 67}));
    EXPECT_EQ(GrayBitmap().sharpened(1), GrayBitmap());
}

TEST(GrayBitmapImage, GrayImageOverACopyOfThePixels)
{
    const GrayBitmap bitmap(2, 1, std::vector<std::uint8_t>{0, 255});
    const QImage image = bitmap.image();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(image.pixel(0, 0)), 0) << "left pixel black";
    EXPECT_EQ(qGray(image.pixel(1, 0)), 255);
    EXPECT_TRUE(GrayBitmap().image().isNull());
}
