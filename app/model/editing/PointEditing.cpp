/*
 * Edits the nodes and segments of the one item whose id the model holds as being point edited.
 * Reads go through pointEditPaths, which caches the item's outline in the model; changes go
 * through writeBack, which alters a copy of those paths and sets the document anew. Menu actions
 * and keys meet in performPointAction, which picks the edit and then clears or replaces the pick
 * where node numbers may have shifted. Nodes and segments are named by index, so a reference is
 * only good for the outline it was taken from.
 */
#include "app/model/editing/PointEditing.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeOperations.h"
#include "app/model/editing/TextItems.h"

#include <algorithm>
#include <iterator>

namespace kc {

namespace {

using Paths = PointEditing::Paths;

constexpr double nudgeStep = 0.5;     // mm
constexpr double longNudgeStep = 5;   // mm, with Shift
constexpr double middle = 0.5;

// A pick can outlast the outline it was made on, so both indices are checked against the paths of
// the moment. The path is checked first because the node test indexes with it.
bool nodeExists(const Paths& paths, NodeRef ref)
{
    return ref.path >= 0 && ref.path < int(paths.size()) && ref.node >= 0
        && ref.node < paths[std::size_t(ref.path)].nodeCount();
}

bool segmentExists(const Paths& paths, SegmentRef ref)
{
    return ref.path >= 0 && ref.path < int(paths.size()) && ref.segment >= 0
        && ref.segment < paths[std::size_t(ref.path)].segmentCount();
}

// Does no range check: call it only for a reference that nodeExists has accepted.
const VectorNode& nodeOf(const Paths& paths, NodeRef ref)
{
    return paths[std::size_t(ref.path)].nodes[std::size_t(ref.node)];
}

bool within(Point2 a, Point2 b, double radius)
{
    return distance(a, b) <= radius;
}

// What a key acts on: the node or segment under the pointer, else the pick.
struct KeyTarget {
    NodeRefs nodes;
    std::optional<SegmentRef> segment;
    // Position along the segment; it stays at the middle unless the pointer supplies a nearer
    // spot.
    double t = middle;
};

} // namespace

const QString& PointEditing::textTurnedLine()
{
    static const QString line =
        QStringLiteral("Turned the text into a shape so its points can be edited. Ctrl+Z brings the text back.");
    return line;
}

PointEditing::PointEditing(AppModel& model)
    : model_(model)
{
}

void PointEditing::beginPointEditing()
{
    const std::optional<JobItem> selected = Selection::selectedItem(model_);
    if (!selected)
        return;
    if (selected->isText()) {
        // Point editing begins once the text is a shape; text with no outline at all (only
        // blanks) stays text, and nothing begins.
        ShapeOperations(model_).textToShape([](AppModel& model) {
            // The callback captures nothing and makes its own PointEditing from the model it is
            // given, so it does not depend on the object that started the conversion.
            model.log(textTurnedLine());
            PointEditing(model).editSelectedItem();
        });
        return;
    }
    editSelectedItem();
}

void PointEditing::editSelectedItem()
{
    // The selection is read afresh, because this also runs after a text has been turned into a
    // shape.
    const std::optional<JobItem> item = Selection::selectedItem(model_);
    if (!item || !TextItems::canEditPoints(*item))
        return;
    model_.setEditingPointsID(item->id);
}

std::optional<QUuid> PointEditing::editableItemAt(const std::vector<JobItem>& items, Point2 point, double tolerance)
{
    // Goes from the back of the list, so where frames overlap the later item wins.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (item->hidden || !TextItems::canEditPoints(*item))
            continue;
        const Rect bounds = item->bounds().standardised();
        // The frame decides, not the outline: with a tolerance of 2, a frame from x = 10 to 30
        // takes points from 8 to 32.
        if (!bounds.isNull() && point.x >= bounds.minX() - tolerance && point.x <= bounds.maxX() + tolerance
            && point.y >= bounds.minY() - tolerance && point.y <= bounds.maxY() + tolerance)
            return item->id;
    }
    return std::nullopt;
}

// The pointer leads into the document's own list, so do not keep it across a change of the
// document. It is null when no item is being edited or the edited one is gone.
const JobItem* PointEditing::pointEditItem(const AppModel& model)
{
    const std::optional<QUuid>& id = model.editingPointsID();
    if (!id)
        return nullptr;
    for (const JobItem& item : model.document().items) {
        if (item.id == *id)
            return &item;
    }
    return nullptr;
}

