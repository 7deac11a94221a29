#pragma once

#include "LaserCore/geometry/Rect.h"

#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

namespace kc {

// The crop sheet's box arithmetic, free of widgets. The box is in view units: fractions of the
// shown (upright, mirrored as the item is) picture's width and height, y from the top.
class CropBox {
public:
    enum class Ratio { free, square, r43, r34, r32, r23, r57 };
    static constexpr std::array<Ratio, 7> ratios{Ratio::free, Ratio::square, Ratio::r43, Ratio::r34,
                                                 Ratio::r32, Ratio::r23, Ratio::r57};
    static QString label(Ratio ratio);
    // Width ÷ height of the kept part in millimetres; none for free.
    static std::optional<double> aspect(Ratio ratio);

    enum class Handle { move, topLeft, top, topRight, right, bottomRight, bottom, bottomLeft, left };
    static constexpr std::array<Handle, 9> handles{Handle::move,        Handle::topLeft, Handle::top,
                                                   Handle::topRight,    Handle::right,   Handle::bottomRight,
                                                   Handle::bottom,      Handle::bottomLeft, Handle::left};
    static bool movesLeft(Handle handle);
    static bool movesRight(Handle handle);
    static bool movesTop(Handle handle);
    static bool movesBottom(Handle handle);
    static bool isCorner(Handle handle);

    // The picture area in points for an item of that size (mm): within 640 × 460, in the item's
    // proportions, at least 1 point each way.
    static QSizeF displaySize(double itemWidth, double itemHeight);

    CropBox(double itemWidth, double itemHeight) : itemWidth_(itemWidth), itemHeight_(itemHeight) {}

    const Rect& box() const { return box_; }
    Ratio ratio() const { return ratio_; }
    bool dragging() const { return start_.has_value(); }
    bool isWhole() const;

    // The width ÷ height the box must have in view units for the chosen shape; none for free.
    std::optional<double> boxAspect() const;

    // One change of a drag of `handle`, by the whole translation since it began, in points.
    void dragBox(Handle handle, double dx, double dy, const QSizeF& display);
    void endDrag() { start_.reset(); }
    // A new shape: the largest box of it inside the picture, about the current box's centre.
    void setRatio(Ratio ratio);
    void reset();

    // The box in the picture's own unit space (y from the bottom, before the item's flips).
    Rect cropRect(bool flipX, bool flipY) const;
    // Millimetres the item keeps.
    QSizeF keptSize() const { return {box_.width * itemWidth_, box_.height * itemHeight_}; }

private:
    double itemWidth_;
    double itemHeight_;
    Rect box_{0, 0, 1, 1};
    std::optional<Rect> start_;
    Ratio ratio_ = Ratio::free;
};

} // namespace kc
