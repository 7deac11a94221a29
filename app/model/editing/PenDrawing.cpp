/*
 * Turns clicks on the bed into a shape item. The points live in the model, so each method first
 * looks whether a drawing is under way. A click is appended, dropped or ends the drawing; ending
 * it clears the points and, with enough of them, adds and selects one item, all in one batch.
 */
#include "app/model/editing/PenDrawing.h"

#include "LaserCore/document/Shapes.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/LayerChoice.h"

#include <algorithm>

namespace kc {

PenDrawing::PenDrawing(AppModel& model)
    : model_(model)
{
}

void PenDrawing::addPenPoint(Point2 point, double closingDistance)
{
    if (!model_.penPoints())
        return;
    const PenPoints& points = *model_.penPoints();
    // Tested before the repeat check, so a closing click counts even when the last point lies
    // beside the first.
    if (points.size() > 2 && distance(point, points.front()) <= closingDistance) {
        finishPen(true);
        return;
    }
    if (!points.empty() && distance(point, points.back()) < repeatDistance)
        return;
    PenPoints more = points;
    more.push_back(point);
    model_.setPenPoints(std::move(more));
}

void PenDrawing::finishPen(bool closed)
{
    if (!model_.penPoints())
        return;
    const AppModel::Batch batch(model_);
    // A copy, because clearing the model's points would leave a reference dangling.
    const PenPoints points = *model_.penPoints();
    // The drawing has ended whatever follows.
    model_.setPenPoints(std::nullopt);
    if (points.size() < std::size_t(closed ? closedMinimum : openMinimum))
        return;

    const bool smooth = model_.penSmooth();
    const Polyline outline = Shapes::penLine(points, closed, smooth);
    const Rect bounds = Shapes::bounds({outline});
    if (bounds.isNull())
        return;

    Document design = model_.documentToEdit();
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = closed ? QStringLiteral("Drawn shape") : QStringLiteral("Drawn line");
    item.layerID = LayerChoice::layerID(model_, design, LayerMode::line);
    item.content = ShapeContent{Shapes::normalised({outline})};
    item.x = bounds.x;
    item.y = bounds.y;
    item.width = std::max(bounds.width, minimumSize);
    item.height = std::max(bounds.height, minimumSize);
    PenPath pen;
    pen.closed = closed;
    pen.smooth = smooth;
    // Clicks are kept relative to the item's corner: one at (12, 7) in bounds starting at (10, 5)
    // becomes (2, 2).
    for (const Point2 clicked : points)
        pen.points.push_back(Point2(clicked.x - bounds.x, clicked.y - bounds.y));
    item.pen = std::move(pen);

    // Read before the item is moved away, as the selection needs it afterwards.
    const QUuid id = item.id;
    design.items.push_back(std::move(item));
    model_.setDocument(std::move(design));
    model_.setSelection(id);
}

void PenDrawing::endPenDrawing()
{
    if (model_.penPoints())
        model_.setPenPoints(std::nullopt);
}

} // namespace kc