// The reference belongs to the model's cache or to a shared empty list. A refresh can replace the
// cached paths, so finish with the reference, or copy it, before writing back.
const Paths& PointEditing::pointEditPaths()
{
    static const Paths none;
    const JobItem* item = pointEditItem(model_);
    if (!item)
        return none;
    const std::optional<EditCache>& cache = model_.editCache();
    // The whole item is compared, not just its id, so any difference in the item makes the outline
    // be worked out again. No one has to clear the cache after an edit.
    if (cache && cache->item == *item)
        return cache->paths;
    model_.setEditCache(EditCache{*item, item->editableOutline().value_or(Paths{})});
    return model_.editCache()->paths;
}

// Every change to the points passes through here. When nothing is being edited or the item is
// gone, it returns without calling `edit`, so results that callers collect in the callback keep
// their initial value.
void PointEditing::writeBack(const std::function<void(Paths&)>& edit)
{
    const std::optional<QUuid> id = model_.editingPointsID();
    if (!id)
        return;
    const std::vector<JobItem>& items = model_.document().items;
    const auto found = std::find_if(items.begin(), items.end(), [&id](const JobItem& item) { return item.id == *id; });
    if (found == items.end())
        return;
    // An index, because `found` points into the model's list while the change is made in `design`.
    const std::size_t index = std::size_t(std::distance(items.begin(), found));

    // A copy, so the cached paths still match the cached item while `edit` works.
    Paths paths = pointEditPaths();
    edit(paths);

    AppModel::Batch batch(model_);
    Document design = model_.documentToEdit();
    if (!paths.empty()) {
        design.items[index].setOutline(paths);
        model_.setDocument(std::move(design));
        return;
    }
    // The edit left no path, for instance after the last one was deleted, so the item goes too.
    // Point editing and the selection end with it, or they would name an item that no longer
    // exists.
    model_.setEditingPointsID(std::nullopt);
    design.items.erase(design.items.begin() + std::ptrdiff_t(index));
    model_.setDocument(std::move(design));
    model_.setSelection(std::nullopt);
}

void PointEditing::clearPick()
{
    AppModel::Batch batch(model_);
    model_.setSelectedNodes({});
    model_.setSelectedSegment(std::nullopt);
}

std::optional<NodeRef> PointEditing::insertPoint(int path, int segment, PointAction action, double t)
{
    // `t` counts only for insertHere; a call with insertMiddle and t = 0.2 still inserts at 0.5.
    const double at = action == PointAction::insertHere ? t : middle;
    std::optional<NodeRef> inserted;
    writeBack([&](Paths& paths) { inserted = VectorEdit::insert(paths, path, segment, at); });
    return inserted;
}

void PointEditing::editPickedNodes(const NodeRefs& nodes, NodeEdit edit)
{
    // The set goes to a single edit call, so its references all speak of the outline as it was
    // before the edit.
    writeBack([&](Paths& paths) { edit(paths, nodes); });
}

void PointEditing::editSegment(int path, int segment, SegmentEdit edit)
{
    writeBack([&](Paths& paths) { edit(paths, path, segment); });
}

void PointEditing::cornerNodes(const NodeRefs& nodes)
{
    editPickedNodes(nodes, &VectorEdit::makeCorner);
}

void PointEditing::straightenSegment(int path, int segment)
{
    editSegment(path, segment, &VectorEdit::makeLine);
}

void PointEditing::curveSegment(int path, int segment)
{
    editSegment(path, segment, &VectorEdit::makeCurve);
}

void PointEditing::squareUpSegment(int path, int segment)
{
    editSegment(path, segment, &VectorEdit::alignToAngle);
}

void PointEditing::closePath(int path)
{
    writeBack([path](Paths& paths) { VectorEdit::close(paths, path); });
}

void PointEditing::joinEnds(const std::vector<NodeRef>& ends)
{
    // Only the first two entries are joined; anything after them is ignored.
    if (ends.size() < 2)
        return;
    writeBack([&ends](Paths& paths) { VectorEdit::join(paths, ends[0], ends[1]); });
}

void PointEditing::nudgeNodes(const NodeRefs& nodes, double dx, double dy)
{
    writeBack([&](Paths& paths) { VectorEdit::move(paths, nodes, dx, dy); });
}

void PointEditing::moveHandle(NodeRef node, bool out, Point2 point)
{
    writeBack([&](Paths& paths) { VectorEdit::moveHandle(paths, node, out, point); });
}

