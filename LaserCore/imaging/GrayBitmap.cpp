#include "LaserCore/imaging/GrayBitmap.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/imaging/JpegRows.h"
#include "LaserCore/imaging/PictureDecoder.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

namespace kc {

namespace {

bool isAllowedSize(int width, int height)
{
    return width > 0 && height > 0 && static_cast<std::int64_t>(width) * height <= GrayBitmap::maxPixelCount;
}

// The picture at its own size, flattened onto white (premultiplied colour plus the white that
// shows through), as gray levels; and its opacity when asked.
struct SourcePlanes {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> gray;
    std::vector<std::uint8_t> opacity;
};

std::uint8_t luminance(int red, int green, int blue)
{
    return static_cast<std::uint8_t>((red * 299 + green * 587 + blue * 114 + 500) / 1000);
}

SourcePlanes flattenOnWhite(const QImage& picture, bool wantGray, bool wantOpacity)
{
    SourcePlanes planes;
    planes.width = picture.width();
    planes.height = picture.height();
    const std::size_t count = static_cast<std::size_t>(planes.width) * planes.height;
    if (wantGray)
        planes.gray.resize(count);
    if (wantOpacity)
        planes.opacity.assign(count, 255);

    if (picture.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < planes.height && wantGray; ++y)
            std::copy_n(picture.constScanLine(y), planes.width, planes.gray.begin() + std::ptrdiff_t(y) * planes.width);
        return planes;
    }
    const bool hasAlpha = picture.hasAlphaChannel();
    const QImage::Format wanted = hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const QImage converted = picture.format() == wanted ? picture : picture.convertToFormat(wanted);
    for (int y = 0; y < planes.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(converted.constScanLine(y));
        const std::size_t row = static_cast<std::size_t>(y) * planes.width;
        for (int x = 0; x < planes.width; ++x) {
            const QRgb pixel = line[x];
            const int opacity = hasAlpha ? qAlpha(pixel) : 255;
            const int clear = 255 - opacity;
            if (wantGray)
                planes.gray[row + x] = luminance(std::min(255, qRed(pixel) + clear),
                                                 std::min(255, qGreen(pixel) + clear),
                                                 std::min(255, qBlue(pixel) + clear));
            if (wantOpacity)
                planes.opacity[row + x] = static_cast<std::uint8_t>(opacity);
        }
    }
    return planes;
}

// A plain JPEG's gray levels, row by row as it decodes, without the 32-bit picture of the whole
// photo that decodeUpright would make first: the same levels flattenOnWhite computes from it.
// Nothing for any other picture.
std::optional<SourcePlanes> plainJpegGray(const QByteArray& data)
{
    SourcePlanes planes;
    const auto readRow = [&planes](QSize size, int row, const std::uint8_t* pixels, int components) {
        if (planes.gray.empty()) {
            planes.width = size.width();
            planes.height = size.height();
            planes.gray.resize(static_cast<std::size_t>(planes.width) * planes.height);
        }
        std::uint8_t* out = planes.gray.data() + static_cast<std::ptrdiff_t>(row) * planes.width;
        if (components == 1) {
            std::copy_n(pixels, planes.width, out);
            return;
        }
        for (int x = 0; x < planes.width; ++x, pixels += 3)
            out[x] = luminance(pixels[0], pixels[1], pixels[2]);
    };
    const std::int64_t maxPixels =
        static_cast<std::int64_t>(PictureDecoder::allocationLimitMegabytes) * 1024 * 1024 / 4;
    if (!JpegRows::read(data, GrayBitmap::decodingSize, maxPixels, readRow))
        return std::nullopt;
    return planes;
}

// The same for a plain colour JPEG larger than the decoding size, read at the size
// decodeUpright gives it: only the gray result and a few rows are held, never the 32-bit picture.
std::optional<SourcePlanes> largePlainJpegGray(const QByteArray& data)
{
    const std::optional<QSize> stored = PictureDecoder::uprightSize(data);
    if (!stored || std::max(stored->width(), stored->height()) <= GrayBitmap::decodingSize
        || PictureDecoder::oversizedPicture(data))
        return std::nullopt;
    const std::optional<QSize> target = PictureDecoder::decodedSize(data, GrayBitmap::decodingSize);
    if (!target)
        return std::nullopt;
    SourcePlanes planes;
    planes.width = target->width();
    planes.height = target->height();
    planes.gray.resize(static_cast<std::size_t>(planes.width) * planes.height);
    const auto readRow = [&planes](int row, const QRgb* pixels) {
        std::uint8_t* out = planes.gray.data() + static_cast<std::ptrdiff_t>(row) * planes.width;
        for (int x = 0; x < planes.width; ++x)
            out[x] = luminance(qRed(pixels[x]), qGreen(pixels[x]), qBlue(pixels[x]));
    };
    if (!JpegRows::readShrunk(data, *target, PictureDecoder::maxScaledJpegPixelCount, readRow))
        return std::nullopt;
    return planes;
}

// Stretches a plane to width × height: area averaging when it shrinks in both directions (no
// aliasing of fine detail), bilinear interpolation otherwise.
std::vector<std::uint8_t> stretched(const std::vector<std::uint8_t>& plane, int sourceWidth, int sourceHeight,
                                    int width, int height)
{
    if (sourceWidth == width && sourceHeight == height)
        return plane;
    std::vector<std::uint8_t> result(static_cast<std::size_t>(width) * height);
    const cv::Mat source(sourceHeight, sourceWidth, CV_8UC1, const_cast<std::uint8_t*>(plane.data()));
    cv::Mat target(height, width, CV_8UC1, result.data());
    const bool shrinking = width <= sourceWidth && height <= sourceHeight;
    cv::resize(source, target, target.size(), 0, 0, shrinking ? cv::INTER_AREA : cv::INTER_LINEAR);
    return result;
}

struct RenderedPlanes {
    std::optional<GrayBitmap> gray;
    std::optional<std::vector<std::uint8_t>> opacity;
};

RenderedPlanes renderPlanes(const QImage& picture, int width, int height, bool wantGray, bool wantOpacity)
{
    if (picture.isNull() || !isAllowedSize(width, height))
        return {};
    try {
        SourcePlanes planes = flattenOnWhite(picture, wantGray, wantOpacity);
        RenderedPlanes rendered;
        if (wantGray)
            rendered.gray = GrayBitmap(width, height, stretched(planes.gray, planes.width, planes.height, width, height));
        if (wantOpacity)
            rendered.opacity = stretched(planes.opacity, planes.width, planes.height, width, height);
        return rendered;
    } catch (const std::bad_alloc&) {
        return {};
    } catch (const cv::Exception&) {
        return {};
    }
}

// renderPlanes' gray result for a plain JPEG, read without the 32-bit picture.
std::optional<GrayBitmap> plainJpegBitmap(const QByteArray& data, int width, int height)
{
    try {
        std::optional<SourcePlanes> planes = plainJpegGray(data);
        if (!planes)
            planes = largePlainJpegGray(data);
        if (!planes)
            return std::nullopt;
        return GrayBitmap(width, height, stretched(planes->gray, planes->width, planes->height, width, height));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
}

std::array<std::uint8_t, 256> toneTable(const ImageAdjustments& adjustments)
{
    std::array<std::uint8_t, 256> table{};
    const double exponent = 1.0 / std::max(adjustments.gamma, 0.05);
    const double slope = (adjustments.contrast + 1) / std::max(1 - adjustments.contrast, 0.0001);
    for (int level = 0; level < 256; ++level) {
        const double v = std::pow(level / 255.0, exponent);
        double x = slope * (v - 0.5) + 0.5 + adjustments.brightness;
        x = std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
        if (adjustments.invert)
            x = 1 - x;
        table[level] = static_cast<std::uint8_t>(roundHalfAwayFromZero(x * 255));
    }
    return table;
}

bool isNeutral(const std::array<std::uint8_t, 256>& table)
{
    for (int level = 0; level < 256; ++level) {
        if (table[static_cast<std::size_t>(level)] != level)
            return false;
    }
    return true;
}

// The tone table applied to the picture's own gray rather than to the picture flattened onto
// white: a pixel of opacity a (of 255) laid on white shows 255 − a × (255 − gray) ÷ 255, so its
// gray is taken back out of the flattened level, looked up, and laid on white again. Transparent
// pixels stay white whatever the table does to white (a darker or flatter picture would otherwise
// burn a cut-out's removed background as a veil of dots), partly transparent ones keep their
// share of the adjusted darkness, and opaque ones are looked up as ever.
void toneUnderOpacity(GrayBitmap& bitmap, const std::vector<std::uint8_t>& opacity,
                      const std::array<std::uint8_t, 256>& table)
{
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) {
        const int a = opacity[i];
        std::uint8_t& pixel = bitmap.pixels[i];
        if (a == 255) {
            pixel = table[pixel];
        } else if (a == 0) {
            pixel = 255;
        } else {
            const double gray = std::clamp(255 - (255.0 - pixel) * 255 / a, 0.0, 255.0);
            const int adjusted = table[static_cast<std::size_t>(roundHalfAwayFromZero(gray))];
            const double shown = 255 - (255.0 - adjusted) * a / 255;
            pixel = static_cast<std::uint8_t>(std::clamp(roundHalfAwayFromZero(shown), 0.0, 255.0));
        }
    }
}

// Tone table, then sharpening; the neutral table leaves the pixels alone. With `opacity`, the
// table is applied under it (toneUnderOpacity).
void adjustInPlace(GrayBitmap& bitmap, const std::array<std::uint8_t, 256>& table, double sharpen,
                   const std::vector<std::uint8_t>* opacity = nullptr)
{
    if (opacity) {
        toneUnderOpacity(bitmap, *opacity, table);
    } else if (!isNeutral(table)) {
        for (std::uint8_t& pixel : bitmap.pixels)
            pixel = table[pixel];
    }
    if (sharpen > 0)
        bitmap = bitmap.sharpened(sharpen);
}

void adjustInPlace(GrayBitmap& bitmap, const ImageAdjustments& adjustments)
{
    adjustInPlace(bitmap, toneTable(adjustments), adjustments.sharpen);
}

} // namespace

