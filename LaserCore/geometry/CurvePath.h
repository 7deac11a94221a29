#pragma once

#include "LaserCore/geometry/Point2.h"

#include <vector>

class QPainterPath;

namespace kc {

// A path of move, line, quadratic, cubic and close elements: what outlines of glyphs, SVG
// paths and drawn curves are before they are flattened into polylines.
struct CurvePath {
    enum class Kind { move, line, quad, cubic, close };

    struct Element {
        Kind kind = Kind::move;
        Point2 c1; // control point (quad, cubic)
        Point2 c2; // second control point (cubic)
        Point2 to; // end point (move, line, quad, cubic)
        bool operator==(const Element&) const = default;
    };

    std::vector<Element> elements;

    void moveTo(Point2 to) { elements.push_back({Kind::move, {}, {}, to}); }
    void lineTo(Point2 to) { elements.push_back({Kind::line, {}, {}, to}); }
    void quadTo(Point2 control, Point2 to) { elements.push_back({Kind::quad, control, {}, to}); }
    void cubicTo(Point2 c1, Point2 c2, Point2 to) { elements.push_back({Kind::cubic, c1, c2, to}); }
    void close() { elements.push_back({Kind::close, {}, {}, {}}); }

    bool operator==(const CurvePath&) const = default;

    // Qt keeps no close element: a subpath that ends exactly where it started is taken as closed.
    static CurvePath fromPainterPath(const QPainterPath& path);
};

} // namespace kc