void PointEditing::bendSegment(int path, int segment, double t, Point2 point)
{
    writeBack([&](Paths& paths) { VectorEdit::bend(paths, path, segment, t, point); });
}

void PointEditing::dragNodes(const NodeRefs& nodes, Point2 target, Point2 leadPoint)
{
    // The nodes all shift by the way from the lead point to the target, so they keep their
    // distances: a lead at (10, 10) dragged to (13, 8) moves each by (3, -2).
    const double dx = target.x - leadPoint.x;
    const double dy = target.y - leadPoint.y;
    writeBack([&](Paths& paths) { VectorEdit::move(paths, nodes, dx, dy); });
}

void PointEditing::breakAtNodes(const NodeRefs& nodes)
{
    // Highest first, so that breaking an open path leaves the lower nodes where they were. A
    // closed path opens at its first break with that node first, so the path's remaining nodes
    // are renumbered to break where they were picked.
    std::vector<NodeRef> pending(nodes.rbegin(), nodes.rend());
    for (std::size_t next = 0; next < pending.size(); ++next) {
        const NodeRef node = pending[next];
        const Paths& before = pointEditPaths();
        // Both the closed state and the node count are taken before the break, because they
        // describe the old numbering and writing back may replace the paths `before` refers to.
        const bool opensClosedPath = nodeExists(before, node) && before[std::size_t(node.path)].closed;
        const int count = opensClosedPath ? before[std::size_t(node.path)].nodeCount() : 0;
        writeBack([node](Paths& paths) { VectorEdit::breakAt(paths, node); });
        if (!opensClosedPath)
            continue;
        // With 6 nodes and 4 and 1 picked, the break at 4 makes old node 4 the new 0, so the
        // pending 1 becomes (1 - 4 + 6) % 6 = 3. Pending nodes on that path are lower than the
        // broken one, so they shift alike and stay highest first.
        for (std::size_t later = next + 1; later < pending.size(); ++later) {
            NodeRef& remaining = pending[later];
            if (remaining.path == node.path)
                remaining.node = (remaining.node - node.node + count) % count;
        }
    }
}

void PointEditing::performPointAction(PointAction action, const NodeRefs& nodes, std::optional<SegmentRef> segment,
                                      double t)
{
    // Joins the edit and the change of pick that follows it, including the several writes of a
    // break at many nodes.
    AppModel::Batch batch(model_);
    switch (action) {
    case PointAction::remove:
        // Picked nodes take precedence; the segment is deleted only when there are none.
        if (!nodes.empty())
            editPickedNodes(nodes, &VectorEdit::deleteNodes);
        else if (segment)
            editSegment(segment->path, segment->segment, &VectorEdit::deleteSegment);
        // The old indices could now name other nodes.
        clearPick();
        return;
    case PointAction::insertHere:
    case PointAction::insertMiddle: {
        if (!segment)
            return;
        const std::optional<NodeRef> inserted = insertPoint(segment->path, segment->segment, action, t);
        // The new node becomes the pick, so the next action applies to it; if nothing was
        // inserted, the pick ends up empty.
        model_.setSelectedSegment(std::nullopt);
        model_.setSelectedNodes(inserted ? NodeRefs{*inserted} : NodeRefs{});
        return;
    }
    case PointAction::corner:
        if (!nodes.empty())
            editPickedNodes(nodes, &VectorEdit::makeCorner);
        return;
    // Without nodes, smoothing a segment means making it a curve.
    case PointAction::smooth:
        if (!nodes.empty())
            editPickedNodes(nodes, &VectorEdit::makeSmooth);
        else if (segment)
            editSegment(segment->path, segment->segment, &VectorEdit::makeCurve);
        return;
    case PointAction::breakAt:
        breakAtNodes(nodes);
        clearPick();
        return;
    case PointAction::line:
        if (segment)
            editSegment(segment->path, segment->segment, &VectorEdit::makeLine);
        return;
    case PointAction::curve:
        if (segment)
            editSegment(segment->path, segment->segment, &VectorEdit::makeCurve);
        return;
    case PointAction::align:
        if (segment)
            editSegment(segment->path, segment->segment, &VectorEdit::alignToAngle);
        return;
    case PointAction::join: {
        const Paths& paths = pointEditPaths();
        std::vector<NodeRef> ends;
        // Picked nodes that are not path ends are dropped first, so two ends can be joined even
        // when inner nodes are picked along with them.
        std::copy_if(nodes.begin(), nodes.end(), std::back_inserter(ends),
                     [&paths](NodeRef node) { return VectorEdit::isEnd(paths, node); });
        if (ends.size() != 2)
            return;
        joinEnds(ends); // ascending: the set keeps them in (path, node) order
        clearPick();
        return;
    }
    case PointAction::close:
        if (nodes.empty())
            return;
        // The set is ordered by path, so with nodes of several paths picked it is the lowest path
        // that closes.
        closePath(nodes.begin()->path);
        clearPick();
        return;
    }
}

