// The editing commands on a large design: 10 000 items (shapes of about 50 points, some in groups
// of four, and 20 pictures sharing their bytes) on two engraving layers and a picture layer.
//
// Goal: each of Select All, a marquee over half the bed, duplicating 1 000 items, deleting a
// layer whose 5 000 items move to another, Undo and Redo within 50 ms, the document assignment
// and its history step included.
#include "LaserCore/document/Shapes.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/BurnModes.h"
#include "app/model/editing/Duplication.h"
#include "app/model/editing/Selection.h"
#include "tests/support/ModelFixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono_literals;

constexpr int itemCount = 10'000;
constexpr int pictureCount = 20;
constexpr int outlinePoints = 50;
constexpr int duplicated = 1'000;

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};

    Model()
    {
        model.setDocument(largeDesign(model.profile()));
        clock.advance(1s);
    }

    // Lets the next assignment open a step of its own.
    void later() { clock.advance(1s); }

    static kc::Document largeDesign(const kc::MachineProfile& profile)
    {
        kc::Document design;
        design.layers = kc::Document::defaultLayers();
        kc::Layer second = design.layers[0];
        second.id = QUuid::createUuid();
        second.name = "Engrave 2";
        design.layers.push_back(second);

        kc::Polyline outline;
        outline.closed = true;
        for (int index = 0; index < outlinePoints; ++index) {
            const double angle = 2 * M_PI * index / outlinePoints;
            outline.points.push_back({0.5 + 0.5 * std::cos(angle), 0.5 + 0.5 * std::sin(angle)});
        }
        const QByteArray pictureBytes(200'000, 'p'); // never decoded here; one buffer for all
        const int columns = 100;
        const double cellWidth = profile.workWidth / columns;
        const double cellHeight = profile.workHeight / (itemCount / columns);
        QUuid group;
        for (int index = 0; index < itemCount; ++index) {
            kc::JobItem item;
            item.id = QUuid::createUuid();
            item.name = QString("Piece %1").arg(index);
            if (index < pictureCount) {
                item.layerID = design.layers[2].id;
                item.content = kc::ImageContent{pictureBytes, {}};
            } else {
                // Every other item on the second engraving layer: 5 000 move when it goes.
                item.layerID = design.layers[index % 2 == 0 ? 0 : 3].id;
                item.content = kc::ShapeContent{{outline}};
            }
            if (index % 5 == 0) // four items in every 25 form a group
                group = QUuid::createUuid();
            if (index % 5 < 4 && index % 25 < 5)
                item.groupID = group;
            item.x = (index % columns) * cellWidth;
            item.y = (index / columns) * cellHeight;
            item.width = cellWidth * 0.8;
            item.height = cellHeight * 0.8;
            design.items.push_back(std::move(item));
        }
        return design;
    }
};

void selectAll(benchmark::State& state)
{
    Model fixture;
    for (auto _ : state) {
        state.PauseTiming();
        fixture.model.setSelection(std::nullopt);
        state.ResumeTiming();
        kc::Selection(fixture.model).selectAll();
    }
    state.counters["selected"] = double(kc::Selection::selectedIDs(fixture.model).size());
}
BENCHMARK(selectAll)->Unit(benchmark::kMillisecond);

void marqueeOverHalfTheBed(benchmark::State& state)
{
    Model fixture;
    const kc::MachineProfile& profile = fixture.model.profile();
    const kc::Rect half(0, 0, profile.workWidth / 2, profile.workHeight);
    for (auto _ : state) {
        state.PauseTiming();
        fixture.model.setSelection(std::nullopt);
        state.ResumeTiming();
        kc::Selection(fixture.model).selectInRect(false, half);
    }
    state.counters["selected"] = double(kc::Selection::selectedIDs(fixture.model).size());
}
BENCHMARK(marqueeOverHalfTheBed)->Unit(benchmark::kMillisecond);

void duplicateThousandItems(benchmark::State& state)
{
    Model fixture;
    kc::ItemIDs thousand;
    for (int index = 0; index < duplicated; ++index)
        thousand.insert(fixture.model.document().items[std::size_t(index * 7)].id);
    for (auto _ : state) {
        state.PauseTiming();
        kc::Selection(fixture.model).selectItems(thousand);
        fixture.later();
        state.ResumeTiming();
        kc::Duplication(fixture.model).duplicateSelection();
        state.PauseTiming();
        fixture.model.undo();
        fixture.later();
        state.ResumeTiming();
    }
    state.counters["items"] = double(fixture.model.document().items.size());
}
BENCHMARK(duplicateThousandItems)->Unit(benchmark::kMillisecond);

void deleteLayerMovingHalf(benchmark::State& state)
{
    Model fixture;
    const QUuid second = fixture.model.document().layers[3].id;
    for (auto _ : state) {
        kc::BurnModes(fixture.model).deleteLayer(second);
        state.PauseTiming();
        fixture.model.undo();
        fixture.later();
        state.ResumeTiming();
    }
}
BENCHMARK(deleteLayerMovingHalf)->Unit(benchmark::kMillisecond);

// A step that moved every item, so that undo and redo swap whole designs.
void moveEverything(Model& fixture)
{
    kc::Document moved = fixture.model.document();
    for (kc::JobItem& item : moved.items)
        item.x += 1;
    fixture.model.setDocument(std::move(moved));
    fixture.later();
}

void undo(benchmark::State& state)
{
    Model fixture;
    for (auto _ : state) {
        state.PauseTiming();
        moveEverything(fixture);
        state.ResumeTiming();
        fixture.model.undo();
    }
}
BENCHMARK(undo)->Unit(benchmark::kMillisecond);

void redo(benchmark::State& state)
{
    Model fixture;
    for (auto _ : state) {
        state.PauseTiming();
        moveEverything(fixture);
        fixture.model.undo();
        state.ResumeTiming();
        fixture.model.redo();
    }
}
BENCHMARK(redo)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
