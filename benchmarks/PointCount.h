// How many points a set of outlines has, the size the outline benchmarks report.
#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <cstddef>
#include <vector>

namespace kc::bench {

inline std::size_t pointsOf(const std::vector<Polyline>& outlines)
{
    std::size_t points = 0;
    for (const Polyline& outline : outlines)
        points += outline.points.size();
    return points;
}

} // namespace kc::bench