bool PointEditing::anyPickedNodeSmooth()
{
    const Paths& paths = pointEditPaths();
    // The existence test must come first, since nodeOf indexes without checking.
    return std::any_of(model_.selectedNodes().begin(), model_.selectedNodes().end(),
                       [&paths](NodeRef node) { return nodeExists(paths, node) && nodeOf(paths, node).smooth; });
}

bool PointEditing::canJoinPickedEnds()
{
    const NodeRefs& picked = model_.selectedNodes();
    // Counts the whole pick, without the filtering of the join action: two ends plus an inner node
    // give false.
    if (picked.size() != 2)
        return false;
    const Paths& paths = pointEditPaths();
    return std::all_of(picked.begin(), picked.end(), [&paths](NodeRef node) { return VectorEdit::isEnd(paths, node); });
}

std::optional<int> PointEditing::closablePath()
{
    const NodeRefs& picked = model_.selectedNodes();
    if (picked.empty())
        return std::nullopt;
    const int path = picked.begin()->path;
    // Picks spread over several paths name no single path to close.
    if (std::any_of(picked.begin(), picked.end(), [path](NodeRef node) { return node.path != path; }))
        return std::nullopt;
    const Paths& paths = pointEditPaths();
    if (path < 0 || path >= int(paths.size()))
        return std::nullopt;
    const VectorPath& open = paths[std::size_t(path)];
    // Only an open path of three or more nodes qualifies; closing two nodes would enclose nothing.
    if (open.closed || open.nodeCount() <= 2)
        return std::nullopt;
    return path;
}

// Returns whether the key was used here; false leaves it to the caller.
bool PointEditing::handlePointKey(const PointKey& key, double radius)
{
    // Handled before the plain keys, so a Ctrl combination other than Ctrl+A is declined and
    // cannot set off the edit of its letter.
    if (key.modifiers.testFlag(Qt::ControlModifier)) {
        if (key.characters != QLatin1String("a"))
            return false;
        pickAllNodes();
        return true;
    }

    switch (key.key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // Works on the pick alone, whereas the letter d prefers what is under the pointer.
        performPointAction(PointAction::remove, model_.selectedNodes(), model_.selectedSegment(), middle);
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        model_.setEditingPointsID(std::nullopt);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Up: {
        // With no node picked the arrows are declined, so the caller can put them to another use.
        if (model_.selectedNodes().empty())
            return false;
        const double step = key.modifiers.testFlag(Qt::ShiftModifier) ? longNudgeStep : nudgeStep;
        const double dx = key.key == Qt::Key_Left ? -step : key.key == Qt::Key_Right ? step : 0;
        // Up adds to y, as the y axis points upwards here.
        const double dy = key.key == Qt::Key_Down ? -step : key.key == Qt::Key_Up ? step : 0;
        nudgeNodes(model_.selectedNodes(), dx, dy);
        return true;
    }
    default:
        break;
    }

    const QString letter = key.characters.toLower();
    static const QString letters = QStringLiteral("dimcsbla");
    // The length test is needed because `contains` looks for substrings: an empty text or "im"
    // would otherwise pass.
    if (letter.size() != 1 || !letters.contains(letter))
        return false;

    KeyTarget target{model_.selectedNodes(), model_.selectedSegment(), middle};
    // What lies under the pointer replaces the pick entirely, and a node beats a segment within
    // the same radius. If neither is near enough, the pick remains the target.
    if (const std::optional<Point2> hover = model_.editHover()) {
        if (const std::optional<NodeRef> node = nodeHit(*hover, radius)) {
            target = KeyTarget{{*node}, std::nullopt, middle};
        } else if (const std::optional<VectorEdit::SegmentHit> hit = VectorEdit::nearestSegment(pointEditPaths(), *hover);
                   hit && hit->distance <= radius) {
            target = KeyTarget{{}, SegmentRef(hit->path, hit->segment), hit->t};
        }
    }

    switch (letter.front().unicode()) {
    case 'd':
        performPointAction(PointAction::remove, target.nodes, target.segment, target.t);
        break;
    case 'i':
        // Over a node the target has no segment, so nothing is inserted there. Over a segment the
        // point goes where the pointer is nearest; with only a picked segment it goes in the
        // middle.
        performPointAction(PointAction::insertHere, {}, target.segment, target.t);
        break;
    case 'm':
        performPointAction(PointAction::insertMiddle, {}, target.segment, middle);
        break;
    case 'c':
        performPointAction(PointAction::corner, target.nodes, std::nullopt, middle);
        break;
    case 's':
        performPointAction(PointAction::smooth, target.nodes, target.segment, target.t);
        break;
    case 'b':
        performPointAction(PointAction::breakAt, target.nodes, std::nullopt, middle);
        break;
    case 'l':
        performPointAction(PointAction::line, {}, target.segment, middle);
        break;
    case 'a':
        performPointAction(PointAction::align, {}, target.segment, middle);
        break;
    default:
        break;
    }
    // A listed letter counts as used even when its action found nothing to act on.
    return true;
}

