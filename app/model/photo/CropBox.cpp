/*
 * Computes the crop box as fractions of the shown picture while handles are dragged or a shape is
 * chosen, and converts it to the picture's own space at the end. A drag works from the box saved
 * at its first change, so `endDrag` must close it before another begins. Shapes are given in
 * millimetres and pass through `boxAspect`, because a fraction of the width and an equal fraction
 * of the height are different lengths unless the item is square.
 */
#include "app/model/photo/CropBox.h"

#include <algorithm>

namespace kc {

namespace {

constexpr double nearest = 0.02; // a side never comes closer than this to the opposite one
// Floor for the item sizes used as divisors in `displaySize` and `boxAspect`.
constexpr double smallest = 0.001;

} // namespace

QString CropBox::label(Ratio ratio)
{
    switch (ratio) {
    case Ratio::free: return QStringLiteral("Free");
    case Ratio::square: return QStringLiteral("Square");
    case Ratio::r43: return QStringLiteral("4 : 3");
    case Ratio::r34: return QStringLiteral("3 : 4");
    case Ratio::r32: return QStringLiteral("3 : 2");
    case Ratio::r23: return QStringLiteral("2 : 3");
    case Ratio::r57: return QStringLiteral("5 : 7");
    }
    return {};
}

std::optional<double> CropBox::aspect(Ratio ratio)
{
    switch (ratio) {
    case Ratio::free: return std::nullopt;
    case Ratio::square: return 1.0;
    case Ratio::r43: return 4.0 / 3.0;
    case Ratio::r34: return 3.0 / 4.0;
    case Ratio::r32: return 3.0 / 2.0;
    case Ratio::r23: return 2.0 / 3.0;
    case Ratio::r57: return 5.0 / 7.0;
    }
    return std::nullopt;
}

bool CropBox::movesLeft(Handle h) { return h == Handle::topLeft || h == Handle::left || h == Handle::bottomLeft; }
bool CropBox::movesRight(Handle h) { return h == Handle::topRight || h == Handle::right || h == Handle::bottomRight; }
bool CropBox::movesTop(Handle h) { return h == Handle::topLeft || h == Handle::top || h == Handle::topRight; }
bool CropBox::movesBottom(Handle h) { return h == Handle::bottomLeft || h == Handle::bottom || h == Handle::bottomRight; }
// A corner moves a side on both axes: `topLeft` passes a test in each half, `top` only in the
// second, `move` in neither.
bool CropBox::isCorner(Handle h) { return (movesLeft(h) || movesRight(h)) && (movesTop(h) || movesBottom(h)); }

QSizeF CropBox::displaySize(double itemWidth, double itemHeight)
{
    const double height = itemHeight > smallest ? itemHeight : smallest;
    const double r = itemWidth / height;
    // The side that reaches its limit first decides: 200 × 100 mm has r = 2, above about 1.39, and
    // gives 640 × 320; 100 × 100 mm gives 460 × 460.
    QSizeF size = r > 640.0 / 460.0 ? QSizeF(640, 640 / r) : QSizeF(460 * r, 460);
    // A zero-wide item (or one whose ratio is not a number) must not leave the view a zero to divide by.
    if (!(size.width() >= 1))
        size.setWidth(1);
    if (!(size.height() >= 1))
        size.setHeight(1);
    return size;
}

bool CropBox::isWhole() const
{
    // Compared exactly, so a box that rounding leaves a hair short of the full picture does not
    // count as whole.
    return box_.x == 0 && box_.y == 0 && box_.width == 1 && box_.height == 1;
}

std::optional<double> CropBox::boxAspect() const
{
    const std::optional<double> shape = aspect(ratio_);
    if (!shape)
        return std::nullopt;
    // For a square on a 100 × 50 mm item this is 1 × 50 / 100 = 0.5: a box 0.5 wide and 1 high
    // keeps 50 × 50 mm.
    return *shape * itemHeight_ / std::max(itemWidth_, smallest);
}

void CropBox::dragBox(Handle handle, double dx, double dy, const QSizeF& display)
{
    // dx and dy cover the whole drag so far, so each change is applied to the saved box; applied
    // to the current one, they would add up.
    if (!start_)
        start_ = box_;
    const Rect s = *start_;
    const double ux = dx / display.width();
    const double uy = dy / display.height();
    if (handle == Handle::move) {
        box_ = Rect(std::min(1 - s.width, std::max(0.0, s.x + ux)), std::min(1 - s.height, std::max(0.0, s.y + uy)),
                    s.width, s.height);
        return;
    }
    const double sMinX = s.x;
    const double sMaxX = s.x + s.width;
    const double sMinY = s.y;
    const double sMaxY = s.y + s.height;
    double minX = sMinX, maxX = sMaxX, minY = sMinY, maxY = sMaxY;
    if (movesLeft(handle))
        minX = std::min(std::max(0.0, sMinX + ux), sMaxX - nearest);
    if (movesRight(handle))
        maxX = std::max(std::min(1.0, sMaxX + ux), sMinX + nearest);
    if (movesTop(handle))
        minY = std::min(std::max(0.0, sMinY + uy), sMaxY - nearest);
    if (movesBottom(handle))
        maxY = std::max(std::min(1.0, sMaxY + uy), sMinY + nearest);
    const std::optional<double> a = boxAspect();
    // Side handles move their side alone, even when a shape is chosen.
    if (!isCorner(handle) || !a || !(*a > 0)) {
        box_ = Rect(minX, minY, maxX - minX, maxY - minY);
        return;
    }
    const bool left = movesLeft(handle);
    const bool top = movesTop(handle);
    // Room from the fixed opposite corner to the picture's edge, the most the box can take without
    // moving that corner.
    const double roomX = left ? sMaxX : 1 - sMinX;
    const double roomY = top ? sMaxY : 1 - sMinY;
    double w = std::max(nearest, maxX - minX);
    double h = 0;
    // The width leads and the height follows from it. With a = 0.5 and w = 0.4 the height would be
    // 0.8; if roomY is 0.6, the box becomes 0.3 × 0.6.
    if (w / *a > roomY) {
        w = roomY * *a;
        h = roomY;
    } else {
        h = w / *a;
    }
    if (w > roomX) {
        w = roomX;
        h = roomX / *a;
    }
    box_ = Rect(left ? sMaxX - w : sMinX, top ? sMaxY - h : sMinY, w, h);
}

void CropBox::setRatio(Ratio ratio)
{
    if (ratio == ratio_)
        return;
    ratio_ = ratio;
    const std::optional<double> a = boxAspect();
    if (!a || !(*a > 0))
        return;
    const double width = *a < 1 ? *a : 1;
    const double height = *a < 1 ? 1 : 1 / *a;
    // Clamping the centre keeps the new box inside: a width of 0.5 allows centres from 0.25 to
    // 0.75.
    const double centreX = std::clamp(box_.x + box_.width / 2, width / 2, 1 - width / 2);
    const double centreY = std::clamp(box_.y + box_.height / 2, height / 2, 1 - height / 2);
    box_ = Rect(centreX - width / 2, centreY - height / 2, width, height);
}

void CropBox::reset()
{
    box_ = Rect(0, 0, 1, 1);
    ratio_ = Ratio::free;
    // Otherwise the next `dragBox` would still measure from the box before the reset.
    start_.reset();
}

Rect CropBox::cropRect(bool flipX, bool flipY) const
{
    const double maxX = box_.x + box_.width;
    const double maxY = box_.y + box_.height;
    // Turning y over swaps the edges, so the lower edge becomes the origin: y 0.1 with height 0.3
    // gives 0.6. With flipY the two reversals cancel out and y stays.
    return Rect(flipX ? 1 - maxX : box_.x, flipY ? box_.y : 1 - maxY, box_.width, box_.height);
}

} // namespace kc
