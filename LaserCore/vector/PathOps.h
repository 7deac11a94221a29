#pragma once

#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/vector/ClipperAdapter.h"

#include <cstdint>
#include <vector>

// Area arithmetic on outlines in bed millimetres: weld, unite, subtract, intersect, inset and the
// outline offset. A shape is the polylines of one item; operations over several shapes take one
// list per shape. Only the closed outlines of a list (closed flag set, three points or more) bound
// areas; results are closed outlines, outer ones anticlockwise and holes clockwise, without a
// repeated end point, unless an operation says that it passes open polylines through.
//
// Values in, values out: no state, safe on any thread, and no operation throws. Input the
// clipper cannot represent (a coordinate beyond about ±4.6·10¹³ mm) gives an empty result; points
// that are not numbers are left out.
namespace kc::PathOps {

// A polyline that bounds an area: closed, with three points or more.
bool isClosedOutline(const Polyline& polyline);

// The closed outlines of the list, in order.
std::vector<Polyline> closedOutlines(const std::vector<Polyline>& polylines);

// The closed outlines merged under the non-zero rule (an outline inside another in the same
// direction is swallowed, one in the opposite direction stays a hole), then the open polylines
// in input order. With no closed outline, the input unchanged.
std::vector<Polyline> weld(const std::vector<Polyline>& polylines);

// The union of the shapes' areas, each shape read with the even-odd rule (its inner outlines are
// holes), then every shape's open polylines in input order. When no shape has a closed outline,
// all the input's polylines, joined, unchanged.
std::vector<Polyline> unite(const std::vector<std::vector<Polyline>>& shapes);

// The base's area (even-odd) minus the area of each other shape (even-odd); open polylines are
// dropped. With no others, the base's area normalised.
std::vector<Polyline> subtract(const std::vector<Polyline>& base, const std::vector<std::vector<Polyline>>& others);

// The area all shapes with a closed outline share (each even-odd); shapes without one are left
// out, and none at all gives nothing.
std::vector<Polyline> intersect(const std::vector<std::vector<Polyline>>& shapes);

// The area (even-odd) shrunk by `distance` mm: convex corners stay sharp, concave ones become
// round. A distance that is not above 0 (NaN included) gives the normalised area.
std::vector<Polyline> inset(const std::vector<Polyline>& polylines, double distance);

// The line at `distance` mm around every polyline of two points or more, open or closed (the cut
// line around a design): the area that the polylines fill (non-zero, an open one filled as if
// closed) widened by a round pen. With `holes`, holes of the result smaller than 4 mm² are
// dropped and larger ones kept; without, only the outermost outlines remain. A distance that is
// not a finite number above 0 adds nothing, leaving the filled area with the same filter.
std::vector<Polyline> outline(const std::vector<Polyline>& polylines, double distance, bool holes);

// The work one shape operation of the application may do, as much as one import may: edges
// visited by the clipper's sweeps, crossings met over all sweeps and in any one (a sweep's time
// grows faster than its crossings, and the tidying after its scan cannot be stopped), and points
// made by any one sweep. Any one sweep may also do only the work of about half a second on one
// core (a few tens of millions of units a second), so that Escape or quitting never waits
// longer for the sweep under way: two drawings of 200 long crossing bars each swept 5 s in one go.
inline constexpr ClipperAdapter::SweepBudget::Limits operationLimits{500'000'000, 32'000'000, 250'000, 10'000'000,
                                                                     20'000'000};

// The same operations within `budget`, with the same results: every sweep is counted before it
// runs and while it runs, and the stop it carries ends the work. They throw
// ClipperAdapter::TooMuchWork past the budget and Cancelled once the stop is requested; input the
// clipper cannot represent still gives nothing.
std::vector<Polyline> weld(const std::vector<Polyline>& polylines, ClipperAdapter::SweepBudget& budget);
std::vector<Polyline> unite(const std::vector<std::vector<Polyline>>& shapes, ClipperAdapter::SweepBudget& budget);
std::vector<Polyline> subtract(const std::vector<Polyline>& base, const std::vector<std::vector<Polyline>>& others,
                               ClipperAdapter::SweepBudget& budget);
std::vector<Polyline> intersect(const std::vector<std::vector<Polyline>>& shapes, ClipperAdapter::SweepBudget& budget);
std::vector<Polyline> outline(const std::vector<Polyline>& polylines, double distance, bool holes,
                              ClipperAdapter::SweepBudget& budget);

// How often `polyline` (taken as closed) winds around `point`; non-zero means inside. A point on
// a lower edge counts as inside, one on an upper edge as outside.
inline int windingNumber(Point2 point, const Polyline& polyline)
{
    return polyline.windingNumber(point);
}

// The shoelace area in mm², positive for anticlockwise outlines; 0 for an empty polyline.
inline double signedArea(const Polyline& polyline)
{
    return polyline.signedArea();
}

} // namespace kc::PathOps
