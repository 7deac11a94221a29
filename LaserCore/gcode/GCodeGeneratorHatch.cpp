// Fill hatching: parallel lines over an item's closed outlines, burned where they are inside.
#include "LaserCore/gcode/GCodeGenerator.h"

#include "LaserCore/document/Shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kc {

namespace {

// The frame turned by −angle about the bed origin, in which every hatch line is horizontal:
// u runs along the lines, v across them.
struct HatchFrame {
    double cosine;
    double sine;

    Point2 toFrame(Point2 p) const { return {p.x * cosine + p.y * sine, -p.x * sine + p.y * cosine}; }
    Point2 toBed(double u, double v) const { return {u * cosine - v * sine, u * sine + v * cosine}; }
};

// One polygon edge in the hatch frame, from a to b as the polygon runs; `step` is its winding
// contribution, lowV and highV its extent across the lines.
struct Edge {
    Point2 a, b;
    double lowV, highV;
    int step;
    std::uint32_t order; // position among all edges, so equal crossings keep their order
};

struct Crossing {
    double u;
    int step;
    std::uint32_t order;
};

struct Span {
    double start;
    double end;
};

std::vector<Edge> edgesOf(const std::vector<Polyline>& polygons, const HatchFrame& frame)
{
    std::vector<Edge> edges;
    for (const Polyline& polygon : polygons) {
        const std::size_t n = polygon.points.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point2 a = frame.toFrame(polygon.points[i]);
            const Point2 b = frame.toFrame(polygon.points[i + 1 < n ? i + 1 : 0]);
            if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
                continue;
            const auto order = static_cast<std::uint32_t>(edges.size());
            if (a.y < b.y)
                edges.push_back({a, b, a.y, b.y, +1, order});
            else if (b.y < a.y)
                edges.push_back({a, b, b.y, a.y, -1, order});
            // Edges along a line never cross it; edges that are not finite are left out.
        }
    }
    return edges;
}

// The stretches of line v inside the outlines (non-zero winding), ascending. Crossings are
// half-open: an edge's low end counts, its high end does not, so a vertex is never counted
// twice.
void spansOn(double v, const std::vector<const Edge*>& active, std::vector<Crossing>& crossings,
             std::vector<Span>& spans)
{
    crossings.clear();
    for (const Edge* edge : active) {
        if (edge->lowV <= v && v < edge->highV) {
            const Point2 a = edge->a;
            const Point2 b = edge->b;
            const double u = a.x + (b.x - a.x) * (v - a.y) / (b.y - a.y);
            crossings.push_back({u, edge->step, edge->order});
        }
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) {
        return a.u < b.u || (a.u == b.u && a.order < b.order);
    });
    spans.clear();
    int winding = 0;
    double start = 0;
    for (const Crossing& crossing : crossings) {
        const int before = winding;
        winding += crossing.step;
        if (before == 0 && winding != 0) {
            start = crossing.u;
        } else if (before != 0 && winding == 0) {
            if (crossing.u - start > 0.01)
                spans.push_back({start, crossing.u});
        }
    }
}

// The next line, or past the end when the interval is lost in v's rounding (far from the origin),
// so that the sweep always ends.
double nextLine(double v, double interval)
{
    const double next = v + interval;
    return next > v ? next : std::numeric_limits<double>::infinity();
}

} // namespace

void GCodeGenerator::hatch(const std::vector<Polyline>& outlines, const Layer& layer, double angleDegrees,
                           GCodeEmitter& emitter) const
{
    std::vector<Polyline> polygons;
    for (const Polyline& outline : outlines) {
        if (outline.closed && outline.points.size() > 2)
            polygons.push_back(outline);
    }
    if (polygons.empty())
        return;
    if (!(layer.lineInterval > 0))
        return;
    const double interval = std::max(layer.lineInterval, finestHatchInterval);

    const double theta = angleDegrees * std::numbers::pi / 180;
    const HatchFrame frame{std::cos(theta), std::sin(theta)};
    std::vector<Polyline> turned = polygons;
    for (Polyline& polygon : turned) {
        for (Point2& point : polygon.points)
            point = frame.toFrame(point);
    }
    const Rect range = Shapes::bounds(turned);
    if (range.isNull() || !std::isfinite(range.minY()) || !std::isfinite(range.maxY()))
        return;

    const int s = emitter.sValue(layer.powerPercent);
    const double feed = layer.speed;
    const double runOn = effectiveOverscan(feed);
    auto onBed = [&](double u, double v) {
        return frame.toBed(u, v);
    };
    auto clampedOnBed = [&](double u, double v) {
        const Point2 p = frame.toBed(u, v);
        return Point2(std::min(std::max(p.x, 0.0), profile.workWidth), std::min(std::max(p.y, 0.0), profile.workHeight));
    };

    // Edges enter the active list as the lines pass their low end and leave past their high end.
    std::vector<Edge> edges = edgesOf(polygons, frame);
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.lowV < b.lowV; });
    std::size_t nextEdge = 0;
    std::vector<const Edge*> active;
    std::vector<Crossing> crossings;
    std::vector<Span> spans;

    bool forward = true;
    for (double v = range.minY() + interval / 2; v < range.maxY(); v = nextLine(v, interval)) {
        while (nextEdge < edges.size() && edges[nextEdge].lowV <= v)
            active.push_back(&edges[nextEdge++]);
        std::erase_if(active, [v](const Edge* edge) { return edge->highV <= v; });

        spansOn(v, active, crossings, spans);
        if (spans.empty())
            continue;
        const bool ascending = forward || !layer.bidirectional;
        const double d = ascending ? 1 : -1;
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const Span& span = spans[ascending ? k : spans.size() - 1 - k];
            const double from = ascending ? span.start : span.end;
            const double to = ascending ? span.end : span.start;
            if (k == 0) {
                emitter.travel(clampedOnBed(from - d * runOn, v));
                emitter.cut(onBed(from, v), 0, feed);
            } else {
                emitter.travel(onBed(from, v));
            }
            emitter.cut(onBed(to, v), s, feed);
            if (k + 1 == spans.size())
                emitter.cut(clampedOnBed(to + d * runOn, v), 0, feed);
        }
        forward = !forward;
    }
}

} // namespace kc
