#pragma once

#include "LaserCore/geometry/Point2.h"

namespace kc {

// An affine matrix in the order and meaning of SVG's matrix(a, b, c, d, e, f): a point (x, y)
// maps to (a·x + c·y + e, b·x + d·y + f).
struct SVGMatrix {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double e = 0;
    double f = 0;

    static SVGMatrix translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static SVGMatrix scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

    // M × T: `other` acts on points first, then this matrix.
    SVGMatrix concatenating(const SVGMatrix& other) const;

    Point2 apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }

    // The longer of the two column lengths: the most one unit of length can become, at least 1e-12.
    double largestScale() const;

    bool operator==(const SVGMatrix&) const = default;
};

} // namespace kc
