#include "app/model/editing/Arrangement.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

// The offset that keeps [low + offset, high + offset] inside [0, limit]: raised to bring the low
// edge to 0 at least, lowered to keep the high edge at the limit at most; when both cannot hold,
// the low edge wins.
double keptInside(double offset, double low, double high, double limit)
{
    const double least = -low;
    const double most = limit - high;
    return std::min(std::max(least, most), std::max(offset, least));
}

void moveItems(Document& design, const ItemIDs& ids, double dx, double dy)
{
    for (JobItem& item : design.items) {
        if (ids.contains(item.id)) {
            item.x += dx;
            item.y += dy;
        }
    }
}

} // namespace

Arrangement::Arrangement(AppModel& model)
    : model_(model)
{
}

std::vector<Arrangement::ArrangeUnit> Arrangement::arrangeUnits(const AppModel& model)
{
    const std::vector<JobItem>& items = model.document().items;
    const std::vector<std::size_t> selected = Selection::selectedIndices(model);
    std::vector<ArrangeUnit> units;
    QHash<QUuid, std::size_t> unitOfGroup;
    for (const std::size_t index : selected) {
        const JobItem& item = items[index];
        if (!item.groupID) {
            units.push_back({{item.id}, item.bounds()});
            continue;
        }
        const auto known = unitOfGroup.constFind(*item.groupID);
        if (known == unitOfGroup.constEnd()) {
            unitOfGroup.insert(*item.groupID, units.size());
            units.push_back({{item.id}, item.bounds()});
            continue;
        }
        // Later selected members join their group's unit, which keeps its place in the order.
        ArrangeUnit& unit = units[*known];
        unit.ids.insert(item.id);
        unit.box = unit.box.united(item.bounds());
    }
    return units;
}

std::size_t Arrangement::arrangeUnitCount(const AppModel& model, std::size_t atMost)
{
    const std::vector<JobItem>& items = model.document().items;
    std::size_t units = 0;
    QSet<QUuid> groups;
    for (const std::size_t index : Selection::selectedIndices(model)) {
        if (units >= atMost)
            break;
        const std::optional<QUuid>& group = items[index].groupID;
        if (!group) {
            ++units;
        } else if (!groups.contains(*group)) {
            groups.insert(*group);
            ++units;
        }
    }
    return units;
}

void Arrangement::moveSelection(double dx, double dy)
{
    const std::optional<Rect> bounds = Selection::selectionBounds(model_);
    if (!bounds)
        return;
    const MachineProfile& profile = model_.profile();
    const double appliedX = keptInside(dx, bounds->minX(), bounds->maxX(), profile.workWidth);
    const double appliedY = keptInside(dy, bounds->minY(), bounds->maxY(), profile.workHeight);
    if (appliedX == 0 && appliedY == 0)
        return;
    Document design = model_.documentToEdit();
    moveItems(design, Selection::selectedIDs(model_), appliedX, appliedY);
    model_.setDocument(std::move(design));
}

void Arrangement::align(Alignment alignment)
{
    const std::vector<ArrangeUnit> units = arrangeUnits(model_);
    if (units.empty())
        return;
    Rect target;
    if (units.size() == 1) {
        target = Rect(0, 0, model_.profile().workWidth, model_.profile().workHeight);
    } else {
        target = Rect::nullRect();
        for (const ArrangeUnit& unit : units)
            target = target.united(unit.box);
    }
    Document design = model_.documentToEdit();
    for (const ArrangeUnit& unit : units) {
        const Rect& box = unit.box;
        double dx = 0;
        double dy = 0;
        switch (alignment) {
        case Alignment::left:
            dx = target.minX() - box.minX();
            break;
        case Alignment::centerX:
            dx = target.midX() - box.midX();
            break;
        case Alignment::right:
            dx = target.maxX() - box.maxX();
            break;
        case Alignment::top:
            dy = target.maxY() - box.maxY();
            break;
        case Alignment::centerY:
            dy = target.midY() - box.midY();
            break;
        case Alignment::bottom:
            dy = target.minY() - box.minY();
            break;
        }
        moveItems(design, unit.ids, dx, dy);
    }
    model_.setDocument(std::move(design));
}

void Arrangement::spaceEvenly(bool sideToSide)
{
    std::vector<ArrangeUnit> units = arrangeUnits(model_);
    if (units.size() < 3)
        return;
    const auto low = [&](const Rect& box) { return sideToSide ? box.minX() : box.minY(); };
    const auto high = [&](const Rect& box) { return sideToSide ? box.maxX() : box.maxY(); };
    const auto middle = [&](const Rect& box) { return sideToSide ? box.midX() : box.midY(); };
    const auto extent = [&](const Rect& box) { return sideToSide ? box.width : box.height; };
    std::stable_sort(units.begin(), units.end(),
                     [&](const ArrangeUnit& a, const ArrangeUnit& b) { return middle(a.box) < middle(b.box); });

    const double start = low(units.front().box);
    const double end = high(units.back().box);
    double total = 0;
    for (const ArrangeUnit& unit : units)
        total += extent(unit.box);
    // Negative when the units do not fit between the outer edges: they overlap evenly.
    const double gap = (end - start - total) / double(units.size() - 1);

    Document design = model_.documentToEdit();
    double position = start;
    for (const ArrangeUnit& unit : units) {
        const double shift = position - low(unit.box);
        moveItems(design, unit.ids, sideToSide ? shift : 0, sideToSide ? 0 : shift);
        position += extent(unit.box) + gap;
    }
    model_.setDocument(std::move(design));
}

void Arrangement::resizeSelection(std::optional<double> width, std::optional<double> height, bool keepProportions)
{
    const std::optional<Rect> bounds = Selection::selectionBounds(model_);
    if (!bounds || !(bounds->width > 0) || !(bounds->height > 0))
        return;
    const double scaleX = width.value_or(bounds->width) / bounds->width;
    const double scaleY = height.value_or(bounds->height) / bounds->height;
    const double factorX = keepProportions ? (width ? scaleX : scaleY) : scaleX;
    const double factorY = keepProportions ? (width ? scaleX : scaleY) : scaleY;
    const auto usable = [](double factor) { return std::isfinite(factor) && factor > 0; };
    if (!usable(factorX) || !usable(factorY))
        return;

    // Every item's frame changes in the one assignment, so text that follows a shape is laid out
    // again on the finished design.
    const ItemIDs ids = Selection::selectedIDs(model_);
    Document design = model_.documentToEdit();
    for (JobItem& item : design.items) {
        if (!ids.contains(item.id))
            continue;
        item.x = bounds->minX() + (item.x - bounds->minX()) * factorX;
        item.y = bounds->minY() + (item.y - bounds->minY()) * factorY;
        item.width *= factorX;
        item.height *= factorY;
    }
    model_.setDocument(std::move(design));
}

} // namespace kc
