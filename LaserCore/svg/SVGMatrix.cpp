#include "LaserCore/svg/SVGMatrix.h"

#include <algorithm>
#include <cmath>

namespace kc {

SVGMatrix SVGMatrix::concatenating(const SVGMatrix& t) const
{
    return {a * t.a + c * t.b,     b * t.a + d * t.b,
            a * t.c + c * t.d,     b * t.c + d * t.d,
            a * t.e + c * t.f + e, b * t.e + d * t.f + f};
}

double SVGMatrix::largestScale() const
{
    const double scale = std::max(std::hypot(a, b), std::hypot(c, d));
    // NaN compares false, so a broken matrix also falls back to the floor.
    return scale >= 1e-12 ? scale : 1e-12;
}

} // namespace kc
