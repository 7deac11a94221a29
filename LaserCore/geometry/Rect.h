#pragma once

#include "LaserCore/geometry/Point2.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kc {

// An axis-aligned rectangle in millimetres (origin = minimum corner). The null rectangle stands
// for "no area at all" (the bounds of nothing) and is the neutral element of unite().
struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool null = false;

    Rect() = default;
    constexpr Rect(double x_, double y_, double width_, double height_)
        : x(x_), y(y_), width(width_), height(height_) {}

    static Rect nullRect()
    {
        Rect r;
        r.x = r.y = std::numeric_limits<double>::infinity();
        r.null = true;
        return r;
    }

    bool isNull() const { return null; }
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    Point2 center() const { return {midX(), midY()}; }

    // The same area with its size made positive: a rectangle stored with a negative width
    // reaches from x + width to x.
    Rect standardised() const
    {
        if (null)
            return *this;
        return Rect(std::min(x, x + width), std::min(y, y + height), std::abs(width), std::abs(height));
    }

    // The smallest rectangle holding this one and `other`, standardised; a null side contributes
    // nothing.
    Rect united(const Rect& other) const
    {
        if (null)
            return other.standardised();
        if (other.null)
            return standardised();
        const Rect a = standardised();
        const Rect b = other.standardised();
        const double left = std::min(a.minX(), b.minX());
        const double bottom = std::min(a.minY(), b.minY());
        const double right = std::max(a.maxX(), b.maxX());
        const double top = std::max(a.maxY(), b.maxY());
        return Rect(left, bottom, right - left, top - bottom);
    }

    Rect united(Point2 point) const { return united(Rect(point.x, point.y, 0, 0)); }

    // The two closed rectangles share a point: their ranges overlap on both axes, touching edges
    // included, so a rectangle of zero width or height (the bounds of a straight line) meets what
    // it lies on or crosses. The null rectangle meets nothing.
    bool intersects(const Rect& other) const
    {
        if (null || other.null)
            return false;
        const Rect a = standardised();
        const Rect b = other.standardised();
        return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() && b.minY() <= a.maxY();
    }

    // Every point of `other` lies in this closed rectangle. Nothing contains the null rectangle,
    // and it contains nothing.
    bool contains(const Rect& other) const
    {
        if (null || other.null)
            return false;
        const Rect a = standardised();
        const Rect b = other.standardised();
        return a.minX() <= b.minX() && b.maxX() <= a.maxX() && a.minY() <= b.minY() && b.maxY() <= a.maxY();
    }

    bool operator==(const Rect& other) const
    {
        if (null || other.null)
            return null == other.null;
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

} // namespace kc
