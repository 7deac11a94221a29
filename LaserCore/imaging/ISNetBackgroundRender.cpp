#include "LaserCore/imaging/ISNetBackgroundRender.h"

#include "LaserCore/imaging/GrayBitmap.h"
#include "LaserCore/imaging/ISNetBackgroundFailure.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kc::ISNetBackground {

namespace {

constexpr int largestSide = 4096;

// Where one output pixel of a growing stretch reads: the source pixel at `index` and, at
// `weight` / 256, the one after it.
struct Sample {
    int index = 0;
    int weight = 0;
};

// QImage's smooth scaling when it grows a side of `source` pixels to `target` (at least as many):
// the output pixel centres mapped onto the source in 1/65536 steps, the weight the fraction's top
// byte, and no weight at either end.
std::vector<Sample> growingSamples(int source, int target)
{
    std::vector<Sample> samples(static_cast<std::size_t>(target));
    std::int64_t position = std::int64_t{0x8000} * source / target - 0x8000;
    const std::int64_t step = (std::int64_t{source} << 16) / target;
    for (Sample& sample : samples) {
        const std::int64_t pixel = position >> 16;
        sample.index = static_cast<int>(std::max<std::int64_t>(pixel, 0));
        sample.weight = pixel < 0 || pixel >= source - 1 ? 0 : static_cast<int>((position >> 8) & 0xff);
        position += step;
    }
    return samples;
}

int blend(int from, int to, int weight)
{
    return (from * (256 - weight) + to * weight) >> 8;
}

// The side × side mask stretched to the photo's size, row by row, with the values QImage's smooth
// scaling gives. When the mask grows both ways each row is computed here on the one channel (the
// same interpolation, in the same order and the same integer steps as Qt's on each channel of a
// 32-bit copy), without the whole-picture copies; otherwise Qt scales it.
class StretchedMask {
public:
    StretchedMask(const std::vector<std::uint8_t>& mask, QSize size)
        : mask_(mask)
    {
        if (size.width() < side || size.height() < side) {
            const QImage small(mask.data(), side, side, side, QImage::Format_Grayscale8);
            scaled_ = small.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (scaled_.size() != size || scaled_.format() != QImage::Format_Grayscale8)
                throw Failure(Failure::Kind::render);
            return;
        }
        columns_ = growingSamples(side, size.width());
        rows_ = growingSamples(side, size.height());
        row_.resize(columns_.size());
    }

    // Row `y` of the stretched mask, valid until the next call.
    const std::uint8_t* row(int y)
    {
        if (!scaled_.isNull())
            return scaled_.constScanLine(y);
        // Qt blends the two source rows first and then across, rounding down after each step.
        const std::uint8_t* top = mask_.data() + std::size_t(rows_[y].index) * side;
        const int down = rows_[y].weight;
        for (int x = 0; x < side; ++x)
            line_[x] = static_cast<std::uint8_t>(down > 0 ? blend(top[x], top[x + side], down) : top[x]);
        for (std::size_t x = 0; x < columns_.size(); ++x) {
            const Sample column = columns_[x];
            row_[x] = static_cast<std::uint8_t>(
                column.weight > 0 ? blend(line_[column.index], line_[column.index + 1], column.weight) : line_[column.index]);
        }
        return row_.data();
    }

private:
    const std::vector<std::uint8_t>& mask_;
    QImage scaled_;
    std::vector<Sample> columns_;
    std::vector<Sample> rows_;
    std::array<std::uint8_t, side> line_{};
    std::vector<std::uint8_t> row_;
};

// What a colour channel becomes at each opacity when the cut-out is premultiplied and the PNG
// writer divides the opacity out again: [opacity][level]. The conversions the writer would run
// make it: their division rounds as the processor's vector unit does, which the plain formula
// (qUnpremultiply) misses by one here and there.
using RoundTrip = std::array<std::array<std::uint8_t, 256>, 256>;

const RoundTrip& premultipliedRoundTrip()
{
    static const RoundTrip table = [] {
        QImage levels(256, 256, QImage::Format_ARGB32);
        for (int alpha = 0; alpha < 256; ++alpha) {
            auto* row = reinterpret_cast<QRgb*>(levels.scanLine(alpha));
            for (int level = 0; level < 256; ++level)
                row[level] = qRgba(level, level, level, alpha);
        }
        const QImage back =
            levels.convertToFormat(QImage::Format_ARGB32_Premultiplied).convertToFormat(QImage::Format_ARGB32);
        if (back.isNull())
            throw Failure(Failure::Kind::render);
        RoundTrip made{};
        for (int alpha = 0; alpha < 256; ++alpha) {
            const auto* row = reinterpret_cast<const QRgb*>(back.constScanLine(alpha));
            for (int level = 0; level < 256; ++level)
                made[alpha][level] = static_cast<std::uint8_t>(qRed(row[level]));
        }
        return made;
    }();
    return table;
}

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
    std::optional<QImage> decoded = GrayBitmap::decode(picture, largestSide);
    if (!decoded || decoded->isNull())
        throw Failure(Failure::Kind::unreadable);
    QImage photo = std::move(*decoded);
    decoded.reset();
    const QSize size = photo.size();

    const std::vector<float> input = inputTensor(photo);
    if (!inference)
        throw Failure(Failure::Kind::render);
    const std::vector<float> output = inference(input);
    if (output.size() < planeSize)
        throw Failure(Failure::Kind::render);
    const std::vector<std::uint8_t> maskBytes = maskFromOutput(std::span<const float>(output.data(), planeSize));

    StretchedMask coverage(maskBytes, size);

    // The photo's own pixels become the cut-out: each pixel's opacity multiplied by the mask, and
    // its colour what the premultiplied pixel gives back when the PNG writer unpremultiplies it.
    QImage cutOut = std::move(photo);
    const bool opaque = cutOut.format() == QImage::Format_RGB32;
    if (!opaque && cutOut.format() != QImage::Format_ARGB32)
        cutOut.convertTo(QImage::Format_ARGB32);
    if (cutOut.isNull() || cutOut.size() != size)
        throw Failure(Failure::Kind::render);
    const RoundTrip& roundTrip = premultipliedRoundTrip();
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(cutOut.scanLine(y));
        const std::uint8_t* kept = coverage.row(y);
        for (int x = 0; x < size.width(); ++x) {
            const QRgb pixel = row[x];
            const int alpha = (opaque ? 255 : qAlpha(pixel)) * kept[x] / 255;
            const std::array<std::uint8_t, 256>& channel = roundTrip[alpha];
            row[x] = qRgba(channel[qRed(pixel)], channel[qGreen(pixel)], channel[qBlue(pixel)], alpha);
        }
    }
    if (opaque)
        cutOut.reinterpretAsFormat(QImage::Format_ARGB32);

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
