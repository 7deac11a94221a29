#include "LaserCore/gcode/GCodeGenerator.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/document/LayerMode.h"
#include "LaserCore/gcode/FormatNumber.h"
#include "LaserCore/gcode/GenerationError.h"

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

struct LayerToBurn {
    const Layer* layer;
    std::size_t index; // position in the document's layer list, for ties in mode order
};

std::size_t modeRank(LayerMode mode)
{
    const auto& order = GCodeGenerator::modeOrder;
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), mode) - order.begin());
}

// The enabled layers in burn order: by mode, then in document order.
std::vector<LayerToBurn> layersToBurn(const Document& document)
{
    std::vector<LayerToBurn> result;
    for (std::size_t i = 0; i < document.layers.size(); ++i) {
        if (document.layers[i].enabled)
            result.push_back({&document.layers[i], i});
    }
    std::stable_sort(result.begin(), result.end(), [](const LayerToBurn& a, const LayerToBurn& b) {
        return modeRank(a.layer->mode) < modeRank(b.layer->mode);
    });
    return result;
}

std::vector<const JobItem*> itemsOn(const Layer& layer, const Document& document)
{
    std::vector<const JobItem*> items;
    for (const JobItem& item : document.items) {
        if (item.layerID == layer.id)
            items.push_back(&item);
    }
    return items;
}

// A layer value in a comment; one G-code cannot carry shows as "?", as unreadable text does.
QString commentNumber(double value)
{
    return isWritableNumber(value) ? QString::fromStdString(formatNumber(value)) : QStringLiteral("?");
}

QString layerComment(const Layer& layer)
{
    return QStringLiteral("Layer: ") + layer.name + QStringLiteral(" - ") + LayerModes::label(layer.mode)
        + QStringLiteral(" ") + commentNumber(layer.powerPercent) + QStringLiteral("% @ ")
        + commentNumber(layer.speed) + QStringLiteral(" mm/min x ")
        + QString::number(layer.passes);
}

} // namespace

double GCodeGenerator::effectiveOverscan(double speed) const
{
    if (!profile.acceleration || !(*profile.acceleration > 0))
        return overscan;
    const double perSecond = speed / 60;
    const double braking = perSecond * perSecond / (2 * *profile.acceleration) * 1.1 + 0.5;
    const double brake = roundHalfAwayFromZero(braking * 100) / 100;
    const double longest = std::max(overscan, brake);
    return longest < 30 ? longest : 30;
}

GeneratedJob GCodeGenerator::generate(const Document& document) const
{
    const std::vector<JobProblem> found = problems(document, false);
    if (!found.empty())
        throw GenerationError(found.front());

    std::optional<Document> withoutHidden;
    const Document& burnable = burnableOf(document, withoutHidden);

    GCodeEmitter emitter(profile.maxSpindle, rapidFeed);
    emitter.add("G21");
    emitter.add("G90");
    emitter.add("M5 S0");
    ImageRasterCache pictures;
    for (const LayerToBurn& entry : layersToBurn(burnable)) {
        const std::vector<const JobItem*> items = itemsOn(*entry.layer, burnable);
        if (!items.empty())
            writeLayer(*entry.layer, items, emitter, pictures);
        pictures.releasePixels(); // the burned bounds below need only what was measured
    }
    emitter.add("M5 S0");
    emitter.travel({0, 0});

    GeneratedJob job;
    job.estimatedSeconds = emitter.seconds();
    job.lines = emitter.takeLines();
    job.bounds = burnedBounds(document, &pictures).value_or(Rect(0, 0, 0, 0));
    return job;
}

const Document& GCodeGenerator::burnableOf(const Document& document, std::optional<Document>& copy)
{
    const bool anyHidden =
        std::any_of(document.items.begin(), document.items.end(), [](const JobItem& item) { return item.hidden; });
    if (!anyHidden)
        return document;
    return copy.emplace(document.burnable());
}

void GCodeGenerator::writeLayer(const Layer& layer, const std::vector<const JobItem*>& items,
                                GCodeEmitter& emitter, ImageRasterCache& pictures) const
{
    emitter.comment(layerComment(layer));
    if (layer.airAssist)
        emitter.add("M8");
    emitter.add(layer.constantPower ? "M3 S0" : "M4 S0");
    reserveOutlines(layer, items, emitter);
    const int passes = std::max(layer.passes, 1);
    for (int pass = 0; pass < passes; ++pass) {
        for (const JobItem* item : items) {
            // Validation keeps such moves out; should one still come, the job is refused rather
            // than written with a word the controller cannot read.
            try {
                writeItem(*item, layer, emitter, pictures);
            } catch (const UnwritableNumber&) {
                throw GenerationError(JobProblem::unreachablePoints(item->name));
            }
        }
    }
    emitter.add("M5 S0");
    if (layer.airAssist)
        emitter.add("M9");
    if (layer.pauseAfter) {
        emitter.comment(QStringLiteral("Paused after ") + layer.name + QStringLiteral(" - resume to continue"));
        emitter.add("M0");
    }
}

// What an item writes depends on its content and the layer's mode.
void GCodeGenerator::writeItem(const JobItem& item, const Layer& layer, GCodeEmitter& emitter,
                               ImageRasterCache& pictures) const
{
    const int s = emitter.sValue(layer.powerPercent);
    switch (layer.mode) {
    case LayerMode::line:
        if (item.isText())
            vectorPass(thinned(checkedPaths(item), 0.05), s, layer.speed, emitter);
        else
            writeOutlines(item, s, layer.speed, emitter);
        return;
    case LayerMode::fill:
        if (const ImageContent* picture = std::get_if<ImageContent>(&item.content))
            return raster(*picture, item, layer, emitter, &pictures);
        writeHatches(item, layer, emitter);
        return;
    case LayerMode::image:
        if (const ImageContent* picture = std::get_if<ImageContent>(&item.content))
            return raster(*picture, item, layer, emitter, &pictures);
        if (item.isText())
            writeHatches(item, layer, emitter);
        else
            writeOutlines(item, s, layer.speed, emitter);
        return;
    }
}

std::vector<Polyline> GCodeGenerator::checkedPaths(const JobItem& item) const
{
    std::vector<Polyline> outlines = paths(item);
    if (!reachable(outlines))
        throw GenerationError(JobProblem::unreachablePoints(item.name));
    return outlines;
}

void GCodeGenerator::writeHatches(const JobItem& item, const Layer& layer, GCodeEmitter& emitter) const
{
    const std::vector<Polyline> outlines = checkedPaths(item);
    hatch(outlines, layer, layer.scanAngle, emitter);
    if (layer.crossHatch)
        hatch(outlines, layer, layer.scanAngle + 90, emitter);
}

} // namespace kc
