#pragma once

#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/svg/SVGMatrix.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace kc {

// The outlines of one drawn element: path data or a basic shape, in user units, mapped through
// `matrix` to millimetres. Curves and arcs become straight pieces about 0.1 mm long after the
// mapping (at most 4000 per curve). Points that map to a coordinate that is not finite, or beyond
// ±1e300 mm, are left out, so no outline ever holds one.
class SVGPathBuilder {
public:
    // Throws SVGImporter::ImportError::tooComplex once more than `pointBudget` points are kept.
    SVGPathBuilder(const SVGMatrix& matrix, std::size_t pointBudget);

    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void cubicTo(double x1, double y1, double x2, double y2, double x, double y);
    void quadTo(double qx, double qy, double x, double y);
    void arcTo(bool large, bool sweep, double rx, double ry, double rotation, double x, double y);
    void closeSubpath();
    void finishSubpath(bool closed);

    // Reads a "d" attribute; stops at the first byte or number it cannot read and keeps what it
    // built before.
    void appendPathData(std::string_view data);

    // The finished outlines; an open subpath of two or more points is added as an open outline
    // when `keepOpenSubpath` (path data keeps it, basic shapes finish their own).
    std::vector<Polyline> takeOutlines(bool keepOpenSubpath);

    // Points kept so far, over all outlines.
    std::size_t pointCount() const { return pointCount_; }

private:
    void addPoint(double x, double y);
    void openSubpathIfNeeded();

    SVGMatrix matrix_;
    std::size_t pointBudget_;
    std::size_t pointCount_ = 0;
    std::vector<Polyline> finished_;
    std::vector<Point2> points_;
    bool isOpen_ = false;
    double currentX_ = 0;
    double currentY_ = 0;
    double startX_ = 0;
    double startY_ = 0;
};

} // namespace kc
