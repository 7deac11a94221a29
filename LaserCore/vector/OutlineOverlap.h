#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <vector>

// Whether two sets of outlines (mm) lie on each other where they are: exact tests on the points,
// for telling the user about pieces already laid across each other.
namespace kc::OutlineOverlap {

// Some edge of `a` meets some edge of `b`; touching counts. An outline of one point is that
// point; a closed outline includes its closing edge.
bool cross(const std::vector<Polyline>& a, const std::vector<Polyline>& b);

// The outlines cross, or one lies inside a closed outline (three or more points) of the other:
// closed outlines count as filled, holes included, as the packer rasterises them.
bool overlap(const std::vector<Polyline>& a, const std::vector<Polyline>& b);

} // namespace kc::OutlineOverlap
