#pragma once

#include "LaserCore/geometry/Point2.h"
#include "LaserCore/document/VectorPath.h"

#include <cstddef>
#include <optional>
#include <set>
#include <vector>

// The curve-point editor's operations on the editable paths of one item (box coordinates).
// Each takes the whole outline and changes it in place, or only reads it. A path, segment or
// node index that does not exist makes an operation do nothing.
namespace kc::VectorEdit {

using Paths = std::vector<VectorPath>;
using NodeRefs = std::set<NodeRef>;

// The point of an outline's segments nearest to a probe.
struct SegmentHit {
    int path = 0;
    int segment = 0;      // segment i runs from node i to the next node
    double t = 0;         // curve parameter of the nearest point, 0 … 1
    double distance = 0;  // mm from the probe to that point

    bool operator==(const SegmentHit&) const = default;
};

struct SegmentHitHash {
    std::size_t operator()(const SegmentHit& hit) const noexcept;
};

// Absent when no path has a segment; the caller compares the distance with its pick radius.
std::optional<SegmentHit> nearestSegment(const Paths& paths, Point2 probe);

// Moves each referenced node with its handles.
void move(Paths& paths, const NodeRefs& refs, double dx, double dy);

// Sets one handle (`out` true: hOut, false: hIn); a smooth node turns its other handle to match.
void moveHandle(Paths& paths, NodeRef ref, bool out, Point2 point);

// Reshapes a segment so that its point at t lands on the target (a straight one becomes a curve).
void bend(Paths& paths, int path, int segment, double t, Point2 target);

// Splits a segment at t with a new node; absent when the segment does not exist.
std::optional<NodeRef> insert(Paths& paths, int path, int segment, double t);

// Removes the nodes, then opens closed paths left with fewer than 3 nodes and drops paths left
// with fewer than 2. The list may end up empty.
void deleteNodes(Paths& paths, const NodeRefs& refs);

// Opens a closed path at the segment, or splits an open path in two there.
void deleteSegment(Paths& paths, int path, int segment);

// Opens a closed path at the node, or splits an open path in two at an interior node.
void breakAt(Paths& paths, NodeRef ref);

void makeCorner(Paths& paths, const NodeRefs& refs);

// Fresh handles along the line through each node's neighbours.
void makeSmooth(Paths& paths, const NodeRefs& refs);

// Drops the segment's inner handles; both end nodes become corners.
void makeLine(Paths& paths, int path, int segment);

// Handles at thirds of a straight segment; a curve is left as it is.
void makeCurve(Paths& paths, int path, int segment);

// Turns the segment's chord to the nearest multiple of 45°, keeping its length, by moving its
// end node.
void alignToAngle(Paths& paths, int path, int segment);

// The node is the first or last node of an existing open path.
bool isEnd(const Paths& paths, NodeRef ref);

// Joins two end nodes of open paths: closes one path, or makes one path of two.
void join(Paths& paths, NodeRef first, NodeRef second);

// Closes an open path of more than 2 nodes by joining its last node to its first.
void close(Paths& paths, int path);

} // namespace kc::VectorEdit
