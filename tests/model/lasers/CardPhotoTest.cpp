/*
 * Checks how CardPhoto turns a picture file into a plain JPEG, draws a text as a QR image and
 * builds the address of the photo page. The picture tests write their input into a temporary
 * folder or take a prepared file, pass its path to cardPhotoJPEG, and decode the returned bytes to
 * look at size and pixels. The QR test encodes the same text with libqrencode and compares every
 * pixel. The address test puts a base address into in-memory defaults and compares the resulting
 * text.
 */
#include "app/model/lasers/CardPhoto.h"
#include "app/model/lasers/WebService.h"
#include "tests/support/MemoryDefaults.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <qrencode.h>

#include <gtest/gtest.h>

#include <memory>

namespace kc {
namespace {

using test::MemoryDefaults;

bool isJpeg(const QByteArray& data)
{
    // A JPEG opens with the marker FF D8, and the next marker starts with FF again, so three bytes
    // tell it from a PNG or TIFF.
    return data.startsWith("\xFF\xD8\xFF");
}

QImage decoded(const QByteArray& jpeg)
{
    // Bytes that cannot be decoded leave a null image of size 0 × 0, so the size comparisons in
    // the tests fail for them too.
    QImage image;
    image.loadFromData(jpeg, "JPEG");
    return image;
}

// The folder is deleted together with its files when this object goes, so a returned path is good
// only while the PhotoFolder lives.
struct PhotoFolder {
    QTemporaryDir folder;

    QString write(const QString& name, const QByteArray& data)
    {
        const QString path = folder.filePath(name);
        // The file is closed by its destructor on return, which flushes the data before the caller
        // reads from the path.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }

    // The format argument picks the encoder, not the ending of the name; the encoded bytes then go
    // through the other overload.
    QString write(const QString& name, const QImage& image, const char* format)
    {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, format)) << format;
        return write(name, data);
    }
};

QString fixture(const char* name)
{
    return QStringLiteral(KC_TEST_DATA_DIR "/pictures/") + QString::fromLatin1(name);
}

TEST(CardPhoto, LargePhotoIsShrunkToSixteenHundredPixels)
{
    PhotoFolder photos;
    QImage photo(4000, 3000, QImage::Format_RGB32);
    photo.fill(QColor(120, 90, 60));
    const std::optional<QByteArray> jpeg = CardPhoto::cardPhotoJPEG(photos.write("card.jpg", photo, "JPEG"));
    ASSERT_TRUE(jpeg);
    EXPECT_TRUE(isJpeg(*jpeg));
    // The longer side goes from 4000 to 1600, a factor of 0.4, so the height must become 3000 ×
    // 0.4 = 1200.
    EXPECT_EQ(decoded(*jpeg).size(), QSize(1600, 1200));
}

TEST(CardPhoto, OrientationIsApplied)
{
    // Orientation 6 asks for a quarter turn clockwise, which swaps the sides and moves the top
    // edge to the right.
    const std::optional<QByteArray> jpeg = CardPhoto::cardPhotoJPEG(fixture("orientation6.jpg"));
    ASSERT_TRUE(jpeg);
    // Stored 40 × 30 with its top half black: upright it stands 30 × 40 with its right half black.
    const QImage upright = decoded(*jpeg);
    ASSERT_EQ(upright.size(), QSize(30, 40));
    // Both points lie well away from the black and white boundary at x = 15, and the limits leave
    // room for JPEG's losses.
    EXPECT_LT(qGray(upright.pixel(27, 20)), 60);
    EXPECT_GT(qGray(upright.pixel(2, 20)), 200);
}

TEST(CardPhoto, OtherFormatsBecomeJpegWithTransparencyOnWhite)
{
    PhotoFolder photos;
    QImage transparent(200, 100, QImage::Format_ARGB32);
    // Qt::transparent is black with zero alpha, so merely dropping the alpha channel would leave
    // the right half black. The left half is made opaque black below.
    transparent.fill(Qt::transparent);
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x)
            transparent.setPixel(x, y, qRgba(0, 0, 0, 255));
    }
    QImage tiff(300, 200, QImage::Format_RGB32);
    tiff.fill(Qt::darkGreen);

    struct Case {
        const char* what;
        QString path;
        QSize size;
    };
    // All three are smaller than 1600 pixels and must keep their size: pictures are shrunk but not
    // enlarged.
    const Case cases[] = {
        {"HEIC", fixture("left-dark.heic"), QSize(64, 32)},
        {"TIFF", photos.write("card.tiff", tiff, "TIFF"), QSize(300, 200)},
        {"PNG with alpha", photos.write("card.png", transparent, "PNG"), QSize(200, 100)},
    };
    for (const Case& c : cases) {
        const std::optional<QByteArray> jpeg = CardPhoto::cardPhotoJPEG(c.path);
        ASSERT_TRUE(jpeg) << c.what;
        EXPECT_TRUE(isJpeg(*jpeg)) << c.what;
        EXPECT_EQ(decoded(*jpeg).size(), c.size) << c.what;
    }
    // The index relies on the PNG being the third row. x = 170 lies in its clear right half and x
    // = 30 in its opaque left half, both far from the edge at 100.
    const QImage flattened = decoded(*CardPhoto::cardPhotoJPEG(cases[2].path));
    EXPECT_GT(qGray(flattened.pixel(170, 50)), 240) << "transparent areas turn white, not black";
    EXPECT_LT(qGray(flattened.pixel(30, 50)), 20);
}