GrayBitmap::GrayBitmap(int width_, int height_, std::vector<std::uint8_t> pixels_)
    : width(width_), height(height_), pixels(std::move(pixels_))
{
}

GrayBitmap::GrayBitmap(int width_, int height_, std::uint8_t fill)
    : width(std::max(0, width_)), height(std::max(0, height_)),
      pixels(static_cast<std::size_t>(width) * height, fill)
{
}

std::optional<QImage> GrayBitmap::decode(const QByteArray& data, int maxPixelSize)
{
    return PictureDecoder::decodeUpright(data, maxPixelSize);
}

std::optional<GrayBitmap> GrayBitmap::render(const QImage& image, int width, int height)
{
    return renderPlanes(image, width, height, true, false).gray;
}

std::optional<std::vector<std::uint8_t>> GrayBitmap::alpha(const QImage& image, int width, int height)
{
    return renderPlanes(image, width, height, false, true).opacity;
}

std::optional<GrayBitmap> GrayBitmap::decode(const QByteArray& data, int width, int height)
{
    if (!isAllowedSize(width, height))
        return std::nullopt;
    if (std::optional<GrayBitmap> plain = plainJpegBitmap(data, width, height))
        return plain;
    const std::optional<QImage> picture = decode(data, decodingSize);
    if (!picture)
        return std::nullopt;
    return render(*picture, width, height);
}