// The nearest node within the radius, the radius itself included, over all paths; nodes at 3 and 2
// from the point with radius 4 give the second.
std::optional<NodeRef> PointEditing::nodeHit(Point2 point, double radius)
{
    const Paths& paths = pointEditPaths();
    std::optional<NodeRef> nearest;
    double nearestDistance = 0;
    for (int path = 0; path < int(paths.size()); ++path) {
        const std::vector<VectorNode>& nodes = paths[std::size_t(path)].nodes;
        for (int node = 0; node < int(nodes.size()); ++node) {
            const double away = distance(nodes[std::size_t(node)].p, point);
            // Strictly nearer only: of equally near nodes the first visited stays.
            if (away <= radius && (!nearest || away < nearestDistance)) {
                nearest = NodeRef(path, node);
                nearestDistance = away;
            }
        }
    }
    return nearest;
}

NodeRefs PointEditing::handleOwners()
{
    NodeRefs owners = model_.selectedNodes();
    if (const std::optional<SegmentRef> segment = model_.selectedSegment()) {
        const Paths& paths = pointEditPaths();
        // The picked segment may be left from an earlier outline, and `next` needs a valid path.
        if (segmentExists(paths, *segment)) {
            // A segment starts at the node with its own index. The owners form a set, so an end
            // that is also picked appears once.
            owners.insert(NodeRef(segment->path, segment->segment));
            owners.insert(NodeRef(segment->path, paths[std::size_t(segment->path)].next(segment->segment)));
        }
    }
    return owners;
}

// Takes the first handle within the radius in the order of the owners, not the nearest, and tries
// a node's outgoing handle before its incoming one. Only picked nodes and the ends of the picked
// segment are searched.
std::optional<PointEditing::HandleHit> PointEditing::handleHit(Point2 point, double radius)
{
    const NodeRefs owners = handleOwners();
    const Paths& paths = pointEditPaths();
    for (const NodeRef owner : owners) {
        if (!nodeExists(paths, owner))
            continue;
        const VectorNode& node = nodeOf(paths, owner);
        if (node.hOut && within(*node.hOut, point, radius))
            return HandleHit{owner, true};
        if (node.hIn && within(*node.hIn, point, radius))
            return HandleHit{owner, false};
    }
    return std::nullopt;
}

void PointEditing::pickNode(NodeRef node, bool extend)
{
    AppModel::Batch batch(model_);
    // Nodes and a segment are not picked together, so picking a node drops the segment.
    model_.setSelectedSegment(std::nullopt);
    if (!extend) {
        model_.setSelectedNodes({node});
        return;
    }
    NodeRefs picked = model_.selectedNodes();
    // Extending toggles: `erase` returns 0 when the node was not in the set, and only then is it
    // added.
    if (!picked.erase(node))
        picked.insert(node);
    model_.setSelectedNodes(std::move(picked));
}

void PointEditing::pickAllNodes()
{
    NodeRefs all;
    const Paths& paths = pointEditPaths();
    // Paths and nodes are visited in ascending order, which is the set's own order, so the end is
    // the right hint for each insertion.
    for (int path = 0; path < int(paths.size()); ++path) {
        for (int node = 0; node < paths[std::size_t(path)].nodeCount(); ++node)
            all.insert(all.end(), NodeRef(path, node));
    }
    AppModel::Batch batch(model_);
    model_.setSelectedSegment(std::nullopt);
    model_.setSelectedNodes(std::move(all));
}

} // namespace kc