TEST(CardPhoto, ThePhotosProfileTextsAndResolutionAreLeftBehind)
{
    PhotoFolder photos;
    QImage plain(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x)
            plain.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    }
    QImage tagged = plain;
    // This only labels the image and leaves the pixel values alone, so the two files start from
    // the same pixels and differ in what is attached to them.
    tagged.setColorSpace(QColorSpace::DisplayP3);
    tagged.setText(QStringLiteral("Description"), QStringLiteral("Kitchen table, 12 Elm Street"));
    tagged.setDotsPerMeterX(5000);
    tagged.setDotsPerMeterY(5000);
    const QString taggedPath = photos.write("tagged.jpg", tagged, "JPEG");
    ASSERT_TRUE(QImageReader(taggedPath).read().colorSpace().isValid()) << "the fixture carries its profile";

    const std::optional<QByteArray> fromTagged = CardPhoto::cardPhotoJPEG(taggedPath);
    const std::optional<QByteArray> fromPlain = CardPhoto::cardPhotoJPEG(photos.write("plain.jpg", plain, "JPEG"));
    ASSERT_TRUE(fromTagged && fromPlain);
    // Equal bytes cover profile, text and resolution at once, since any of them carried over would
    // make the outputs differ.
    EXPECT_EQ(*fromTagged, *fromPlain);
    EXPECT_FALSE(fromTagged->contains("Elm Street"));
}

TEST(CardPhoto, WhatIsNotAPictureGivesNothing)
{
    PhotoFolder photos;
    // Each failure must come back as an empty optional, not as an optional holding empty bytes.
    EXPECT_FALSE(CardPhoto::cardPhotoJPEG(photos.write("notes.txt", QByteArray("burned at 80 %, 1200 mm/min\n"))));
    EXPECT_FALSE(CardPhoto::cardPhotoJPEG(photos.folder.filePath("missing.jpg")));
    EXPECT_FALSE(CardPhoto::cardPhotoJPEG(photos.folder.path())) << "a folder";
}

TEST(CardPhoto, QrModulesMatchTheEncoderEachSixPixelsSquare)
{
    for (const QString& text : {QString("https://service.example.org/photo?code=AB12"), QString("Grüße – ✓")}) {
        const std::optional<QImage> image = CardPhoto::photoCodeQRImage(text);
        ASSERT_TRUE(image);
        // The encoder counts bytes, not characters: the second text has 9 characters but 15 bytes
        // in UTF-8.
        const QByteArray bytes = text.toUtf8();
        // Version 0 lets the library choose the symbol size. The unique_ptr frees the symbol even
        // when an ASSERT leaves the test early.
        const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
            QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M),
            &QRcode_free);
        ASSERT_TRUE(code);
        const int modules = code->width;
        const int border = CardPhoto::quietZone;
        // For example, 21 modules with a border of 4 would give (21 + 8) × 6 = 174 pixels.
        ASSERT_EQ(image->width(), (modules + 2 * border) * 6);
        ASSERT_EQ(image->height(), image->width());
        for (int y = -border; y < modules + border; ++y) {
            for (int x = -border; x < modules + border; ++x) {
                // Coordinates count from the symbol's corner and are negative in the border;
                // testing this first keeps data from being read outside its range.
                const bool inside = x >= 0 && y >= 0 && x < modules && y < modules;
                // The library keeps one byte per module. Its lowest bit means dark, and the other
                // bits must be masked off.
                const bool dark = inside && (code->data[y * modules + x] & 1);
                const int expected = dark ? 0 : 255;
                for (int py = 0; py < 6; ++py) {
                    for (int px = 0; px < 6; ++px) {
                        const int gray = qGray(image->pixel((x + border) * 6 + px, (y + border) * 6 + py));
                        ASSERT_EQ(gray, expected) << "module " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(CardPhoto, PhotoPageAddress)
{
    struct Case {
        const char* what;
        QString base;
        QString code;
        QString address;
    };
    // The base may end with or without a slash. The code is escaped as UTF-8 bytes, so é becomes
    // %C3%A9, and a refused base gives an empty address.
    const Case cases[] = {
        {"letters and digits unchanged", "https://service.example.org", "ABC123",
         "https://service.example.org/photo?code=ABC123"},
        {"below a path", "https://example.org/kc/", "x9", "https://example.org/kc/photo?code=x9"},
        {"query characters escaped", "https://example.org/", "A&b=c#d?e", "https://example.org/photo?code=A%26b%3Dc%23d%3Fe"},
        {"space and non-ASCII escaped", "https://example.org/", "a b/é", "https://example.org/photo?code=a%20b%2F%C3%A9"},
        {"no usable base", "http://example.org/", "ABC123", ""},
    };
    for (const Case& c : cases) {
        MemoryDefaults defaults;
        defaults.setString(WebService::preferenceKey, c.base);
        EXPECT_EQ(CardPhoto::photoPageAddress(c.code, defaults), c.address) << c.what;
    }
}

} // namespace
} // namespace kc
