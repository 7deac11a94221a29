#include "LaserCore/designs/CellGrid.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>

namespace kc::CellGrid {

namespace {

// A grid corner by its boundary indices: (i, j) stands for (xs[i], ys[j]).
struct Vertex {
    int i = 0;
    int j = 0;
    bool operator==(const Vertex&) const = default;
};

struct VertexHash {
    std::size_t operator()(Vertex v) const noexcept
    {
        return std::hash<std::uint64_t>{}((std::uint64_t(std::uint32_t(v.i)) << 32) | std::uint32_t(v.j));
    }
};

using Successors = std::unordered_map<Vertex, Vertex, VertexHash>;

int sign(int value) { return (value > 0) - (value < 0); }

// Each material cell's edges that border no material, directed so the material lies on the
// left. A later edge from the same corner replaces the earlier one.
Successors boundaryEdges(int columns, int rows, const Rule& filled)
{
    Successors next;
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            if (!filled(c, r))
                continue;
            if (r == 0 || !filled(c, r - 1))
                next[{c, r}] = {c + 1, r};
            if (c == columns - 1 || !filled(c + 1, r))
                next[{c + 1, r}] = {c + 1, r + 1};
            if (r == rows - 1 || !filled(c, r + 1))
                next[{c + 1, r + 1}] = {c, r + 1};
            if (c == 0 || !filled(c - 1, r))
                next[{c, r + 1}] = {c, r};
        }
    }
    return next;
}

Vertex lowestThenLeftmost(const Successors& next)
{
    Vertex best = next.begin()->first;
    for (const auto& [vertex, successor] : next) {
        if (vertex.j < best.j || (vertex.j == best.j && vertex.i < best.i))
            best = vertex;
    }
    return best;
}

// The corners where the loop through `start` turns, ending with `start`; nothing when the loop
// does not come back to it within one step per edge.
std::optional<std::vector<Vertex>> corners(const Successors& next, Vertex start)
{
    std::vector<Vertex> kept;
    Vertex previous = start;
    Vertex vertex = start;
    for (std::size_t step = 0; step < next.size(); ++step) {
        const auto found = next.find(vertex);
        if (found == next.end())
            return std::nullopt;
        const Vertex successor = found->second;
        if (step > 0) {
            const int ax = vertex.i - previous.i, ay = vertex.j - previous.j;
            const int bx = successor.i - vertex.i, by = successor.j - vertex.j;
            if (ax * by - ay * bx != 0)
                kept.push_back(vertex);
        }
        previous = vertex;
        vertex = successor;
        if (vertex == start) {
            // The start is reached last: its turn is judged from the edge that arrives there.
            const Vertex after = next.at(start);
            const int ax = start.i - previous.i, ay = start.j - previous.j;
            const int bx = after.i - start.i, by = after.j - start.j;
            if (ax * by - ay * bx != 0)
                kept.push_back(start);
            return kept;
        }
    }
    return std::nullopt;
}

} // namespace

Polyline traceCells(const std::vector<double>& xs, const std::vector<double>& ys, double kerfX, double kerfY,
                    const Rule& filled)
{
    if (xs.size() < 2 || ys.size() < 2)
        return {};
    const Successors next = boundaryEdges(int(xs.size()) - 1, int(ys.size()) - 1, filled);
    if (next.empty())
        return {};
    const std::optional<std::vector<Vertex>> kept = corners(next, lowestThenLeftmost(next));
    if (!kept || kept->empty())
        return {};

    Polyline outline;
    outline.closed = true;
    outline.points.reserve(kept->size());
    const std::size_t count = kept->size();
    for (std::size_t k = 0; k < count; ++k) {
        const Vertex p = (*kept)[(k + count - 1) % count];
        const Vertex v = (*kept)[k];
        const Vertex q = (*kept)[(k + 1) % count];
        outline.points.emplace_back(xs[std::size_t(v.i)] + kerfX * (sign(v.j - p.j) + sign(q.j - v.j)),
                                    ys[std::size_t(v.j)] - kerfY * (sign(v.i - p.i) + sign(q.i - v.i)));
    }
    return outline;
}

} // namespace kc::CellGrid
