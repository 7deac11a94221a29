// GRBL takes every byte at or above 0x80 as a real-time command (overrides, safety door), even
// inside a comment, so no job may carry one whatever the user named things.
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/gcode/Rotary.h"

#include "GCodeFixtures.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kc;
using namespace kc::fixtures;

namespace {

// A gray ramp, dark at the left, so every dithering burns something.
QByteArray rampPicture()
{
    QImage image(8, 8, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[x] = static_cast<uchar>(x * 32);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

JobItem framedItem(const QString& name, const Layer& layer, ItemContent content, Rect frame)
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.layerID = layer.id;
    item.content = std::move(content);
    item.x = frame.x;
    item.y = frame.y;
    item.width = frame.width;
    item.height = frame.height;
    return item;
}

// Every kind of item on every kind of layer, the names full of what GRBL would act on.
Document unicodeDesign()
{
    Layer photo = makeLayer(QStringLiteral("\u00DCber \u00DAvod"), LayerMode::image, 50, 3000);
    photo.dither = DitherMethod::grayscale;
    photo.airAssist = true;
    photo.pauseAfter = true;
    Layer rocket = makeLayer(QStringLiteral("Photo \U0001F680"), LayerMode::image, 60, 2500);
    rocket.dither = DitherMethod::stucki;
    rocket.constantPower = true;
    Layer logo = makeLayer(QStringLiteral("Logo\u2122"), LayerMode::fill, 40, 2000);
    logo.lineInterval = 0.2;
    logo.crossHatch = true;
    logo.pauseAfter = true;
    const Layer cut = makeLayer(QStringLiteral("3\u00D74 \u201Ccut\u201D"), LayerMode::line, 80, 1500);

    const QByteArray ramp = rampPicture();
    const TextContent text{QStringLiteral("\u00C9t\u00E9 \u2122"), QStringLiteral("Helvetica-Bold")};
    Document document;
    document.layers = {cut, logo, photo, rocket};
    document.items = {
        rectangleItem(QStringLiteral("Fen\u00EAtre \u2014 box"), cut, 10, 10, 40, 30),
        framedItem(QStringLiteral("Caf\u00E9"), cut, text, Rect(50, 10, 30, 10)),
        rectangleItem(QStringLiteral("\U0001F600"), logo, 10, 40, 30, 60),
        framedItem(QStringLiteral("\u00D7"), logo, text, Rect(50, 40, 30, 10)),
        framedItem(QStringLiteral("Pic \u2122"), logo, ImageContent{ramp, {}}, Rect(90, 40, 8, 8)),
        framedItem(QStringLiteral("Portr\u00E4t"), photo, ImageContent{ramp, {}}, Rect(10, 70, 8, 8)),
        framedItem(QStringLiteral("\U0001F680"), rocket, ImageContent{ramp, {}}, Rect(30, 70, 8, 8)),
    };
    return document;
}

// The first line holding a byte at or above 0x80, with its index; empty when there is none.
std::string firstNonAsciiLine(const GCodeLines& lines)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return "line " + std::to_string(i) + ": " + std::string(line);
    }
    return {};
}

} // namespace

TEST(AsciiJob, NoJobCarriesAByteAtOrAbove0x80)
{
    const Document design = unicodeDesign();
    GCodeGenerator generator(testMachine());
    GCodeGenerator alongY(testMachine());
    alongY.imageScanAlongY = true;
    const GCodeLines job = generator.generate(design).lines;

    struct Case {
        const char* name;
        GCodeLines lines;
    };
    const Case cases[] = {
        {"job", job},
        {"job with rows along Y", alongY.generate(design).lines},
        {"frame at rapid speed", generator.frame(design, std::nullopt, std::nullopt)},
        {"frame at a feed", generator.frame(design, std::nullopt, 2000.0)},
        {"faint frame", generator.frame(design, 1.0, std::nullopt)},
        {"test run", GCodeGenerator::laserOff(job)},
        {"rotary", Rotary::fromHead(job, {20, 10}, true)},
        {"rotary frame", Rotary::fromHead(generator.frame(design, 1.0, std::nullopt), {20, 10}, false)},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.lines.empty()) << c.name;
        EXPECT_EQ(firstNonAsciiLine(c.lines), "") << c.name;
    }
}

TEST(AsciiJob, CommentsKeepTheNamesReadable)
{
    const GCodeLines job = GCodeGenerator(testMachine()).generate(unicodeDesign()).lines;
    std::vector<std::string> comments;
    for (std::string_view line : job) {
        if (line.starts_with(';'))
            comments.emplace_back(line);
    }
    EXPECT_EQ(comments, (std::vector<std::string>{
                            "; Layer: Uber Uvod - Image 50% @ 3000 mm/min x 1",
                            "; Paused after Uber Uvod - resume to continue",
                            "; Layer: Photo ? - Image 60% @ 2500 mm/min x 1",
                            "; Layer: Logo? - Fill 40% @ 2000 mm/min x 1",
                            "; Paused after Logo? - resume to continue",
                            "; Layer: 3x4 \"cut\" - Line 80% @ 1500 mm/min x 1",
                        }));
}
