#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace kc::fixtures {

// An axis-aligned square from (x, y); anticlockwise unless asked otherwise.
inline Polyline square(double x, double y, double side, bool anticlockwise = true)
{
    Polyline outline{{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, true};
    if (!anticlockwise)
        std::reverse(outline.points.begin(), outline.points.end());
    return outline;
}

inline Polyline rectangle(double x, double y, double width, double height)
{
    return Polyline{{{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}}, true};
}

// A square of 20 mm with a square hole of 10 mm in its middle, both anticlockwise.
inline std::vector<Polyline> ring()
{
    return {square(0, 0, 20), square(5, 5, 10)};
}

inline Polyline line(Point2 from, Point2 to)
{
    return Polyline{{from, to}, false};
}

// Signed areas summed: holes (clockwise) count against their outer outline.
inline double totalArea(const std::vector<Polyline>& outlines)
{
    double area = 0;
    for (const Polyline& outline : outlines)
        area += outline.signedArea();
    return area;
}

inline std::size_t pointCount(const std::vector<Polyline>& outlines)
{
    std::size_t count = 0;
    for (const Polyline& outline : outlines)
        count += outline.points.size();
    return count;
}

// Whether `point` lies in the area the outlines bound (non-zero over all of them, which is the
// even-odd area for results whose holes run clockwise).
inline bool covers(const std::vector<Polyline>& outlines, Point2 point)
{
    int winding = 0;
    for (const Polyline& outline : outlines)
        winding += outline.windingNumber(point);
    return winding != 0;
}

inline std::size_t closedCount(const std::vector<Polyline>& outlines)
{
    return static_cast<std::size_t>(std::count_if(outlines.begin(), outlines.end(), [](const Polyline& p) { return p.closed; }));
}

} // namespace kc::fixtures
