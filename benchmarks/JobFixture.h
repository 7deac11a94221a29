// The machine, layers and items of the G-code benchmarks' designs, and their measured loop.
#pragma once

#include "LaserCore/document/Shapes.h"
#include "LaserCore/gcode/GCodeGenerator.h"

#include <QUuid>

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace kc::bench {

// A 400 × 400 mm bed with spindle values up to 1000.
inline MachineProfile benchMachine()
{
    MachineProfile profile;
    profile.id = QStringLiteral("bench");
    profile.workWidth = 400;
    profile.workHeight = 400;
    profile.maxSpindle = 1000;
    return profile;
}

// A layer of `mode` at 80 % power and 1500 mm/min.
inline Layer layerOf(LayerMode mode, const QString& name)
{
    Layer layer;
    layer.id = QUuid::createUuid();
    layer.name = name;
    layer.mode = mode;
    layer.powerPercent = 80;
    layer.speed = 1500;
    return layer;
}

// One item on `layer` holding `outlines`, placed where they lie.
inline JobItem shapeItem(const Layer& layer, const QString& name, std::vector<Polyline> outlines)
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.layerID = layer.id;
    const Rect bounds = Shapes::bounds(outlines);
    item.x = bounds.x;
    item.y = bounds.y;
    item.width = bounds.width;
    item.height = bounds.height;
    item.content = ShapeContent{std::move(outlines)};
    return item;
}

// A design of one layer and its items.
inline Document documentOf(const Layer& layer, std::vector<JobItem> items)
{
    Document document;
    document.layers = {layer};
    document.items = std::move(items);
    return document;
}

// Generates the job of `document` on the bench machine once per iteration, counts its lines and
// gives the last one.
inline GeneratedJob generateJobs(benchmark::State& state, const Document& document)
{
    const GCodeGenerator generator(benchMachine());
    GeneratedJob job;
    for (auto _ : state) {
        job = generator.generate(document);
        benchmark::DoNotOptimize(job);
    }
    state.counters["lines"] = static_cast<double>(job.lines.size());
    return job;
}

} // namespace kc::bench
