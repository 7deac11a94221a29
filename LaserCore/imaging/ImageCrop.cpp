#include "LaserCore/imaging/ImageCrop.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/imaging/GrayBitmap.h"
#include "LaserCore/imaging/PictureToolsSupport.h"

#include <algorithm>
#include <cstdint>

namespace kc {

namespace ImageCrop {

namespace {

constexpr double thinnest = 0.001;
constexpr int jpegQuality = 95;

Rect standardised(const Rect& r)
{
    Rect result(r.x, r.y, r.width, r.height);
    if (result.width < 0) {
        result.x += result.width;
        result.width = -result.width;
    }
    if (result.height < 0) {
        result.y += result.height;
        result.height = -result.height;
    }
    return result;
}

// Pixel coordinates are bounded by the decode size, so a saturating conversion is exact for
// every value that matters and harmless for any other.
int pixels(double value) { return saturatingRound<int>(value); }

} // namespace

Rect clamped(const Rect& rectangle)
{
    const Rect unit(0, 0, 1, 1);
    if (rectangle.isNull())
        return unit;
    const Rect r = standardised(rectangle);
    const double left = std::max(r.minX(), 0.0);
    const double right = std::min(r.maxX(), 1.0);
    const double bottom = std::max(r.minY(), 0.0);
    const double top = std::min(r.maxY(), 1.0);
    // Written so that not-a-number sides fail the test and fall back to the whole picture.
    if (!(right - left > thinnest && top - bottom > thinnest))
        return unit;
    return Rect(left, bottom, right - left, top - bottom);
}

QRect pixelRect(const Rect& rectangle, QSize pixelSize)
{
    const Rect r = clamped(rectangle);
    const double w = std::max(0, pixelSize.width());
    const double h = std::max(0, pixelSize.height());
    const std::int64_t left = pixels(r.minX() * w);
    const std::int64_t top = pixels((1 - r.maxY()) * h);
    const std::int64_t width = std::max(1, pixels(r.width * w));
    const std::int64_t height = std::max(1, pixels(r.height * h));
    // Rounding can reach one pixel past the edge; the cut never does. Clipping in 64 bits keeps
    // QRect's own arithmetic (right = left + width - 1) from overflowing on absurd sizes.
    const std::int64_t right = std::min<std::int64_t>(left + width, pixelSize.width());
    const std::int64_t bottom = std::min<std::int64_t>(top + height, pixelSize.height());
    if (right <= left || bottom <= top)
        return {};
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
}

std::optional<QByteArray> encoded(const QImage& image)
{
    if (image.hasAlphaChannel())
        return PictureToolsSupport::encodedPNG(image);
    return PictureToolsSupport::encodedJPEG(image, jpegQuality);
}

std::optional<QByteArray> crop(const QByteArray& data, const Rect& rectangle)
{
    const std::optional<QImage> picture = GrayBitmap::decode(data, decodeSize);
    if (!picture)
        return std::nullopt;
    const QRect kept = pixelRect(rectangle, picture->size());
    if (kept.isEmpty())
        return std::nullopt;
    const QImage cut = picture->copy(kept);
    if (cut.isNull())
        return std::nullopt;
    return encoded(cut);
}

} // namespace ImageCrop

JobItem cropped(const JobItem& item, const Rect& rectangle)
{
    const Rect r = ImageCrop::clamped(rectangle);
    JobItem result = item;
    result.width = r.width * item.width;
    result.height = r.height * item.height;
    const Point2 keptCentre = item.transform({item.x + r.midX() * item.width, item.y + r.midY() * item.height});
    result.x = keptCentre.x - result.width / 2;
    result.y = keptCentre.y - result.height / 2;
    if (result.clip) {
        for (Polyline& outline : *result.clip)
            for (Point2& point : outline.points)
                point = {(point.x - r.minX()) / r.width, (point.y - r.minY()) / r.height};
    }
    return result;
}

} // namespace kc
