#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/document/VectorEdit.h"
#include "LaserCore/document/VectorPath.h"
#include "LaserCore/geometry/Point2.h"
#include "app/model/core/AppModelTypes.h"

#include <QString>
#include <Qt>

#include <functional>
#include <optional>
#include <vector>

namespace kc {

class AppModel;

// The edit actions of point editing, in the order in which they are numbered.
enum class PointAction {
    remove, // Delete: the picked nodes, else the picked segment ("delete" is a keyword)
    insertHere,
    insertMiddle,
    corner,
    smooth,
    breakAt,
    line,
    curve,
    align,
    join,
    close,
};

// A key press as point editing reads it, so that the model needs no window types.
struct PointKey {
    int key = 0;               // a Qt::Key
    QString characters;        // what the key types with no modifier held (Shift included)
    Qt::KeyboardModifiers modifiers;
};

// Reshaping one shape item node by node: starting and ending, the edited item's paths and their
// cache, the edits with their write-back into the design, the keys, the hit tests and the pick.
//
// Everything works in the edited item's own millimetre space (its frame before its flips and its
// rotation about its centre); `JobItem::transform` and `untransform` lead to the bed and back.
// Every edit is written into the design at once, as one whole design; the model's 0.6 s merge
// makes a drag or a quick run of nudges one undo step. References to nodes and segments that no
// longer exist (a pick left over from before an undo) are passed over everywhere.
class PointEditing {
public:
    using Paths = VectorEdit::Paths;
    // An edit of some nodes, or of one segment (path and segment index), in place.
    using NodeEdit = void (*)(Paths&, const VectorEdit::NodeRefs&);
    using SegmentEdit = void (*)(Paths&, int, int);

    // A handle under the pointer: its node and whether it is the outgoing one.
    struct HandleHit {
        NodeRef node;
        bool out = false;
        bool operator==(const HandleHit&) const = default;
    };

    // The console line of a text turned into a shape for editing.
    static const QString& textTurnedLine();

    // `model` must outlive this object.
    explicit PointEditing(AppModel& model);

    // --- Starting and the edited paths ---

    // Starts editing the selected item's points; a text item becomes a shape item first (one
    // undo step, with a console line), on the worker threads, and editing begins once it has.
    // Nothing for no selection or an item that cannot be edited.
    void beginPointEditing();
    // The topmost visible item that can be point-edited whose bounds, grown by `tolerance` mm,
    // hold `point` (a double click on the bed starts editing it).
    static std::optional<QUuid> editableItemAt(const std::vector<JobItem>& items, Point2 point, double tolerance);
    // The design's item under point editing; null when none (a pointer into the design, valid
    // until the design changes).
    static const JobItem* pointEditItem(const AppModel& model);
    // The edited item's paths, served from `editCache` while the item is unchanged; empty when no
    // item is edited. Valid until the next call of any operation here.
    const Paths& pointEditPaths();

    // --- Edits ---

    void performPointAction(PointAction action, const NodeRefs& nodes, std::optional<SegmentRef> segment, double t);
    // Splits a segment by a new node, at `t` for `insertHere` and in the middle otherwise.
    std::optional<NodeRef> insertPoint(int path, int segment, PointAction action, double t);
    void editPickedNodes(const NodeRefs& nodes, NodeEdit edit);
    void editSegment(int path, int segment, SegmentEdit edit);
    void cornerNodes(const NodeRefs& nodes);
    void straightenSegment(int path, int segment);
    void curveSegment(int path, int segment);
    void squareUpSegment(int path, int segment);
    void closePath(int path);
    // Joins the first two nodes of the list; fewer than two do nothing.
    void joinEnds(const std::vector<NodeRef>& ends);
    void nudgeNodes(const NodeRefs& nodes, double dx, double dy);
    void moveHandle(NodeRef node, bool out, Point2 point);
    void bendSegment(int path, int segment, double t, Point2 point);
    // Moves the nodes by `target` − `leadPoint`.
    void dragNodes(const NodeRefs& nodes, Point2 target, Point2 leadPoint);

    // --- What the point bar reads ---

    bool anyPickedNodeSmooth();
    // Exactly two nodes are picked and both are ends of open paths.
    bool canJoinPickedEnds();
    // The open path of more than two nodes that holds every picked node.
    std::optional<int> closablePath();

    // --- Keys, hit tests and picking (distances in mm in the item's own space) ---

    // Runs the key's command; true when the key was used and must go no further.
    bool handlePointKey(const PointKey& key, double radius);
    // The nearest node within `radius`; of equally near ones the lower path, then node.
    std::optional<NodeRef> nodeHit(Point2 point, double radius);
    // The nodes whose handles are shown and can be grabbed: the picked ones and the two ends of
    // the picked segment.
    NodeRefs handleOwners();
    std::optional<HandleHit> handleHit(Point2 point, double radius);
    // Picks a node alone, or with `extend` adds it to the pick or takes it out; the picked
    // segment is dropped.
    void pickNode(NodeRef node, bool extend);
    void pickAllNodes();

private:
    // Starts editing the selected item's points when it can be edited.
    void editSelectedItem();
    // The shared write-back: `edit` changes a copy of the edited paths, which then replaces the
    // item's outline; an outline left without a path removes the item and ends point editing.
    void writeBack(const std::function<void(Paths&)>& edit);
    void breakAtNodes(const NodeRefs& nodes);
    void clearPick();

    AppModel& model_;
};

} // namespace kc
