#pragma once

#include "LaserCore/geometry/Point2.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kc {

// Boxes in a tree, for the question "which of these boxes may hold this point", asked once for
// every outline of a list (which outlines lie around its first point): each node holds the box
// around its boxes, and a point is tested only against the boxes in nodes around it. Splits fall
// at the median of the boxes' centres along their wider spread, so the tree is about
// log2(n ÷ 8) deep, and long thin boxes side by side (a squeezed line of text) or boxes inside
// boxes stay cheap: a question costs about log n plus the boxes that do hold the point.
class BoxTree {
public:
    struct Box {
        double minX, minY, maxX, maxY;

        // Closed ranges: a point on an edge is inside.
        bool contains(Point2 p) const { return p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY; }
        bool isFinite() const
        {
            return std::isfinite(minX) && std::isfinite(minY) && std::isfinite(maxX) && std::isfinite(maxY);
        }
    };

    // Places `boxes[k]` for every k of `entries`. A box that is not finite cannot be placed: its
    // entry is offered for every point. `boxes` must outlive the tree.
    BoxTree(const std::vector<Box>& boxes, const std::vector<std::uint32_t>& entries);

    // Calls `visit(k)` for every entry k whose box may hold p, each once: the entries whose boxes
    // are not finite first, then those whose boxes hold p (closed ranges), in no particular order.
    template <typename Visit>
    void forEachNear(Point2 p, Visit visit) const
    {
        for (std::uint32_t k : unplaced_)
            visit(k);
        if (nodes_.empty())
            return;
        // The stack never holds more than the tree's depth plus one nodes.
        std::uint32_t stack[64];
        std::size_t depth = 0;
        stack[depth++] = 0;
        while (depth > 0) {
            const Node& node = nodes_[stack[--depth]];
            if (!node.box.contains(p))
                continue;
            if (node.first == noChild) {
                for (std::uint32_t k = node.begin; k < node.end; ++k) {
                    if (boxes_[order_[k]].contains(p))
                        visit(order_[k]);
                }
                continue;
            }
            stack[depth++] = node.first;
            stack[depth++] = node.first + 1;
        }
    }

private:
    static constexpr std::uint32_t leafSize = 8;
    static constexpr std::uint32_t noChild = 0xffffffffu;

    struct Node {
        Box box;
        std::uint32_t begin, end;
        std::uint32_t first; // the two children sit at first and first + 1; noChild for a leaf
    };

    void build();

    const std::vector<Box>& boxes_;
    std::vector<Point2> centres_;         // of the placed boxes, by entry
    std::vector<std::uint32_t> order_;    // entries with finite boxes, grouped by node
    std::vector<Node> nodes_;             // nodes_[0] is the root
    std::vector<std::uint32_t> unplaced_; // entries whose boxes are not finite
};

} // namespace kc
