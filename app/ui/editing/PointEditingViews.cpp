/*
 * Fills the bar shown while an item's points are edited and offers the ways into that mode from
 * the single-item bar and the tool strip. Buttons pair a rule, which reads the model to tell
 * whether there is something to act on, with an action that makes a short-lived PointEditing and
 * reads the picks when it runs. All lasting state is the model's: the picked nodes, the picked
 * segment and the id of the item being edited. Nothing appears until registerParts has handed
 * these functions to the shared lists of DesignBar and DesignToolStrip.
 */
#include "app/ui/editing/PointEditingViews.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/PointEditing.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/TextItems.h"
#include "app/ui/canvas/CanvasStyle.h"
#include "app/ui/editing/DesignBar.h"
#include "app/ui/editing/DesignBarParts.h"
#include "app/ui/editing/DesignToolStrip.h"

#include <QLabel>

#include <algorithm>

namespace kc::PointEditingViews {

namespace {

const QString editPointsSymbol = QStringLiteral("point.topleft.down.to.point.bottomright.curvepath");
// The fraction along the picked line where insertMiddle puts its point: 0.5 is halfway. The other
// point actions below pass it too, as the call's last argument.
constexpr double middle = 0.5;

// This rule and the two after it are plain functions, so a button can take their address. They
// read only the picks, so the const model they are given is enough.
bool segmentPicked(const AppModel& model)
{
    return model.selectedSegment().has_value();
}

bool nodePicked(const AppModel& model)
{
    return !model.selectedNodes().empty();
}

// Delete's rule: either kind of pick will do, because its action hands both the nodes and the
// segment on.
bool anythingPicked(const AppModel& model)
{
    return nodePicked(model) || segmentPicked(model);
}

// The single-item bar's Edit points: for a shape, while its points can be edited; for a text,
// always (it becomes a shape first).
void addItemEditing(BarRow& row, AppModel& model, bool text)
{
    if (text) {
        row.addButton(QStringLiteral("Edit points"), editPointsSymbol,
                      QStringLiteral("Reshape the letters point by point (turns the text into a shape)"), {},
                      [&model] { PointEditing(model).beginPointEditing(); });
        return;
    }
    row.addButton(
        QStringLiteral("Edit points"), editPointsSymbol, QStringLiteral("Reshape it point by point. Or double-click it."),
        [](const AppModel& model) {
            // Looked up afresh at each call. With no selected item the `&&` stops before the empty
            // optional is dereferenced, and the answer is no.
            const std::optional<JobItem> item = Selection::selectedItem(model);
            return item && TextItems::canEditPoints(*item);
        },
        [&model] { PointEditing(model).beginPointEditing(); });
}

} // namespace

QString pointBarStatus(const AppModel& model)
{
    // A picked line wins over picked points: with a line and three points picked the text is "1
    // line picked". With no line, three points give "3 points picked", and none falls through to
    // the hint.
    if (model.selectedSegment())
        return QStringLiteral("1 line picked");
    const std::size_t picked = model.selectedNodes().size();
    if (picked == 1)
        return QStringLiteral("1 point picked");
    if (picked > 1)
        return QStringLiteral("%1 points picked").arg(picked);
    return QStringLiteral("Click a point or line. Drag to reshape.");
}

bool editPointsAvailable(const AppModel& model)
{
    // Asked before the selection is looked at, so the tool can end editing whatever is selected.
    if (model.editingPointsID())
        return true;
    // Counted before selectedItem is asked, so the answer for several items does not depend on
    // what that returns for them.
    if (Selection::selectedCount(model) >= 2)
        return false;
    const std::optional<JobItem> item = Selection::selectedItem(model);
    if (!item)
        return false;
    return item->isText() || TextItems::canEditPoints(*item);
}

// The actions and some rules keep `model` by reference and run after this returns, so the model
// must outlive the row's buttons.
void buildPointBar(BarRow& row, AppModel& model)
{
    QLabel* status = row.addText(pointBarStatus(model));
    status->setObjectName(QStringLiteral("pointBarStatus"));
    QPalette faded = status->palette();
    faded.setColor(QPalette::WindowText, CanvasStyle::secondary(row.palette()));
    status->setPalette(faded);
    // The label is captured as a bare pointer, so it has to live as long as the row can still
    // refresh.
    row.onRefresh([status](const AppModel& current) { status->setText(pointBarStatus(current)); });

    // The rules that need the edited paths ask through `model`, whose cache they may fill.
    row.addDivider();
    row.addButton(QStringLiteral("Add point"), QStringLiteral("plus.circle"),
                  QStringLiteral("Add a point in the middle of the picked line (M). I adds one under the pointer. Or "
                                 "double-click a line."),
                  &segmentPicked, [&model] {
                      // The segment is read at the click, not when the bar is built, and nothing
                      // happens if none is picked by then. The node list is left empty, so the
                      // segment is the only target.
                      if (const std::optional<SegmentRef> segment = model.selectedSegment())
                          PointEditing(model).performPointAction(PointAction::insertMiddle, {}, segment, middle);
                  });
    row.addButton(QStringLiteral("Delete"), QStringLiteral("minus.circle"),
                  QStringLiteral("Delete the picked points, or the picked line (D)"), &anythingPicked, [&model] {
                      PointEditing(model).performPointAction(PointAction::remove, model.selectedNodes(),
                                                             model.selectedSegment(), middle);
                  });

    row.addDivider();
    row.addButton(QStringLiteral("Corner"), QStringLiteral("angle"),
                  QStringLiteral("Make the picked points corners: their handles move on their own (C)"),
                  [&model](const AppModel&) { return PointEditing(model).anyPickedNodeSmooth(); }, [&model] {
                      if (!model.selectedNodes().empty())
                          PointEditing(model).cornerNodes(model.selectedNodes());
                  });
    row.addButton(QStringLiteral("Smooth"), QStringLiteral("scribble"),
                  QStringLiteral("Make the picked points smooth, so the line flows through them (S)"), &nodePicked,
                  [&model] {
                      PointEditing(model).performPointAction(PointAction::smooth, model.selectedNodes(),
                                                             model.selectedSegment(), middle);
                  });

    row.addDivider();
    // Turns a PointEditing method into a button action. `edit` is captured by value because the
    // parameter is gone when the button runs. With segment 2 of path 0 picked, the Line button
    // calls straightenSegment(0, 2).
    const auto onSegment = [&model](void (PointEditing::*edit)(int, int)) {
        return [&model, edit] {
            if (const std::optional<SegmentRef> segment = model.selectedSegment()) {
                PointEditing editing(model);
                (editing.*edit)(segment->path, segment->segment);
            }
        };
    };
    row.addButton(QStringLiteral("Line"), QStringLiteral("line.diagonal"),
                  QStringLiteral("Straighten the picked curve into a line (L)"), &segmentPicked,
                  onSegment(&PointEditing::straightenSegment));
    row.addButton(QStringLiteral("Curve"), editPointsSymbol,
                  QStringLiteral("Turn the picked line into a curve you can bend (S). Or just drag it."), &segmentPicked,
                  onSegment(&PointEditing::curveSegment));
    row.addButton(QStringLiteral("Square up"), QStringLiteral("ruler"),
                  QStringLiteral("Turn the picked line to the nearest level, upright or 45° (A)"), &segmentPicked,
                  onSegment(&PointEditing::squareUpSegment));

    row.addDivider();
    row.addButton(QStringLiteral("Break"), QStringLiteral("scissors"),
                  QStringLiteral("Break the outline at the picked point (B)"), &nodePicked, [&model] {
                      PointEditing(model).performPointAction(PointAction::breakAt, model.selectedNodes(),
                                                             model.selectedSegment(), middle);
                  });
    row.addButton(QStringLiteral("Join"), QStringLiteral("link"), QStringLiteral("Join the two picked ends"),
                  [&model](const AppModel&) { return PointEditing(model).canJoinPickedEnds(); }, [&model] {
                      PointEditing(model).performPointAction(PointAction::join, model.selectedNodes(),
                                                             model.selectedSegment(), middle);
                  });
    row.addButton(QStringLiteral("Close"), QStringLiteral("circle.dashed"),
                  QStringLiteral("Close the outline with a line from its last point to its first"),
                  [&model](const AppModel&) { return PointEditing(model).closablePath().has_value(); }, [&model] {
                      // Dereferencing begin() of an empty set is undefined, so the action checks
                      // for itself and does not lean on the button's rule.
                      if (model.selectedNodes().empty())
                          return;
                      // The batch lives to the end of the action and so spans the closing and both
                      // clearings. The path is read from the first picked node, so the picks may
                      // be cleared only after closePath.
                      AppModel::Batch batch(model);
                      PointEditing(model).closePath(model.selectedNodes().begin()->path);
                      model.setSelectedNodes({});
                      model.setSelectedSegment(std::nullopt);
                  });

    row.addDivider();
    row.addButton(QStringLiteral("Done"), QStringLiteral("checkmark"), QStringLiteral("Finished editing points (Esc)"),
                  {}, [&model] { model.setEditingPointsID(std::nullopt); });
}

void registerParts()
{
    DesignBar::Parts& parts = DesignBar::parts();
    parts.pointBar = &buildPointBar;
    parts.itemEditing = &addItemEditing;

    std::vector<DesignToolStrip::ExtraTool>& tools = DesignToolStrip::extraTools();
    const QString name = QStringLiteral("Edit points");
    // Assigning the two bar parts again leaves them as they were, but the tool list would grow
    // with each push. The name is the key: a second call finds the entry and stops.
    if (std::any_of(tools.begin(), tools.end(), [&name](const DesignToolStrip::ExtraTool& tool) { return tool.name == name; }))
        return;
    tools.push_back(DesignToolStrip::ExtraTool{
        editPointsSymbol, name, QStringLiteral("Edit points: reshape what's selected, point by point"),
        [](const AppModel& model) { return model.editingPointsID().has_value(); }, &editPointsAvailable,
        [](AppModel& model) {
            // One entry both starts and ends editing, decided by the model it is handed at the
            // click; it captures nothing, so it is not tied to one model.
            if (model.editingPointsID())
                model.setEditingPointsID(std::nullopt);
            else
                PointEditing(model).beginPointEditing();
        }});
}

void registerWith(KestrelcutApp&)
{
    registerParts();
}

} // namespace kc::PointEditingViews
