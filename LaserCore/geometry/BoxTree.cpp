#include "LaserCore/geometry/BoxTree.h"

#include <algorithm>
#include <limits>

namespace kc {

BoxTree::BoxTree(const std::vector<Box>& boxes, const std::vector<std::uint32_t>& entries)
    : boxes_(boxes)
{
    for (const std::uint32_t k : entries)
        (boxes[k].isFinite() ? order_ : unplaced_).push_back(k);
    if (!order_.empty()) {
        centres_.resize(boxes.size());
        for (const std::uint32_t k : order_)
            centres_[k] = Point2(boxes[k].minX / 2 + boxes[k].maxX / 2, boxes[k].minY / 2 + boxes[k].maxY / 2);
        nodes_.reserve(2 * order_.size() / leafSize + 2);
        build();
    }
}

// Builds every node, the root first; each node's entries are split at the median into its two
// children.
void BoxTree::build()
{
    nodes_.push_back({});
    struct Work {
        std::uint32_t node, begin, end;
    };
    std::vector<Work> work{{0, 0, static_cast<std::uint32_t>(order_.size())}};
    work.reserve(64);
    while (!work.empty()) {
        const Work w = work.back();
        work.pop_back();
        Box box = boxes_[order_[w.begin]];
        double lowX = std::numeric_limits<double>::infinity(), lowY = lowX, highX = -lowX, highY = -lowX;
        for (std::uint32_t k = w.begin; k < w.end; ++k) {
            const Box& b = boxes_[order_[k]];
            box.minX = std::min(box.minX, b.minX);
            box.minY = std::min(box.minY, b.minY);
            box.maxX = std::max(box.maxX, b.maxX);
            box.maxY = std::max(box.maxY, b.maxY);
            const Point2 c = centres_[order_[k]];
            lowX = std::min(lowX, c.x);
            highX = std::max(highX, c.x);
            lowY = std::min(lowY, c.y);
            highY = std::max(highY, c.y);
        }
        Node& node = nodes_[w.node];
        node.box = box;
        node.begin = w.begin;
        node.end = w.end;
        node.first = noChild;
        if (w.end - w.begin <= leafSize)
            continue;
        const bool alongX = highX - lowX >= highY - lowY;
        const std::uint32_t middle = w.begin + (w.end - w.begin) / 2;
        std::nth_element(order_.begin() + w.begin, order_.begin() + middle, order_.begin() + w.end,
                         [&](std::uint32_t a, std::uint32_t b) {
                             return alongX ? centres_[a].x < centres_[b].x : centres_[a].y < centres_[b].y;
                         });
        const auto first = static_cast<std::uint32_t>(nodes_.size());
        nodes_[w.node].first = first;
        nodes_.push_back({});
        nodes_.push_back({});
        work.push_back({first, w.begin, middle});
        work.push_back({first + 1, middle, w.end});
    }
}

} // namespace kc
