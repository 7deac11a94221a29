// Preset lists per module power and fitting a profile: what the module-power picker and the
// connect operation compute on every change, and parsing the largest catalogue table.
#include "LaserCore/profiles/MachineCatalogue.h"
#include "LaserCore/profiles/ModulePresets.h"
#include "LaserCore/machine/ProfileFitting.h"

#include <benchmark/benchmark.h>

namespace {

const kc::MachineProfile::MakerModel& largestModel()
{
    const kc::MachineProfile::MakerModel* largest = &kc::MachineCatalogue::makerModels().front();
    for (const auto& model : kc::MachineCatalogue::makerModels()) {
        if (model.table.size() > largest->table.size())
            largest = &model;
    }
    return *largest;
}

void v3List(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::ModulePresets::v3Materials(12));
}
BENCHMARK(v3List);

void h6List(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::ModulePresets::h6Materials(22));
}
BENCHMARK(h6List);

void w2InfraredList(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::ModulePresets::w2Materials(kc::MachineProfile::infraredModule));
}
BENCHMARK(w2InfraredList);

void parseLargestTable(benchmark::State& state)
{
    const auto& model = largestModel();
    for (auto _ : state)
        benchmark::DoNotOptimize(model.presets(model.modules.back()));
}
BENCHMARK(parseLargestTable);

void fitCatalogueProfile(benchmark::State& state)
{
    const kc::MachineProfile profile = *kc::MachineCatalogue::pickable(QStringLiteral("acmer-k1"));
    const kc::GrblSettings settings({{"30", "1000"}, {"110", "8000"}, {"111", "8000"}, {"130", "400"}});
    for (auto _ : state)
        benchmark::DoNotOptimize(kc::ProfileFitting::withLaser(kc::ProfileFitting::applying(profile, settings), 7));
}
BENCHMARK(fitCatalogueProfile);

void allCatalogueMaterials(benchmark::State& state)
{
    // What building the owner-picked list costs once per process: every model's presets for its
    // largest module.
    for (auto _ : state) {
        for (const auto& model : kc::MachineCatalogue::makerModels())
            benchmark::DoNotOptimize(model.materials(model.modules.back()));
    }
}
BENCHMARK(allCatalogueMaterials);

} // namespace

BENCHMARK_MAIN();
