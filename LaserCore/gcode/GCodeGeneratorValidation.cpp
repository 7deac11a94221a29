// Checking a design before it is burned.
#include "LaserCore/gcode/GCodeGenerator.h"

#include <algorithm>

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

// Every enabled layer holding a visible item is written, one pass after another, so a pass count
// from a file could otherwise make one job run for hours and fill the memory. Layers sharing an
// identifier are each written, so each is checked.
void addPassCountProblems(const Document& burnable, std::vector<JobProblem>& problems)
{
    for (const Layer& layer : burnable.layers) {
        if (!layer.enabled || layer.passes <= GCodeGenerator::maxPasses)
            continue;
        if (holdsItems(layer, burnable))
            problems.push_back(JobProblem::tooManyPasses(layer.name));
    }
}

} // namespace

std::vector<JobProblem> GCodeGenerator::validate(const Document& document) const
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

    std::vector<JobProblem> problems;
    for (const JobItem* item : burning) {
        if (!liesInside(item->bounds(), profile))
            problems.push_back(JobProblem::outsideWorkArea(item->name));
    }
    addPassCountProblems(burnable, problems);
    return problems;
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
