#include "LaserCore/imaging/LaserReady.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/imaging/GrayBitmap.h"
#include "LaserCore/imaging/PictureToolsSupport.h"

#include <opencv2/imgproc.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace kc::LaserReady {

namespace {

// Pixels at most this opaque are too transparent to say anything about the picture's tones.
constexpr int faintestCountedAlpha = 8;

// Automatic levels: the darkest and lightest half per cent of the luminance are let go.
constexpr double autoLevelsClip = 0.005;
constexpr double autoLevelsSmallestSpan = 8.0 / 255.0;

// Rec. 709 luma, the weights a colour-controls desaturation uses.
constexpr double lumaRed = 0.2126;
constexpr double lumaGreen = 0.7152;
constexpr double lumaBlue = 0.0722;

constexpr double shadowAmount = 0.85;
constexpr double highlightAmount = 0.85;
constexpr double noiseLevel = 0.03;
constexpr double noiseSharpness = 0.5;
constexpr double unsharpRadius = 2.5;
constexpr double unsharpIntensity = 0.6;

struct Working {
    cv::Mat gray;  // CV_32FC1 in 0 … 1
    cv::Mat alpha; // CV_8UC1
};

using Histogram = std::array<std::int64_t, 256>;

// The first level whose running total exceeds the whole part of `share` of the counted pixels;
// 255 when none does.
int firstLevelBeyond(const Histogram& histogram, std::int64_t counted, double share)
{
    const auto limit = static_cast<std::int64_t>(static_cast<double>(counted) * share);
    std::int64_t running = 0;
    for (int level = 0; level < 256; ++level) {
        running += histogram[static_cast<std::size_t>(level)];
        if (running > limit)
            return level;
    }
    return 255;
}

double luma(const uchar* rgba) { return (lumaRed * rgba[0] + lumaGreen * rgba[1] + lumaBlue * rgba[2]) / 255.0; }

struct Levels {
    double lo = 0;
    double hi = 1;
};

// The automatic adjustment: a levels stretch found on the luminance and applied equally to the
// three channels, so colours keep their hue. A picture without a real
// spread of tones (a flat gray) is left alone.
Levels automaticLevels(const QImage& rgba)
{
    Histogram histogram{};
    std::int64_t counted = 0;
    for (int row = 0; row < rgba.height(); ++row) {
        const uchar* pixel = rgba.constScanLine(row);
        for (int column = 0; column < rgba.width(); ++column, pixel += 4) {
            if (pixel[3] <= faintestCountedAlpha)
                continue;
            ++histogram[static_cast<std::size_t>(std::clamp(saturatingRound<int>(luma(pixel) * 255), 0, 255))];
            ++counted;
        }
    }
    if (counted == 0)
        return {};
    const Levels found{firstLevelBeyond(histogram, counted, autoLevelsClip) / 255.0,
                       firstLevelBeyond(histogram, counted, 1 - autoLevelsClip) / 255.0};
    if (found.hi - found.lo < autoLevelsSmallestSpan)
        return {};
    return found;
}

// The automatic levels, then the colour controls' desaturation, in one pass so that the colour
// picture is never held in floating point: each channel is stretched and clamped on its own,
// then the channels are weighed into gray.
Working desaturated(const QImage& picture)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const Levels levels = automaticLevels(rgba);
    const double scale = 1 / (levels.hi - levels.lo);
    auto stretched = [&](uchar channel) { return std::clamp((channel / 255.0 - levels.lo) * scale, 0.0, 1.0); };

    Working working;
    if (rgba.isNull())
        return working;
    working.gray.create(rgba.height(), rgba.width(), CV_32FC1);
    working.alpha.create(rgba.height(), rgba.width(), CV_8UC1);
    for (int row = 0; row < rgba.height(); ++row) {
        const uchar* pixel = rgba.constScanLine(row);
        auto* gray = working.gray.ptr<float>(row);
        auto* alpha = working.alpha.ptr<uchar>(row);
        for (int column = 0; column < rgba.width(); ++column, pixel += 4) {
            gray[column] = static_cast<float>(lumaRed * stretched(pixel[0]) + lumaGreen * stretched(pixel[1])
                                              + lumaBlue * stretched(pixel[2]));
            alpha[column] = pixel[3];
        }
    }
    return working;
}

// Lifts the shadows and tempers the highlights: both bends vanish at black and white, and for
// amounts in 0 … 1 the curve stays rising, so no tones swap places.
void adjustHighlightsAndShadows(cv::Mat& gray)
{
    gray.forEach<float>([](float& value, const int*) {
        const double v = std::clamp(static_cast<double>(value), 0.0, 1.0);
        const double shadowLift = shadowAmount * v * (1 - v) * (1 - v);
        const double highlightDrop = (1 - highlightAmount) * v * v * (1 - v);
        value = static_cast<float>(v + shadowLift - highlightDrop);
    });
}

// Edge-preserving smoothing of differences about the noise level, then the softened edges
// sharpened back by the sharpness amount.
cv::Mat noiseReduced(const cv::Mat& gray)
{
    cv::Mat smooth;
    cv::bilateralFilter(gray, smooth, 5, noiseLevel, 1.5, cv::BORDER_REPLICATE);
    cv::Mat blurred;
    cv::GaussianBlur(smooth, blurred, cv::Size(0, 0), 1.0, 1.0, cv::BORDER_REPLICATE);
    cv::Mat result;
    cv::addWeighted(smooth, 1 + noiseSharpness, blurred, -noiseSharpness, 0, result);
    return result;
}

