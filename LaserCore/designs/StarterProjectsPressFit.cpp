// Press-fit polyhedra: flat equilateral triangles held at the dihedral angle by V-shaped clips
// whose end slots slide into notches in the middle of the triangles' edges.
#include "LaserCore/designs/StarterProjects.h"
#include "LaserCore/designs/StarterProjectsParts.h"
#include "LaserCore/document/Shapes.h"

#include <cmath>
#include <stdexcept>

namespace kc::StarterProjects {

namespace {

constexpr double halfStock = 1.5;                      // of 3 mm basswood
constexpr double halfNotch = (3 - plywoodFitMM) / 2;   // notches and slots are 2.2 mm wide
constexpr double pieceGap = 2.5;

struct Polyhedron {
    double edge = 0;
    double cos = 0; // of the dihedral angle
    double sin = 0;
    int triangles = 0;
    int perRow = 1;
    int clips = 0;
    int clipsPerRow = 1;
};

// Half of the icosahedron (the ball is burnt from two identical sheets) and the tetrahedron.
constexpr Polyhedron ball{48, -0.7453559924999299, 0.6666666666666666, 10, 5, 15, 5};
constexpr Polyhedron pyramid{70, 0.3333333333333333, 0.9428090415820635, 4, 2, 6, 6};

void requireAngle(double cos, double sin)
{
    if (!std::isfinite(cos) || !std::isfinite(sin) || !(cos > -1 && cos < 1) || !(sin > 0))
        throw std::invalid_argument("A dihedral angle lies strictly between 0° and 180°");
}

// Half the stock × cot θ/2: how far from the meeting line of two faces their stock overlaps.
double clipReach(double cos, double sin) { return halfStock * (1 + cos) / sin; }

Document sheetOf(const MachineProfile& profile, const Polyhedron& solid)
{
    return pressFitSheet(solid.triangles, solid.perRow, solid.clips, solid.clipsPerRow,
                         cutLayer(profile, 3), solid.edge, solid.cos, solid.sin);
}

} // namespace

Polyline pressFitTriangle(const std::array<Point2, 3>& corners)
{
    const double length = distance(corners[0], corners[1]);
    if (!(length > 0) || !std::isfinite(length))
        throw std::invalid_argument("A triangle's first side has no length");
    Polyline outline;
    outline.closed = true;
    for (std::size_t i = 0; i < 3; ++i) {
        const Point2 a = corners[i];
        const Point2 u = (corners[(i + 1) % 3] - a) * (1 / length);
        const Point2 inward(-u.y, u.x);
        const double middle = length / 2;
        outline.points.push_back(a + u * (0.15 * length));
        outline.points.push_back(a + u * (middle - halfNotch));
        outline.points.push_back(a + u * (middle - halfNotch) + inward * 4);
        outline.points.push_back(a + u * (middle + halfNotch) + inward * 4);
        outline.points.push_back(a + u * (middle + halfNotch));
        outline.points.push_back(a + u * (0.85 * length));
    }
    return outline;
}

Polyline pressFitClip(double cos, double sin)
{
    requireAngle(cos, sin);
    const double s = std::sqrt((1 - cos) / 2); // of half the angle
    const double c = std::sqrt((1 + cos) / 2);
    const Point2 left(-s, -c), leftNormal(-c, s);
    const Point2 right(s, -c), rightNormal(c, s);
    const double arm = clipReach(cos, sin) + 9.5;
    const double slotEnd = arm - 5;
    return Polyline{{{0, 4.5 / s},
                     left * arm + leftNormal * 4.5,
                     left * arm + leftNormal * halfNotch,
                     left * slotEnd + leftNormal * halfNotch,
                     left * slotEnd - leftNormal * halfNotch,
                     left * arm - leftNormal * halfNotch,
                     left * arm - leftNormal * 4.5,
                     {0, -4.5 / s},
                     right * arm - rightNormal * 4.5,
                     right * arm - rightNormal * halfNotch,
                     right * slotEnd - rightNormal * halfNotch,
                     right * slotEnd + rightNormal * halfNotch,
                     right * arm + rightNormal * halfNotch,
                     right * arm + rightNormal * 4.5},
                    true};
}

Document pressFitSheet(int triangles, int perRow, int clips, int clipsPerRow, const Layer& layer, double edge,
                       double cos, double sin)
{
    if (triangles < 0 || clips < 0 || perRow <= 0 || clipsPerRow <= 0)
        throw std::invalid_argument("Piece counts are not negative and rows hold at least one piece");
    requireAngle(cos, sin);
    if (!std::isfinite(edge))
        throw std::invalid_argument("The edge length is not finite");

    // Each edge is set back so that the stock of two faces meets at the dihedral angle (half the
    // stock × cot θ/2), with 0.5 mm of play.
    const double inset = clipReach(cos, sin) + 0.5;
    const double side = edge - 2 * std::sqrt(3.0) * inset;
    const double height = side * std::sqrt(3.0) / 2;
    const double columnStep = side / 2 + 5 / std::sqrt(3.0); // 2.5 mm apart along the slanted sides
    const double rowStep = height + pieceGap;

    std::vector<Polyline> triangleOutlines;
    for (int k = 0; k < triangles; ++k) {
        const double x0 = (k % perRow) * columnStep;
        const double y0 = (k / perRow) * rowStep;
        const bool up = (k % perRow) % 2 == 0;
        triangleOutlines.push_back(
            up ? pressFitTriangle({Point2(x0, y0), Point2(x0 + side, y0), Point2(x0 + side / 2, y0 + height)})
               : pressFitTriangle({Point2(x0 + side / 2, y0), Point2(x0 + side, y0 + height), Point2(x0, y0 + height)}));
    }

    const Polyline clip = pressFitClip(cos, sin);
    const Rect clipBounds = parts::boundsOf({clip});
    const double clipsBottom = rowStep * std::ceil(double(triangles) / perRow);
    std::vector<Polyline> clipOutlines;
    for (int v = 0; v < clips; ++v) {
        const Point2 shift((clipBounds.width + pieceGap) * (v % clipsPerRow) - clipBounds.minX(),
                           (clipBounds.height + pieceGap) * (v / clipsPerRow) + clipsBottom - clipBounds.minY());
        clipOutlines.push_back(mapPoints({clip}, [shift](Point2 p) { return p + shift; }).front());
    }

    // Frames are relative to the corner of everything; a kind with no pieces makes no item.
    const Rect all = Shapes::bounds(triangleOutlines).united(Shapes::bounds(clipOutlines));
    std::vector<JobItem> items;
    for (auto& [name, outlines] : {std::pair{QStringLiteral("Triangles"), &triangleOutlines},
                                   std::pair{QStringLiteral("Clips"), &clipOutlines}}) {
        if (outlines->empty())
            continue;
        const Rect bounds = parts::boundsOf(*outlines);
        items.push_back(parts::shapeAt(name, layer, std::move(*outlines), bounds.minX() - all.minX(),
                                       bounds.minY() - all.minY()));
    }
    return DesignParts::document({layer}, std::move(items));
}

Document makeBall(const MachineProfile& profile, const std::optional<QByteArray>&) { return sheetOf(profile, ball); }

Document makePyramid(const MachineProfile& profile, const std::optional<QByteArray>&)
{
    return sheetOf(profile, pyramid);
}

} // namespace kc::StarterProjects
