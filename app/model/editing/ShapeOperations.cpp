#include "app/model/editing/ShapeOperations.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/vector/PathOps.h"
#include "LaserCore/vector/Stencil.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

// The stencil's console line: "Stencil: 3 middles bridged, 2 bridges each, 1.5 mm wide."
QString stencilLine(int middles, int perHole, double width)
{
    const QString bridges = perHole == 1 ? QStringLiteral("1 bridge") : QStringLiteral("%1 bridges").arg(perHole);
    return QStringLiteral("Stencil: %1 middle%2 bridged, %3 each, %4 wide.")
        .arg(middles)
        .arg(middles == 1 ? QString() : QStringLiteral("s"), bridges, formatMillimetres(width));
}

} // namespace

ShapeOperations::ShapeOperations(AppModel& model)
    : model_(model)
{
}

std::vector<JobItem> ShapeOperations::selectedShapeItems(const AppModel& model)
{
    std::vector<JobItem> operands = Selection::selectedItems(model);
    std::erase_if(operands, [](const JobItem& item) { return item.isImage(); });
    return operands;
}

bool ShapeOperations::canStencil(const AppModel& model)
{
    const std::vector<std::size_t> selected = Selection::selectedIndices(model);
    const std::vector<JobItem>& items = model.document().items;
    return std::any_of(selected.begin(), selected.end(), [&](std::size_t index) { return !items[index].isImage(); });
}

std::vector<Polyline> ShapeOperations::outlines(const JobItem& item)
{
    // The outlines that a burn cuts; they depend on the item alone, not on the laser's settings.
    return GCodeGenerator::paths(item);
}

std::optional<JobItem> ShapeOperations::resultItem(const std::vector<Polyline>& outlines, const JobItem& source,
                                                   const QUuid& id, const QString& name)
{
    const Rect bounds = Shapes::bounds(outlines);
    if (outlines.empty() || bounds.isNull())
        return std::nullopt;
    JobItem item;
    item.id = id;
    item.name = name;
    item.layerID = source.layerID;
    item.groupID = source.groupID;
    item.content = ShapeContent{Shapes::normalised(outlines)};
    item.x = bounds.minX();
    item.y = bounds.minY();
    item.width = std::max(bounds.width, 0.01);
    item.height = std::max(bounds.height, 0.01);
    return item;
}

void ShapeOperations::replaceWithShapes(const std::vector<JobItem>& replaced, const std::vector<JobItem>& results)
{
    if (results.empty()) {
        model_.setLastError(QStringLiteral("That left nothing to keep."));
        return;
    }
    QSet<QUuid> removal;
    for (const JobItem& item : replaced)
        removal.insert(item.id);

    Document design = model_.document();
    const auto lowest = std::find_if(design.items.begin(), design.items.end(),
                                     [&](const JobItem& item) { return removal.contains(item.id); });
    // Items before the lowest replaced one all stay, so its index is where the results go.
    const auto place = static_cast<std::size_t>(lowest - design.items.begin());
    std::erase_if(design.items, [&](const JobItem& item) { return removal.contains(item.id); });
    design.items.insert(design.items.begin() + static_cast<std::ptrdiff_t>(std::min(place, design.items.size())),
                        results.begin(), results.end());
    design.pruneGroupNames();
    model_.setDocument(std::move(design));

    if (results.size() == 1) {
        model_.setSelection(results.front().id);
    } else {
        ItemIDs ids;
        for (const JobItem& item : results)
            ids.insert(item.id);
        Selection(model_).selectItems(ids);
    }
}

std::optional<ShapeOperations::Stencilled> ShapeOperations::makeStencil(const std::vector<JobItem>& items) const
{
    Stencilled made;
    for (const JobItem& item : items) {
        const std::vector<Polyline> own = outlines(item);
        // Letters overlap where a font joins them; welded, they count the middles a cut leaves.
        const int middles = Stencil::holeCount(item.isText() ? PathOps::weld(own) : own);
        if (middles == 0)
            continue;
        const std::vector<Polyline> bridged =
            PathOps::stencil(own, model_.stencilWidth(), model_.stencilPerHole(), item.isText());
        std::optional<JobItem> result = resultItem(bridged, item, item.id, item.name);
        if (!result)
            continue;
        made.replaced.push_back(item);
        made.results.push_back(std::move(*result));
        made.middles += middles;
    }
    if (made.results.empty())
        return std::nullopt;
    return made;
}

void ShapeOperations::stencilSelection()
{
    const std::vector<JobItem> operands = selectedShapeItems(model_);
    if (operands.empty())
        return;
    const std::optional<Stencilled> made = makeStencil(operands);
    if (!made) {
        model_.log(QStringLiteral("Nothing to bridge: nothing inside %1 would fall out.")
                       .arg(operands.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
        return;
    }
    replaceWithShapes(made->replaced, made->results);
    model_.setLastStencil(LastStencil{made->replaced, made->results});
    model_.log(stencilLine(made->middles, model_.stencilPerHole(), model_.stencilWidth()));
}

void ShapeOperations::restencil()
{
    const std::optional<LastStencil> last = model_.lastStencil();
    if (!last)
        return;
    QHash<QUuid, const JobItem*> inDesign;
    for (const JobItem& item : model_.document().items)
        inDesign.insert(item.id, &item);
    const bool untouched = std::all_of(last->results.begin(), last->results.end(), [&](const JobItem& result) {
        const JobItem* current = inDesign.value(result.id, nullptr);
        return current && *current == result;
    });
    if (!untouched || last->results.empty()) {
        model_.setLastStencil(std::nullopt);
        return;
    }
    const std::optional<Stencilled> made = makeStencil(last->originals);
    if (!made)
        return;
    replaceWithShapes(last->results, made->results);
    model_.setLastStencil(LastStencil{last->originals, made->results});
}

QString formatMillimetres(double length)
{
    const double whole = std::round(length);
    if (whole == length)
        return NumberText::toQString(NumberText::fixed(whole, 0)) + QStringLiteral(" mm");
    return NumberText::toQString(NumberText::exactly(length, 1)) + QStringLiteral(" mm");
}

} // namespace kc