void unsharpMask(cv::Mat& gray)
{
    cv::Mat blurred;
    cv::GaussianBlur(gray, blurred, cv::Size(0, 0), unsharpRadius, unsharpRadius, cv::BORDER_REPLICATE);
    cv::addWeighted(gray, 1 + unsharpIntensity, blurred, -unsharpIntensity, 0, gray);
}

// The gray picture with its alpha as a premultiplied RGBA8888 image.
QImage rendered(const cv::Mat& gray, const cv::Mat& alpha)
{
    QImage image(gray.cols, gray.rows, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return image;
    for (int row = 0; row < gray.rows; ++row) {
        const auto* value = gray.ptr<float>(row);
        const auto* opacity = alpha.ptr<uchar>(row);
        uchar* out = image.scanLine(row);
        for (int column = 0; column < gray.cols; ++column) {
            const double v = std::clamp(static_cast<double>(value[column]), 0.0, 1.0);
            const auto level = static_cast<uchar>(std::clamp(saturatingRound<int>(v * opacity[column]), 0, 255));
            out[4 * column + 0] = level;
            out[4 * column + 1] = level;
            out[4 * column + 2] = level;
            out[4 * column + 3] = opacity[column];
        }
    }
    return image;
}

bool isOpaque(const QImage& premultipliedRGBA)
{
    for (int row = 0; row < premultipliedRGBA.height(); ++row) {
        const uchar* pixel = premultipliedRGBA.constScanLine(row);
        for (int column = 0; column < premultipliedRGBA.width(); ++column, pixel += 4)
            if (pixel[3] != 255)
                return false;
    }
    return true;
}

// The red channel of an opaque gray picture (red, green and blue are equal) as a gray image.
QImage grayChannel(const QImage& premultipliedRGBA)
{
    QImage gray(premultipliedRGBA.size(), QImage::Format_Grayscale8);
    if (gray.isNull())
        return gray;
    for (int row = 0; row < gray.height(); ++row) {
        const uchar* pixel = premultipliedRGBA.constScanLine(row);
        uchar* out = gray.scanLine(row);
        for (int column = 0; column < gray.width(); ++column, pixel += 4)
            out[column] = pixel[0];
    }
    return gray;
}

} // namespace

QImage stretchedLevels(QImage premultipliedRGBA)
{
    QImage image = premultipliedRGBA.format() == QImage::Format_RGBA8888_Premultiplied
                       ? std::move(premultipliedRGBA)
                       : premultipliedRGBA.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return image;

    auto unpremultipliedRed = [](const uchar* pixel) { return pixel[0] * 255.0 / pixel[3]; };

    Histogram histogram{};
    std::int64_t counted = 0;
    for (int row = 0; row < image.height(); ++row) {
        const uchar* pixel = image.constScanLine(row);
        for (int column = 0; column < image.width(); ++column, pixel += 4) {
            if (pixel[3] <= faintestCountedAlpha)
                continue;
            const int level = std::min(255, static_cast<int>(unpremultipliedRed(pixel)));
            ++histogram[static_cast<std::size_t>(level)];
            ++counted;
        }
    }
    if (counted == 0)
        return image;

    const int lo = firstLevelBeyond(histogram, counted, 0.01);
    const int hi = firstLevelBeyond(histogram, counted, 0.99);
    if (hi - lo < 8)
        return image;

    const double scale = 255.0 / (hi - lo);
    for (int row = 0; row < image.height(); ++row) {
        uchar* pixel = image.scanLine(row);
        for (int column = 0; column < image.width(); ++column, pixel += 4) {
            const int alpha = pixel[3];
            if (alpha == 0)
                continue;
            const double stretched = std::clamp(scale * (unpremultipliedRed(pixel) - lo), 0.0, 255.0);
            const auto value = static_cast<uchar>(std::clamp(saturatingRound<int>(stretched * alpha / 255.0), 0, 255));
            pixel[0] = pixel[1] = pixel[2] = value;
        }
    }
    return image;
}

std::optional<QByteArray> enhance(const QByteArray& data)
{
    Working working;
    try {
        {
            // Scoped so the decoded colour picture is freed before the filters allocate.
            const std::optional<QImage> picture = GrayBitmap::decode(data, largestPixelSize);
            if (!picture || picture->width() < 1 || picture->height() < 1)
                return std::nullopt;
            working = desaturated(*picture);
            if (working.gray.empty())
                return std::nullopt;
        }
        adjustHighlightsAndShadows(working.gray);
        working.gray = noiseReduced(working.gray);
        unsharpMask(working.gray);
    } catch (const cv::Exception&) {
        // OpenCV fails here only when its buffers cannot be had: no picture can be made.
        return std::nullopt;
    }

    const QImage result = stretchedLevels(rendered(working.gray, working.alpha));
    if (result.isNull())
        return std::nullopt;
    // An opaque result is stored as one gray channel: the same pixels in a quarter of the data.
    if (isOpaque(result))
        return PictureToolsSupport::encodedPNG(grayChannel(result));
    return PictureToolsSupport::encodedPNG(result);
}

} // namespace kc::LaserReady
