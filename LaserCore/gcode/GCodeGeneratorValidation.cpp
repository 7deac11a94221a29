// Checking a design before it is burned.
#include "LaserCore/gcode/GCodeGenerator.h"

#include "LaserCore/gcode/BedOutlines.h"

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

// An item burns when it is visible (the caller passes the burnable copy) and its layer exists
// and is switched on.
bool burns(const JobItem& item, const Document& burnable)
{
    const Layer* layer = burnable.findLayer(item.layerID);
    return layer != nullptr && layer->enabled;
}

bool holdsItems(const Layer& layer, const Document& burnable)
{
    return std::any_of(burnable.items.begin(), burnable.items.end(),
                       [&](const JobItem& item) { return item.layerID == layer.id; });
}

// A switched-off line layer named exactly "Guide" holds construction lines, never reported.
bool isGuideLayer(const Layer& layer)
{
    return layer.mode == LayerMode::line && layer.name == QStringLiteral("Guide");
}

// Why nothing burns: the switched-off layers that hold visible items, else everything hidden,
// else an empty design.
JobProblem nothingToBurnReason(const Document& document, const Document& burnable)
{
    QStringList switchedOff;
    for (const Layer& layer : document.layers) {
        if (layer.enabled || isGuideLayer(layer))
            continue;
        if (holdsItems(layer, burnable))
            switchedOff.append(layer.name);
    }
    if (!switchedOff.isEmpty())
        return JobProblem::layersOff(switchedOff);
    if (!document.items.empty() && burnable.items.empty())
        return JobProblem::allHidden();
    return JobProblem::emptyDesign();
}

// Touching the edge counts as inside; the margin absorbs rounding of rotated frames. Both edges
// of each axis are tested against both limits, since a frame stored with a negative width or
// height reaches from x + width to x. Written so that a bound that is not a number fails.
bool liesInside(const Rect& bounds, const MachineProfile& profile)
{
    constexpr double margin = 0.001;
    const auto within = [](double edge, double limit) { return edge >= -margin && edge <= limit + margin; };
    return within(bounds.minX(), profile.workWidth) && within(bounds.maxX(), profile.workWidth)
        && within(bounds.minY(), profile.workHeight) && within(bounds.maxY(), profile.workHeight);
}

bool isUsableSpeed(double speed)
{
    return speed >= GCodeGenerator::slowestFeed && speed <= GCodeGenerator::fastestFeed;
}

// Fill layers hatch their shapes and text, Image layers their text; pictures are rastered at the
// finest interval when the layer's is unusable, and never at an angle.
bool hatchesSomething(const Layer& layer, const Document& burnable)
{
    if (layer.mode == LayerMode::line)
        return false;
    return std::any_of(burnable.items.begin(), burnable.items.end(), [&](const JobItem& item) {
        if (item.layerID != layer.id)
            return false;
        return item.isText() || (layer.mode == LayerMode::fill && std::holds_alternative<ShapeContent>(item.content));
    });
}

bool isUsableHatch(const Layer& layer)
{
    return layer.lineInterval > 0 && std::isfinite(layer.lineInterval) && std::isfinite(layer.scanAngle);
}

// Every enabled layer holding a visible item is written, one pass after another, so a pass count
// from a file could otherwise make one job run for hours and fill the memory; a speed outside the
// range the controller can be given, or a hatch that cannot be laid out, would write a job that
// does not burn what the layer shows. Layers sharing an identifier are each written, so each is
// checked.
void addLayerProblems(const Document& burnable, std::vector<JobProblem>& problems)
{
    for (const Layer& layer : burnable.layers) {
        if (!layer.enabled || !holdsItems(layer, burnable))
            continue;
        if (!isUsableSpeed(layer.speed))
            problems.push_back(JobProblem::invalidSpeed(layer.name));
        if (!isUsableHatch(layer) && hatchesSomething(layer, burnable))
            problems.push_back(JobProblem::invalidHatch(layer.name));
        if (layer.passes > GCodeGenerator::maxPasses)
            problems.push_back(JobProblem::tooManyPasses(layer.name));
    }
}

// Every outline point of an item that lies in the work area must be a number the controller can
// reach: a file can hold points so far out that placing them in the frame gives values that are
// not numbers, which would be written as moves to nowhere.
template <typename Outlines>
bool allReachable(const Outlines& outlines, const MachineProfile& profile)
{
    constexpr double margin = 0.01;
    const auto within = [](double value, double limit) { return value >= -margin && value <= limit + margin; };
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const std::size_t count = outlines.pointCount(i);
        for (std::size_t k = 0; k < count; ++k) {
            const Point2 p = outlines.point(i, k);
            if (!within(p.x, profile.workWidth) || !within(p.y, profile.workHeight))
                return false;
        }
    }
    return true;
}

} // namespace

bool GCodeGenerator::reachable(const std::vector<Polyline>& outlines) const
{
    return allReachable(BedOutlines(outlines, AsGiven{}), profile);
}

bool GCodeGenerator::reachable(const BedOutlines<ItemToBed>& outlines) const
{
    return allReachable(outlines, profile);
}

bool GCodeGenerator::reachable(const JobItem& item) const
{
    if (const std::optional<BedOutlines<ItemToBed>> outlines = shapeOnBed(item))
        return reachable(*outlines);
    return reachable(paths(item));
}

std::vector<JobProblem> GCodeGenerator::validate(const Document& document) const
{
    return problems(document, true);
}

std::vector<JobProblem> GCodeGenerator::problems(const Document& document, bool withOutlines) const
{
    std::optional<Document> withoutHidden;
    const Document& burnable = burnableOf(document, withoutHidden);
    std::vector<const JobItem*> burning;
    for (const JobItem& item : burnable.items) {
        if (burns(item, burnable))
            burning.push_back(&item);
    }
    if (burning.empty())
        return {nothingToBurnReason(document, burnable)};

    std::vector<JobProblem> found;
    for (const JobItem* item : burning) {
        if (!liesInside(item->bounds(), profile))
            found.push_back(JobProblem::outsideWorkArea(item->name));
        else if (withOutlines && !reachable(*item))
            found.push_back(JobProblem::unreachablePoints(item->name));
    }
    addLayerProblems(burnable, found);
    return found;
}

QStringList GCodeGenerator::warnings(const Document& document) const
{
    std::optional<Document> withoutHidden;
    const Document& burnable = burnableOf(document, withoutHidden);
    QStringList result;
    for (const JobItem& item : burnable.items) {
        const Layer* layer = burnable.findLayer(item.layerID);
        if (layer == nullptr || !layer->enabled || layer->mode != LayerMode::fill)
            continue;
        const auto* shape = std::get_if<ShapeContent>(&item.content);
        if (shape == nullptr)
            continue;
        const bool hasOpenLines = std::any_of(shape->paths.begin(), shape->paths.end(),
                                              [](const Polyline& path) { return !path.closed; });
        if (hasOpenLines)
            result.append(QStringLiteral("“") + item.name
                          + QStringLiteral("” has open lines that a Fill layer can't fill — put it on a Line layer to trace them."));
    }
    return result;
}

} // namespace kc