std::optional<GrayBitmap> GrayBitmap::decode(const QByteArray& data, int width, int height,
                                             const ImageAdjustments& adjustments)
{
    if (!isAllowedSize(width, height))
        return std::nullopt;
    if (std::optional<GrayBitmap> plain = plainJpegBitmap(data, width, height)) {
        // A JPEG has no transparency to restore after inversion.
        adjustInPlace(*plain, adjustments);
        return plain;
    }
    const std::optional<QImage> picture = decode(data, decodingSize);
    if (!picture)
        return std::nullopt;
    // Inversion would turn transparent areas black; they are put back to white afterwards. Any
    // other tone change is made under the picture's opacity, so transparent areas stay white.
    const std::array<std::uint8_t, 256> table = toneTable(adjustments);
    const bool hasAlpha = picture->hasAlphaChannel();
    const bool restoreTransparency = adjustments.invert && hasAlpha;
    const bool toneUnderTransparency = !adjustments.invert && hasAlpha && !isNeutral(table);
    RenderedPlanes planes = renderPlanes(*picture, width, height, true, restoreTransparency || toneUnderTransparency);
    if (!planes.gray)
        return std::nullopt;
    GrayBitmap result = std::move(*planes.gray);
    if (toneUnderTransparency && !planes.opacity)
        return std::nullopt;
    adjustInPlace(result, table, adjustments.sharpen, toneUnderTransparency ? &*planes.opacity : nullptr);
    if (restoreTransparency && planes.opacity) {
        const std::vector<std::uint8_t>& opacity = *planes.opacity;
        for (std::size_t i = 0; i < result.pixels.size(); ++i) {
            const int a = opacity[i];
            if (a == 255)
                continue;
            const double blended = (1 - a / 255.0) * 255 + result.pixels[i] * (a / 255.0);
            result.pixels[i] = static_cast<std::uint8_t>(std::clamp(roundHalfAwayFromZero(blended), 0.0, 255.0));
        }
    }
    return result;
}

GrayBitmap GrayBitmap::adjusted(const ImageAdjustments& adjustments) const
{
    GrayBitmap result = *this;
    adjustInPlace(result, adjustments);
    return result;
}

GrayBitmap GrayBitmap::sharpened(double amount) const
{
    if (width <= 0 || height <= 0 || !std::isfinite(amount))
        return *this;
    GrayBitmap result(width, height, std::uint8_t{0});
    for (int y = 0; y < height; ++y) {
        const int rows[3] = {std::max(y - 1, 0), y, std::min(y + 1, height - 1)};
        for (int x = 0; x < width; ++x) {
            const int columns[3] = {std::max(x - 1, 0), x, std::min(x + 1, width - 1)};
            int sum = 0;
            for (int row : rows)
                for (int column : columns)
                    sum += at(column, row);
            const int e = at(x, y);
            const double value = std::floor(e + (9 * e - sum) * amount / 9 + 0.5);
            result.at(x, y) = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
        }
    }
    return result;
}

QImage GrayBitmap::image() const
{
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height)
        return {};
    QImage result(width, height, QImage::Format_Grayscale8);
    if (result.isNull())
        return {};
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.begin() + std::ptrdiff_t(y) * width, width, result.scanLine(y));
    return result;
}

std::optional<QSizeF> GrayBitmap::pixelSize(const QByteArray& data)
{
    const std::optional<QSize> size = PictureDecoder::uprightSize(data);
    if (!size)
        return std::nullopt;
    return QSizeF(size->width(), size->height());
}

} // namespace kc
