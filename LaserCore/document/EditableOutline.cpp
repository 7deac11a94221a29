// The point editor's side of JobItem: its outline as editable Bézier paths, and edited paths
// stored back into it.

#include "LaserCore/document/ItemOutline.h"
#include "LaserCore/document/JobItem.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/VectorFit.h"

#include <algorithm>

namespace kc {

namespace {

constexpr double fitTolerance = 0.03;  // mm
constexpr double samePoint = 0.001;    // mm: stored nodes further off belong to another outline
constexpr double smallestSide = 0.01;  // mm: a straight edited line still gets a frame

template <typename Mapping>
std::vector<VectorPath> mapNodes(const std::vector<VectorPath>& paths, Mapping mapping)
{
    std::vector<VectorPath> result = paths;
    for (VectorPath& path : result) {
        for (VectorNode& node : path.nodes) {
            node.p = mapping(node.p);
            if (node.hIn)
                node.hIn = mapping(*node.hIn);
            if (node.hOut)
                node.hOut = mapping(*node.hOut);
        }
    }
    return result;
}

// Stored nodes still describe the outline when every path starts where its polyline starts and
// is closed alike. Counts, flags and first points keep the check cheap.
bool matches(const std::vector<VectorPath>& paths, const std::vector<Polyline>& outline)
{
    if (paths.size() != outline.size())
        return false;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const VectorPath& path = paths[i];
        const Polyline& polyline = outline[i];
        if (path.nodes.empty() || polyline.points.empty() || path.closed != polyline.closed
            || !(distance(path.nodes.front().p, polyline.points.front()) < samePoint))
            return false;
    }
    return true;
}

} // namespace

std::optional<std::vector<VectorPath>> JobItem::editableOutline() const
{
    const auto* shape = std::get_if<ShapeContent>(&content);
    if (!shape || textStyle.onPath)
        return std::nullopt;
    const std::vector<Polyline> outline = ItemOutline::shapeInBox(*this);

    if (nodes && nodes->size() == outline.size()) {
        std::vector<VectorPath> stored =
            mapNodes(*nodes, [this](Point2 q) { return Point2(x + q.x * width, y + q.y * height); });
        if (matches(stored, outline))
            return stored;
    }

    // The pen stroke is placed the way the content is: its bounds stretched into the frame. With
    // no content points there is nothing to place it by, and the outline is fitted instead.
    const Rect b = Shapes::bounds(shape->paths);
    if (pen && outline.size() == 1 && !b.isNull()) {
        const double sx = b.width > 0 ? width / b.width : 1;
        const double sy = b.height > 0 ? height / b.height : 1;
        std::vector<Point2> points;
        points.reserve(pen->points.size());
        for (const Point2& q : pen->points)
            points.emplace_back(x + (q.x - b.minX()) * sx, y + (q.y - b.minY()) * sy);
        return std::vector<VectorPath>{VectorFit::nodesFromPen(points, pen->closed, pen->smooth)};
    }

    return VectorFit::paths(outline, fitTolerance);
}

void JobItem::setOutline(const std::vector<VectorPath>& paths)
{
    std::vector<Polyline> flat;
    flat.reserve(paths.size());
    for (const VectorPath& path : paths)
        flat.push_back(path.flattened(1));
    const Rect b = Shapes::bounds(flat);
    if (b.isNull())
        return;

    const double newWidth = std::max(smallestSide, b.width);
    const double newHeight = std::max(smallestSide, b.height);
    // Where the middle of the edited outline stands on the bed now; the new frame centres there.
    const Point2 centre = transform(b.center());

    nodes = mapNodes(paths, [&](Point2 q) {
        return Point2((q.x - b.minX()) / newWidth, (q.y - b.minY()) / newHeight);
    });
    content = ShapeContent{Shapes::normalised(flat)};
    pen.reset();
    cornerRadius.reset();
    width = newWidth;
    height = newHeight;
    x = centre.x - newWidth / 2;
    y = centre.y - newHeight / 2;
}

} // namespace kc
