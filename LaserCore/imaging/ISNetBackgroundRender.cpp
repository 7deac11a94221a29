#include "LaserCore/imaging/ISNetBackgroundRender.h"

#include "LaserCore/imaging/GrayBitmap.h"
#include "LaserCore/imaging/ISNetBackgroundFailure.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <cmath>
#include <cstring>

namespace kc::ISNetBackground {

namespace {

constexpr int largestSide = 4096;

} // namespace

std::vector<float> inputTensor(const QImage& photo)
{
    QImage square(side, side, QImage::Format_RGB32);
    square.fill(Qt::white);
    {
        QPainter painter(&square);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, side, side), photo);
    }
    std::vector<float> input(3 * planeSize);
    for (int y = 0; y < side; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(square.constScanLine(y));
        const std::size_t offset = std::size_t(y) * side;
        for (int x = 0; x < side; ++x) {
            const QRgb pixel = row[x];
            input[offset + x] = float(qRed(pixel)) / 255.0f - 0.5f;
            input[planeSize + offset + x] = float(qGreen(pixel)) / 255.0f - 0.5f;
            input[2 * planeSize + offset + x] = float(qBlue(pixel)) / 255.0f - 0.5f;
        }
    }
    return input;
}

std::vector<std::uint8_t> maskFromOutput(std::span<const float> values)
{
    std::vector<std::uint8_t> mask(values.size(), 0);
    if (values.empty())
        return mask;
    float minimum = values[0];
    float maximum = values[0];
    for (const float value : values) {
        if (value < minimum)
            minimum = value;
        if (value > maximum)
            maximum = value;
    }
    const float range = maximum - minimum;
    const float scale = (maximum > minimum && std::isfinite(range)) ? 1.0f / range : 0.0f;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float alpha = ((values[i] - minimum) * scale - 0.1f) * 2.0f * 255.0f;
        // Written so that a value that is not a number lands on 0: every comparison with it fails.
        if (alpha >= 255.0f)
            mask[i] = 255;
        else if (alpha > 0.0f)
            mask[i] = static_cast<std::uint8_t>(alpha);
    }
    return mask;
}

QByteArray renderCutOut(const QByteArray& picture, const Inference& inference)
{
    const std::optional<QImage> decoded = GrayBitmap::decode(picture, largestSide);
    if (!decoded || decoded->isNull())
        throw Failure(Failure::Kind::unreadable);
    const QImage& photo = *decoded;

    const std::vector<float> input = inputTensor(photo);
    if (!inference)
        throw Failure(Failure::Kind::render);
    const std::vector<float> output = inference(input);
    if (output.size() < planeSize)
        throw Failure(Failure::Kind::render);
    const std::vector<std::uint8_t> maskBytes = maskFromOutput(std::span<const float>(output.data(), planeSize));

    QImage mask(side, side, QImage::Format_Grayscale8);
    if (mask.isNull())
        throw Failure(Failure::Kind::render);
    for (int y = 0; y < side; ++y)
        std::memcpy(mask.scanLine(y), maskBytes.data() + std::size_t(y) * side, side);
    const QImage scaledMask = mask.scaled(photo.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QImage cutOut = photo.convertToFormat(QImage::Format_ARGB32);
    if (cutOut.isNull() || scaledMask.size() != cutOut.size())
        throw Failure(Failure::Kind::render);
    for (int y = 0; y < cutOut.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(cutOut.scanLine(y));
        const uchar* coverage = scaledMask.constScanLine(y);
        for (int x = 0; x < cutOut.width(); ++x)
            row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qAlpha(row[x]) * coverage[x] / 255);
    }
    cutOut = cutOut.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly))
        throw Failure(Failure::Kind::render);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(cutOut))
        throw Failure(Failure::Kind::render);
    return png;
}

} // namespace kc::ISNetBackground
