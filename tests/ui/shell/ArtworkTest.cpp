/*
 * Reads the application's pictures and its finish sound back and checks the properties that their
 * users rely on. The logo is judged by its pixels, the mascot by walking its SVG elements, and the
 * sound by the bytes of its WAV header. The tests share no state of their own. Those for the
 * mascot and the sound register the resources first, since they open their files by path.
 */
#include "app/ui/shell/Artwork.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>

namespace kc {
namespace {

TEST(Artwork, theLogoIsSquareWithTransparencyAroundIt)
{
    const QImage logo = Artwork::logo();
    ASSERT_FALSE(logo.isNull());
    EXPECT_EQ(logo.width(), logo.height());
    EXPECT_TRUE(logo.hasAlphaChannel());
    for (const QPoint corner : {QPoint(0, 0), QPoint(logo.width() - 1, 0), QPoint(0, logo.height() - 1),
                                QPoint(logo.width() - 1, logo.height() - 1)})
        EXPECT_EQ(qAlpha(logo.pixel(corner)), 0);
    // Counts fully opaque pixels only, each comparison adding 0 or 1; soft edges are left out. The
    // mark must fill more than half: for 256 × 256 pixels, more than 32768.
    int covered = 0;
    for (int y = 0; y < logo.height(); ++y) {
        for (int x = 0; x < logo.width(); ++x)
            covered += qAlpha(logo.pixel(x, y)) == 255;
    }
    EXPECT_GT(covered, logo.width() * logo.height() / 2) << "hardly any mark";
}

// The mascot is burned as a design: only closed, filled outlines, which every reader of SVG
// files takes the same way.
TEST(Artwork, theMascotIsMadeOfClosedFilledOutlinesOnly)
{
    Artwork::registerResources();
    QFile file(Artwork::mascotPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int paths = 0;
    // atEnd() also turns true when the reader meets an error, so broken XML ends the loop early
    // and is caught by hasError() afterwards.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QString element = xml.name().toString();
        // Anything but the root and its paths fails, groups, strokes turned into shapes and
        // definitions included, so each path must carry its own fill.
        ASSERT_TRUE(element == "svg" || element == "path") << qPrintable(element);
        if (element != "path")
            continue;
        ++paths;
        const QXmlStreamAttributes attributes = xml.attributes();
        EXPECT_TRUE(attributes.value("fill").startsWith(u'#')) << "a path without a fill colour";
        EXPECT_FALSE(attributes.hasAttribute("stroke"));
        const QString data = attributes.value("d").toString();
        // The lookahead splits before each M without consuming it: "M0 0L1 1ZM5 5L6 6Z" becomes
        // "M0 0L1 1Z" and "M5 5L6 6Z". Each piece must then close with its own Z, not just the
        // last one.
        const QStringList subpaths = data.split(QRegularExpression("(?=M)"), Qt::SkipEmptyParts);
        for (const QString& subpath : subpaths)
            EXPECT_TRUE(subpath.trimmed().endsWith(u'Z')) << "an open outline in " << qPrintable(attributes.value("id").toString());
    }
    EXPECT_FALSE(xml.hasError()) << qPrintable(xml.errorString());
    // Without a lower limit a drawing with no paths would pass, as the checks in the loop would
    // never run.
    EXPECT_GE(paths, 3);
    EXPECT_TRUE(QSvgRenderer(Artwork::mascotPath).isValid());
}

TEST(Artwork, theDetailedPictureAndTheApplicationIconLoad)
{
    const QImage detailed(Artwork::detailedPath);
    ASSERT_FALSE(detailed.isNull());
    EXPECT_EQ(detailed.width(), detailed.height()) << "it is burned into a square";
    const QIcon icon = Artwork::applicationIcon();
    EXPECT_FALSE(icon.pixmap(16).isNull());
    EXPECT_FALSE(icon.pixmap(256).isNull());
    EXPECT_TRUE(Artwork::brandBackgroundColor().isValid());
}

// The finish sound is a plain PCM WAV (what the desktop's sound effects play without a codec),
// and long enough to hold the words.
TEST(Artwork, theFinishShoutIsAPcmRecordingOfAboutASecond)
{
    Artwork::registerResources();
    QFile file(Artwork::finishShoutPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    // 44 bytes is the length of the plain WAV header; having more than that also keeps the fixed
    // offsets read below inside the data.
    ASSERT_GT(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    // Bytes 8 to 15 hold the form type and the first chunk's name together, so the format chunk
    // must come first for the offsets below to hold.
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    // WAV numbers have their low byte first: bytes 44 AC read as 0xAC44, which is 44100. The uchar
    // casts stop a byte above 127 from turning negative and spoiling the upper bits.
    const auto word = [&](int at) { return quint16(uchar(wav[at]) | uchar(wav[at + 1]) << 8); };
    const auto number = [&](int at) { return quint32(word(at)) | quint32(word(at + 2)) << 16; };
    EXPECT_EQ(word(20), 1); // PCM
    // Offset 28 holds the bytes played per second. A file of 132344 bytes at 88200 a second lasts
    // (132344 − 44) / 88200 = 1.5 seconds.
    const double seconds = double(wav.size() - 44) / number(28);
    EXPECT_GT(seconds, 0.5);
    EXPECT_LT(seconds, 3.0);
}

} // namespace
} // namespace kc
