#pragma once

#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/vector/ClipperAdapter.h"

#include <optional>
#include <vector>

// The area a round pen of radius `distance` covers around closed outlines, together with their
// non-zero fill, for inputs too busy for one clipper sweep over every stroke (a traced picture of
// a hundred thousand points and more, whose bands overlap many times over).
//
// A coarse distance field on a grid (cell h ≤ distance / 6) splits the plane into a core that
// lies surely inside the area, at least about h/2 in from its edge, and a thin shell around the
// area's edge. Only the edges that can be nearest to a point of that shell are stroked, and their
// bands are united with the core. Every edge a shell point is nearest to is among them, so the
// result is the same area the full stroke gives: its edge comes from the same round-pen bands,
// differing only in where the clipper places the points of a round join or in which points the
// stroke's 0.002 mm thinning drops (well under 0.01 mm; nothing is rasterised into the edge).
namespace kc::CulledOutline {

// The united area as non-overlapping closed outlines (outer ones anticlockwise, holes clockwise),
// like `ClipperAdapter::combine` of the stroke and the fill, before any hole filter. Nothing
// (std::nullopt) when this way does not apply and the caller must take the full sweep: an open
// polyline of three points or more (its fill's implied closing edge is not stroked), a distance
// that is not a finite number above 0, or an extent too large for a fine enough grid.
// Polylines of fewer than two points are left out, as are points that are not numbers.
// Throws ClipperAdapter::Failure when a coordinate is out of the clipper's range.
std::optional<std::vector<Polyline>> area(const std::vector<Polyline>& polylines, double distance);
// The same within `budget`: the points its steps walk count against the budget's work and its stop
// is looked at as they go (the grid's own steps are kept short by its bounds), and the sweeps that
// draw the bands and unite them with the core are counted before they run. Throws
// ClipperAdapter::TooMuchWork past the budget and Cancelled once the stop is requested.
std::optional<std::vector<Polyline>> area(const std::vector<Polyline>& polylines, double distance,
                                          ClipperAdapter::SweepBudget& budget);

} // namespace kc::CulledOutline
