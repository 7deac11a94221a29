#pragma once

#include "LaserCore/geometry/Point2.h"
#include "LaserCore/geometry/Polyline.h"

#include <QHashFunctions>

#include <optional>
#include <vector>

namespace kc {

// One node of an editable Bézier outline. Handles are absolute positions in the same space as
// `p`, not offsets from it.
struct VectorNode {
    Point2 p;
    std::optional<Point2> hIn;  // control point before p, used by the segment ending here
    std::optional<Point2> hOut; // control point after p, used by the segment starting here
    bool smooth = false;        // edits keep the two handles opposite; false marks a corner

    VectorNode() = default;
    explicit VectorNode(Point2 point, std::optional<Point2> in = std::nullopt,
                        std::optional<Point2> out = std::nullopt, bool isSmooth = false)
        : p(point), hIn(in), hOut(out), smooth(isSmooth) {}

    bool operator==(const VectorNode&) const = default;
};

// An editable outline: cubic segments between nodes; a closed path does not repeat its first
// node at the end.
struct VectorPath {
    std::vector<VectorNode> nodes;
    bool closed = false;

    // The four control points of one segment and whether it is straight.
    struct Segment {
        Point2 a, b, c, d;
        bool isLine = true;
        bool operator==(const Segment&) const = default;
    };

    bool operator==(const VectorPath&) const = default;

    int nodeCount() const { return static_cast<int>(nodes.size()); }

    // 0 below two nodes; nodes − 1 when open; nodes when closed.
    int segmentCount() const;

    // (i + 1) modulo the node count; 0 for a path without nodes.
    int next(int index) const;

    // Segment i runs from node i to node next(i). An index outside the path gives a straight
    // segment of zero length at the origin, never undefined behaviour.
    Segment segment(int index) const;

    Point2 point(int segmentIndex, double t) const;

    // The path as straight pieces, `scale` times finer than the default: straight segments add
    // only their end point, every curved segment 8 … 96 pieces. Keeps the closed flag.
    Polyline flattened(double scale) const;
};

// Each handle hashes a presence marker before its point, so an absent handle and one at the
// origin hash apart.
std::size_t qHash(const VectorNode& node, std::size_t seed = 0) noexcept;
std::size_t qHash(const VectorPath& path, std::size_t seed = 0) noexcept;

// A reference to one node of one path of an item's outline.
struct NodeRef {
    int path = 0;
    int node = 0;

    NodeRef() = default;
    constexpr NodeRef(int pathIndex, int nodeIndex) : path(pathIndex), node(nodeIndex) {}

    bool operator==(const NodeRef&) const = default;
    auto operator<=>(const NodeRef&) const = default;
};

// A reference to one segment of one path of an item's outline: segment i runs from node i to the
// following node, which wraps to node 0 on a closed path.
struct SegmentRef {
    int path = 0;
    int segment = 0;

    SegmentRef() = default;
    constexpr SegmentRef(int pathIndex, int segmentIndex) : path(pathIndex), segment(segmentIndex) {}

    bool operator==(const SegmentRef&) const = default;
    auto operator<=>(const SegmentRef&) const = default;
};

std::size_t qHash(NodeRef ref, std::size_t seed = 0) noexcept;
inline size_t qHash(SegmentRef ref, size_t seed = 0) noexcept { return qHashMulti(seed, ref.path, ref.segment); }

namespace VectorMath {

// a + t × (b − a)
Point2 lerp(Point2 a, Point2 b, double t);

// The cubic Bézier point (1 − t)³P0 + 3(1 − t)²t P1 + 3(1 − t)t² P2 + t³P3.
Point2 bezier(Point2 p0, Point2 p1, Point2 p2, Point2 p3, double t);

} // namespace VectorMath

} // namespace kc

template <>
struct std::hash<kc::VectorNode> : kc::HashByQHash<kc::VectorNode> {};
template <>
struct std::hash<kc::VectorPath> : kc::HashByQHash<kc::VectorPath> {};
template <>
struct std::hash<kc::NodeRef> : kc::HashByQHash<kc::NodeRef> {};
