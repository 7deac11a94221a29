#include "LaserCore/imaging/ImageCrop.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/imaging/GrayBitmap.h"
#include "LaserCore/imaging/PictureToolsSupport.h"

#include <algorithm>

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
    const double w = pixelSize.width();
    const double h = pixelSize.height();
    const int left = pixels(r.minX() * w);
    const int top = pixels((1 - r.maxY()) * h);
    const int width = std::max(1, pixels(r.width * w));
    const int height = std::max(1, pixels(r.height * h));
    return QRect(left, top, width, height);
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
    // QImage::copy would pad with black beyond the edge; cutting keeps only real pixels.
    const QRect kept = pixelRect(rectangle, picture->size()).intersected(picture->rect());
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
