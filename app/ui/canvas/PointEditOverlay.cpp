/*
 * Draws the outline nodes of one item on the bed canvas and turns presses, drags and releases on
 * them into picks and edits of the model. On the first change of a drag, grabAt decides what was
 * pressed and stores it in the shared PointDrag; later changes act on that grab, and finishDrag
 * settles the band or the click and clears the state. Because the drag and the shown band live
 * outside the overlay, a gesture goes on when the overlay is built anew between events. Hit tests
 * and edits work in the item's own space, the band and the move threshold in view points.
 */
#include "app/ui/canvas/PointEditOverlay.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/PointEditing.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/TextItems.h"
#include "app/ui/canvas/CanvasStyle.h"

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <limits>
#include <cmath>
#include <numbers>

namespace kc {

namespace {

constexpr double minMarker = 2;         // points, half-size
constexpr double maxMarker = 4.5;
constexpr int segmentPieces = 32;
constexpr double segmentWidth = 3;
constexpr double handleDot = 7;         // diameter
constexpr double nodeOutline = 1.5;

// The item's identity and frame: all that maps points between the bed and its own space and
// what a click needs to pass over it.
JobItem placementOf(const JobItem& item)
{
    // The outlines are left behind, so making an overlay for an event stays cheap however many
    // nodes the item has. A further field that transform, untransform or isTransformed comes to
    // depend on has to be copied here too, or points would be mapped with its default value.
    JobItem placed;
    placed.id = item.id;
    placed.x = item.x;
    placed.y = item.y;
    placed.width = item.width;
    placed.height = item.height;
    placed.rotation = item.rotation;
    placed.flipX = item.flipX;
    placed.flipY = item.flipY;
    return placed;
}

QPen pen(const QColor& colour, double width)
{
    // Qt's own defaults are a square cap and a bevel join. The flat cap ends a line exactly at its
    // last point, and the miter join keeps the corners of the square markers sharp.
    QPen made(colour, width);
    made.setCapStyle(Qt::FlatCap);
    made.setJoinStyle(Qt::MiterJoin);
    return made;
}

// An angle turned to the nearest multiple of 45°, halves away from zero; its length kept.
Point2 inFortyFiveDegreeSteps(Point2 offset)
{
    // The offset is taken apart into length and angle, and only the angle is rounded. For (3, 4)
    // the length is 5 and the angle about 53°, which is 1.18 steps and rounds to 1, so the result
    // is 45° at length 5, about (3.54, 3.54). A zero offset has length 0 and stays zero.
    const double step = std::numbers::pi / 4;
    const double length = std::hypot(offset.x, offset.y);
    const double angle = std::round(std::atan2(offset.y, offset.x) / step) * step;
    return {length * std::cos(angle), length * std::sin(angle)};
}

bool extending(Qt::KeyboardModifiers modifiers)
{
    // Shift or Control at the press extends the pick. Shift alone has a second meaning later in
    // the same gesture, where dragChanged reads it to hold a node drag to 45° steps.
    return modifiers.testFlag(Qt::ShiftModifier) || modifiers.testFlag(Qt::ControlModifier);
}

// The four node markers (corner, corner picked, smooth, smooth picked) at one size, colour and
// pixel ratio, square images `side` device pixels wide with the node at their middle.
struct Markers {
    // The first three fields are the key the images were made for. A side of 0 means that nothing
    // has been made yet.
    double half = 0;
    QRgb accent = 0;
    double ratio = 0;
    int side = 0;
    std::array<QImage, 4> images;
};

const Markers& nodeMarkers(double half, const QColor& accent, double ratio)
{
    // Painting happens on the UI thread only; the markers change only with the zoom.
    static Markers made;
    // One set is kept, so a call with another size, colour or ratio redraws the very object that
    // earlier calls returned a reference to. Use the result before asking for a different set.
    if (made.side > 0 && made.half == half && made.accent == accent.rgba() && made.ratio == ratio)
        return made;
    made.half = half;
    made.accent = accent.rgba();
    made.ratio = ratio;
    // Even, so that the middle falls on a pixel corner.
    made.side = 2 * int(std::ceil((half + nodeOutline + 1) * ratio));
    for (int kind = 0; kind < 4; ++kind) {
        // The image is counted in device pixels, but once its ratio is set the painter works in
        // points. That is why the middle below is side / ratio / 2: for side 28 and ratio 2 it is
        // 7 points, which is 14 device pixels.
        QImage image(made.side, made.side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(ratio);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(pen(accent, nodeOutline));
        // Bit 0 of the kind means picked and fills the marker, bit 1 means smooth and makes it a
        // circle. The paint method computes its index into the images from the same two bits, so
        // both places must change together.
        painter.setBrush((kind & 1) ? QBrush(accent) : QBrush(Qt::white));
        const double middle = made.side / ratio / 2;
        const QRectF marker(middle - half, middle - half, 2 * half, 2 * half);
        if (kind & 2)
            painter.drawEllipse(marker);
        else
            painter.drawRect(marker);
        // The painter has to end before the image is moved away, since it must not be active on an
        // image that goes elsewhere.
        painter.end();
        made.images[std::size_t(kind)] = std::move(image);
    }
    return made;
}

} // namespace

// The frame and the mapping are copied, so `item` and `map` are needed only during this call. The
// model, `drag` and `shownBox` are held by reference and must outlive the overlay.
PointEditOverlay::PointEditOverlay(AppModel& model, const JobItem& item, const BedMapping& map,
                                   std::function<double(double)> snap, PointDrag& drag,
                                   std::optional<QRectF>& shownBox)
    : model_(model)
    , placement_(placementOf(item))
    , map_(map)
    , snap_(std::move(snap))
    , drag_(drag)
    , shownBox_(shownBox)
{
}

double PointEditOverlay::markerHalfSize(double width, double height, double scale, std::size_t nodeCount)
{
    // The item's area in square view points is shared out among its nodes, and a fifth of the side
    // of one share becomes the half-size. A 100 by 50 item at scale 2 with 50 nodes has 400 per
    // node, whose root is 20, giving 4; with 200 nodes it gives 2. The count is raised to at least
    // 1 to avoid dividing by zero, and a negative area counts as 0.
    const double perNode = width * height * scale * scale / double(std::max<std::size_t>(nodeCount, 1));
    const double half = std::sqrt(std::max(perNode, 0.0)) / 5;
    // A frame that is not a number gives the smallest marker rather than none.
    return std::isnan(half) ? minMarker : std::clamp(half, minMarker, maxMarker);
}

Point2 PointEditOverlay::itemPoint(QPointF view) const
{
    // View to bed, then bed to item; viewPoint takes the same two steps backwards, and the two
    // must remain inverses for hits to match what is drawn.
    return placement_.untransform(map_.bedPoint(view));
}

QPointF PointEditOverlay::viewPoint(Point2 itemPoint) const
{
    return map_.viewPoint(placement_.transform(itemPoint));
}

double PointEditOverlay::radius() const
{
    // Converted through the mapping, so the reach stays 8 points on screen at whatever zoom, while
    // the distance it covers on the bed changes.
    return map_.millimetres(hitRadius);
}

void PointEditOverlay::paint(QPainter& painter, const QPalette& palette) const
{
    // Drawn from the bottom up: picked segment, handles, nodes, rubber band. Node markers
    // therefore cover the line ends that meet under them. The save and restore pair gives the
    // caller its pen, brush and hints back.
    PointEditing editing(model_);
    const PointEditing::Paths& paths = editing.pointEditPaths();
    const QColor accent = CanvasStyle::accent(palette);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // The picked segment.
    if (const std::optional<SegmentRef> picked = model_.selectedSegment();
        picked && picked->path >= 0 && picked->path < int(paths.size()) && picked->segment >= 0
        && picked->segment < paths[std::size_t(picked->path)].segmentCount()) {
        const VectorPath& path = paths[std::size_t(picked->path)];
        // The curve is drawn as 32 straight pieces, which takes 33 points: piece 0 is t = 0, piece
        // 16 is t = 0.5 and piece 32 is t = 1.
        QPolygonF line;
        line.reserve(segmentPieces + 1);
        for (int piece = 0; piece <= segmentPieces; ++piece)
            line << viewPoint(path.point(picked->segment, double(piece) / segmentPieces));
        painter.setPen(pen(accent, segmentWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
    }

    // Handles of the picked nodes and of the picked segment's ends; `editing` is asked again, so
    // `paths` is read before and after only while the item is unchanged.
    const NodeRefs owners = editing.handleOwners();
    QPen handleLine = pen(CanvasStyle::faded(accent, 0.8), 1);
    for (const NodeRef owner : owners) {
        if (owner.path < 0 || owner.path >= int(paths.size()) || owner.node < 0
            || owner.node >= paths[std::size_t(owner.path)].nodeCount())
            continue;
        const VectorNode& node = paths[std::size_t(owner.path)].nodes[std::size_t(owner.node)];
        const QPointF at = viewPoint(node.p);
        // A corner may have one handle, two or none; a missing one is simply passed over.
        for (const std::optional<Point2>& handle : {node.hIn, node.hOut}) {
            if (!handle)
                continue;
            const QPointF end = viewPoint(*handle);
            painter.setPen(handleLine);
            painter.drawLine(at, end);
            painter.setPen(Qt::NoPen);
            painter.setBrush(accent);
            painter.drawEllipse(end, handleDot / 2, handleDot / 2);
        }
    }

    // The nodes: circles where smooth, squares at corners; filled where picked. Each kind of
    // marker is drawn once and placed on whole device pixels; a node that would land on the same
    // pixel as the one placed just before it, alike, would only cover it again and is left out,
    // so that an outline of thousands of nodes at a small scale costs what its pixels cost.
    std::size_t count = 0;
    for (const VectorPath& path : paths)
        count += path.nodes.size();
    const double half = markerHalfSize(placement_.width, placement_.height, map_.scale, count);
    // Positions from here on are in device pixels, because the skipping and the rounding below are
    // about real pixels.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const Markers& markers = nodeMarkers(half, accent, ratio);
    const QRect seen = painter.viewport();
    const NodeRefs& picked = model_.selectedNodes();
    // A place and a kind that no node can have, so the first node is never taken for a repeat.
    QPoint lastPlace(std::numeric_limits<int>::min(), 0);
    int lastKind = -1;
    for (int pathIndex = 0; pathIndex < int(paths.size()); ++pathIndex) {
        const std::vector<VectorNode>& nodes = paths[std::size_t(pathIndex)].nodes;
        for (int index = 0; index < int(nodes.size()); ++index) {
            const VectorNode& node = nodes[std::size_t(index)];
            const QPointF at = viewPoint(node.p) * ratio;
            // The node is rounded to a device pixel first and half the side is taken off after
            // that, which puts the middle of the image on it. At 100.4 with side 28 the marker
            // starts at 100 - 14 = 86.
            const QPoint place(int(std::lround(at.x())) - markers.side / 2, int(std::lround(at.y())) - markers.side / 2);
            const int kind = (node.smooth ? 2 : 0) + (picked.contains(NodeRef(pathIndex, index)) ? 1 : 0);
            // The second test leaves out markers wholly outside the viewport, scaled to the same
            // device pixels. A marker of side 28 placed at x = -30 ends at -3 and is skipped.
            // Skipped nodes leave lastPlace and lastKind alone, so these always describe a marker
            // that was drawn.
            if ((place == lastPlace && kind == lastKind)
                || !QRect(place, QSize(markers.side, markers.side)).intersects(QRect(seen.topLeft() * ratio, seen.size() * ratio)))
                continue;
            // Divided by the ratio again, since the painter itself takes points.
            painter.drawImage(QPointF(place) / ratio, markers.images[std::size_t(kind)]);
            lastPlace = place;
            lastKind = kind;
        }
    }

    // The rubber band.
    if (shownBox_) {
        QPen dashed(accent, 1);
        dashed.setCapStyle(Qt::FlatCap);
        dashed.setJoinStyle(Qt::MiterJoin);
        dashed.setMiterLimit(10);
        dashed.setDashPattern({3, 3});
        painter.setPen(dashed);
        painter.setBrush(CanvasStyle::faded(accent, 0.08));
        painter.drawRect(*shownBox_);
    }
    painter.restore();
}

void PointEditOverlay::hover(std::optional<QPointF> location)
{
    model_.setEditHover(location ? std::optional<Point2>(itemPoint(*location)) : std::nullopt);
}

PointDrag::Grab PointEditOverlay::grabAt(Point2 point, bool extend)
{
    // Tried in the order handle, node, segment, and the first within reach wins, so a handle lying
    // over a node can still be taken hold of. When nothing is hit, the press starts a rubber band.
    // The pick changes here, at the press, not at the release.
    PointEditing editing(model_);
    const double reach = radius();
    if (const std::optional<PointEditing::HandleHit> handle = editing.handleHit(point, reach))
        return PointDrag::Handle{handle->node, handle->out};
    if (const std::optional<NodeRef> node = editing.nodeHit(point, reach)) {
        // A press on a picked node without a modifier keeps the whole pick for the drag.
        if (!model_.selectedNodes().contains(*node) || extend)
            editing.pickNode(*node, extend);
        // The paths are asked for after the pick. The node's position and the pointer's are both
        // kept as they were at the press, and dragNodes measures from them.
        const PointEditing::Paths& paths = editing.pointEditPaths();
        const Point2 at = paths[std::size_t(node->path)].nodes[std::size_t(node->node)].p;
        return PointDrag::Nodes{*node, at, point};
    }
    if (const std::optional<VectorEdit::SegmentHit> hit = VectorEdit::nearestSegment(editing.pointEditPaths(), point);
        hit && hit->distance <= reach) {
        // Nodes and segment are not picked together by a press: taking a segment clears the nodes,
        // in one batch with the new segment.
        const SegmentRef segment(hit->path, hit->segment);
        AppModel::Batch batch(model_);
        model_.setSelectedNodes({});
        if (model_.selectedSegment() != segment)
            model_.setSelectedSegment(segment);
        return PointDrag::Segment{segment, hit->t};
    }
    return PointDrag::Box{};
}

void PointEditOverlay::dragChanged(QPointF start, QPointF location, Qt::KeyboardModifiers modifiers, bool doubleClick)
{
    // The grab is settled once, from the press point and not from the present location, and holds
    // until finishDrag clears it. The modifiers that extend the pick and the double click count
    // only at this moment.
    if (!drag_.grab) {
        drag_.doubleClick = doubleClick;
        drag_.grab = grabAt(itemPoint(start), extending(modifiers));
    }
    // Once set, this stays set for the whole gesture, so coming back to the start does not turn a
    // drag into a click. A distance of exactly 2 still counts as a click.
    if (QLineF(start, location).length() > moveThreshold)
        drag_.didMove = true;
    if (!drag_.didMove) {
        shownBox_.reset();
        return;
    }
    const Point2 pointer = itemPoint(location);
    PointEditing editing(model_);
    if (const auto* handle = std::get_if<PointDrag::Handle>(&*drag_.grab)) {
        editing.moveHandle(handle->node, handle->out, pointer);
    } else if (const auto* segment = std::get_if<PointDrag::Segment>(&*drag_.grab)) {
        editing.bendSegment(segment->segment.path, segment->segment.segment, segment->t, pointer);
    } else if (std::holds_alternative<PointDrag::Box>(*drag_.grab)) {
        // Normalized, so a band pulled up or to the left still has a positive width and height,
        // which the contains test in finishDrag relies on.
        drag_.box = QRectF(start, location).normalized();
        shownBox_ = drag_.box;
        return;
    } else if (const auto* nodes = std::get_if<PointDrag::Nodes>(&*drag_.grab)) {
        dragNodes(*nodes, pointer, modifiers.testFlag(Qt::ShiftModifier));
    }
    shownBox_.reset();
}

void PointEditOverlay::dragNodes(const PointDrag::Nodes& grab, Point2 pointer, bool shift)
{
    // Measured from the press and not from the last event, so rounding does not add up. With the
    // lead at 10, the press at 11 and the pointer now at 16, the offset is 5 and the target 15:
    // the node keeps its distance of 1 from the pointer.
    Point2 offset = pointer - grab.pointerStart;
    if (shift)
        offset = inFortyFiveDegreeSteps(offset);
    Point2 target = grab.leadStart + offset;
    // The snap rounds x and y of the item's own space separately, so it is left out for a
    // transformed item, whose axes need not run along the bed's.
    if (!placement_.isTransformed())
        target = Point2(snap_(target.x), snap_(target.y));
    // A modifier press on a picked node takes it out of the pick: the lead then no longer moves
    // with the pick, and moving the rest towards it would run away from the pointer.
    if (!model_.selectedNodes().contains(grab.lead))
        return;
    PointEditing editing(model_);
    const PointEditing::Paths& paths = editing.pointEditPaths();
    if (grab.lead.path < 0 || grab.lead.path >= int(paths.size()) || grab.lead.node < 0
        || grab.lead.node >= paths[std::size_t(grab.lead.path)].nodeCount())
        return;
    // Read afresh, because earlier events of this drag have already moved the lead. If it went
    // from 10 to 13 and the target is 15, only 2 remain to be moved.
    const Point2 lead = paths[std::size_t(grab.lead.path)].nodes[std::size_t(grab.lead.node)].p;
    editing.dragNodes(model_.selectedNodes(), target, lead);
}

void PointEditOverlay::finishDrag(QPointF end, bool shift)
{
    PointEditing editing(model_);
    // A band exists only after a real move, so this branch and the click branch below exclude each
    // other. With Shift the nodes inside are added to the pick; without it they replace the pick,
    // and a band around nothing empties it.
    if (drag_.box) {
        NodeRefs picked = shift ? model_.selectedNodes() : NodeRefs{};
        const PointEditing::Paths& paths = editing.pointEditPaths();
        for (int path = 0; path < int(paths.size()); ++path) {
            const std::vector<VectorNode>& nodes = paths[std::size_t(path)].nodes;
            for (int node = 0; node < int(nodes.size()); ++node) {
                // Compared in view points, since the band is upright on screen while the item may
                // be turned.
                if (drag_.box->contains(viewPoint(nodes[std::size_t(node)].p)))
                    picked.insert(NodeRef(path, node));
            }
        }
        AppModel::Batch batch(model_);
        model_.setSelectedNodes(std::move(picked));
        model_.setSelectedSegment(std::nullopt);
    } else if (!drag_.didMove && drag_.grab) {
        if (const auto* segment = std::get_if<PointDrag::Segment>(&*drag_.grab); segment && drag_.doubleClick) {
            editing.performPointAction(PointAction::insertHere, {}, segment->segment, segment->t);
        } else if (const auto* nodes = std::get_if<PointDrag::Nodes>(&*drag_.grab); nodes && drag_.doubleClick) {
            AppModel::Batch batch(model_);
            editing.editPickedNodes({nodes->lead}, &VectorEdit::deleteNodes);
            // Picks are node and segment numbers, and a deletion can shift those, so they are
            // dropped in the same batch.
            model_.setSelectedNodes({});
            model_.setSelectedSegment(std::nullopt);
        } else if (std::holds_alternative<PointDrag::Box>(*drag_.grab)) {
            clickedEmptySpace(end);
        }
    }
    // Must come last: the pointers taken from the grab above point into this object. It also
    // readies the next press, whose grab is chosen only while none is set.
    drag_ = PointDrag{};
    shownBox_.reset();
}

void PointEditOverlay::clickedEmptySpace(QPointF location)
{
    // Ends in one of three ways, tried in order: another item under the pointer is selected, or
    // the picks are cleared, or point editing ends. With nodes picked it thus takes two clicks on
    // the bare bed to leave point editing.
    const Point2 bed = map_.bedPoint(location);
    const std::vector<JobItem>& items = model_.document().items;
    // Walked from the back of the list, so where bounds overlap the later item wins. The test uses
    // an item's bounds and not its outline.
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (item->hidden || item->id == placement_.id || !item->bounds().contains(Rect(bed.x, bed.y, 0, 0)))
            continue;
        // Answered before the selection changes; after setSelection the iterator is not used
        // again, and the return leaves the loop. The selection is set first because
        // beginPointEditing is not told which item to take.
        const bool editable = TextItems::canEditPoints(*item);
        model_.setSelection(item->id);
        if (editable)
            PointEditing(model_).beginPointEditing();
        return;
    }
    if (!model_.selectedNodes().empty() || model_.selectedSegment()) {
        AppModel::Batch batch(model_);
        model_.setSelectedNodes({});
        model_.setSelectedSegment(std::nullopt);
        return;
    }
    model_.setEditingPointsID(std::nullopt);
}

} // namespace kc
