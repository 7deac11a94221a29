#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/imaging/BackgroundRemoval.h"

#include "GCodeFixtures.h"
#include "tests/support/GCodeMoves.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace kc;
using namespace kc::fixtures;

namespace {

// A 400 × 300 photo: a subject in several tones, among them light ones, before a light backdrop
// that shades from top to bottom, with a little grain, as a JPEG.
QByteArray subjectPhoto()
{
    QImage photo(400, 300, QImage::Format_RGB32);
    QLinearGradient backdrop(0, 0, 0, 300);
    backdrop.setColorAt(0, QColor(240, 238, 232));
    backdrop.setColorAt(1, QColor(212, 208, 198));
    QPainter painter(&photo);
    painter.fillRect(photo.rect(), backdrop);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 50, 40));
    painter.drawEllipse(QPointF(200, 170), 90, 110);
    painter.setBrush(QColor(150, 130, 120));
    painter.drawEllipse(QPointF(200, 110), 45, 50);
    painter.setBrush(QColor(120, 40, 30));
    painter.drawRect(QRectF(170, 190, 60, 40));
    painter.end();
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            const int grain = (x * 7 + y * 13) % 9 - 4;
            line[x] = qRgb(std::clamp(qRed(line[x]) + grain, 0, 255), std::clamp(qGreen(line[x]) + grain, 0, 255),
                           std::clamp(qBlue(line[x]) + grain, 0, 255));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "JPEG", 90);
    return jpeg;
}

ImageAdjustments adjusted(double brightness, double contrast, double gamma, bool invert, double sharpen)
{
    ImageAdjustments adjustments;
    adjustments.brightness = brightness;
    adjustments.contrast = contrast;
    adjustments.gamma = gamma;
    adjustments.invert = invert;
    adjustments.sharpen = sharpen;
    return adjustments;
}

// Burning length of a job over the cut-out lying at (x, y) with one cut-out pixel per line
// interval, split by where it burns: on pixels the cut-out removed (opacity 0) or elsewhere.
struct Burn {
    double removed = 0;
    double kept = 0;
};

Burn burnOver(const GCodeLines& lines, const QImage& cutOut, double x, double y, double interval)
{
    Burn burn;
    const double top = y + cutOut.height() * interval;
    for (const test::GCodeMove& move : test::movesOf(lines)) {
        if (!move.burns())
            continue;
        const double length = std::hypot(move.to.x - move.from.x, move.to.y - move.from.y);
        // Rows run along X: one sample at the middle of every pixel the move crosses.
        const int samples = std::max(1, static_cast<int>(std::lround(length / interval)));
        for (int k = 0; k < samples; ++k) {
            const double t = (k + 0.5) / samples;
            const double px = move.from.x + (move.to.x - move.from.x) * t;
            const double py = move.from.y + (move.to.y - move.from.y) * t;
            const int column = static_cast<int>(std::floor((px - x) / interval));
            const int row = static_cast<int>(std::floor((top - py) / interval));
            const bool inside = column >= 0 && row >= 0 && column < cutOut.width() && row < cutOut.height();
            const bool removed = !inside || qAlpha(cutOut.pixel(column, row)) == 0;
            (removed ? burn.removed : burn.kept) += length / samples;
        }
    }
    return burn;
}

} // namespace

// The built-in cut-out of a photo burns its subject and nothing of what it removed: with every
// dither method, and with the tone adjustments a user makes (a darker or flatter picture used to
// turn the removed background into a veil of single dots).
TEST(CutOutBurn, NothingOutsideTheSubjectBurns)
{
    const QByteArray cutOutData = BackgroundRemoval::removeBackground(subjectPhoto(), false);
    const QImage cutOut = QImage::fromData(cutOutData);
    ASSERT_EQ(cutOut.size(), QSize(400, 300));
    int removedPixels = 0;
    for (int y = 0; y < cutOut.height(); ++y)
        for (int x = 0; x < cutOut.width(); ++x)
            removedPixels += qAlpha(cutOut.pixel(x, y)) == 0 ? 1 : 0;
    ASSERT_GT(removedPixels, 400 * 300 / 2) << "the backdrop is removed";
    ASSERT_EQ(qAlpha(cutOut.pixel(200, 170)), 255) << "the subject is kept";

    const struct {
        const char* name;
        ImageAdjustments adjustments;
    } tones[] = {
        {"as it is", ImageAdjustments{}},
        {"a touch darker", adjusted(-0.01, 0, 1, false, 0)},
        {"darker", adjusted(-0.25, 0, 1, false, 0)},
        {"flatter", adjusted(0, -0.4, 1, false, 0)},
        {"lighter and harder", adjusted(0.1, 0.5, 1, false, 0)},
        {"gamma 1.8, sharpened", adjusted(0, 0, 1.8, false, 1)},
        {"inverted", adjusted(0, 0, 1, true, 0)},
        {"inverted, lighter and flatter", adjusted(0.2, -0.3, 0.7, true, 0.5)},
    };
    constexpr double interval = 0.1;
    for (const DitherMethod method : DitherMethods::allCases) {
        for (const auto& tone : tones) {
            Layer layer = makeLayer(QStringLiteral("Photo"), LayerMode::image, 60, 3000);
            layer.lineInterval = interval;
            layer.minPowerPercent = 0;
            layer.dither = method;
            JobItem item;
            item.id = QUuid::createUuid();
            item.name = QStringLiteral("Dog (cut out)");
            item.layerID = layer.id;
            item.content = ImageContent{cutOutData, tone.adjustments};
            item.x = 20;
            item.y = 30;
            item.width = 40;
            item.height = 30;
            Document document;
            document.layers = {layer};
            document.items = {item};
            // As File ▸ Export G-code writes it.
            GCodeGenerator generator(testMachine());
            generator.overscan = 2.5;
            generator.imageScanAlongY = false;
            generator.rapidFeed = 6000;

            const Burn burn = burnOver(generator.generate(document).lines, cutOut, item.x, item.y, interval);
            const std::string what = DitherMethods::rawValue(method).toStdString() + ", " + tone.name;
            EXPECT_EQ(burn.removed, 0.0) << what << ": mm burned where the cut-out removed the background";
            EXPECT_GT(burn.kept, 100.0) << what << ": the subject burns";
        }
    }
}
