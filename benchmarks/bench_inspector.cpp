// The inspector on a large design: 10 000 separate items on a 400 × 400 mm bed.
//
// Goals: the refresh during a selection drag with 5 000 items selected (the selection changes
// by one item, the multi-selection inspector is brought up to date and painted) within 8 ms;
// one text item's refresh while typing (the model takes the newest words, the sections are
// brought up to date) within 4 ms; the first opening of the font menu, drawing a row of every
// installed family in its own face, within 150 ms.
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/TextItems.h"
#include "app/model/panels/FontFaces.h"
#include "app/ui/panels/FontFamilyPicker.h"
#include "app/ui/panels/InspectorView.h"
#include "tests/support/ModelFixture.h"

#include "ModelBed.h"
#include "WidgetPaint.h"

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

constexpr int itemCount = 10'000;
const QSize columnSize(320, 900);

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};

    Model()
    {
        kc::bench::setBed(model);
        kc::Document design = model.document();
        for (int i = 0; i < itemCount; ++i) {
            kc::JobItem item;
            item.id = QUuid::createUuid();
            item.name = QStringLiteral("Piece %1").arg(i);
            item.layerID = design.layers[std::size_t(i % 2)].id;
            item.content = kc::ShapeContent{};
            item.x = (i % 100) * 4;
            item.y = (i / 100) * 4;
            item.width = 3;
            item.height = 3;
            design.items.push_back(item);
        }
        model.setDocument(design);
    }
};

using kc::bench::paint;

void BM_RefreshDuringSelectionDrag(benchmark::State& state)
{
    Model data;
    kc::ItemIDs selected;
    for (int i = 0; i < itemCount / 2; ++i)
        selected.insert(data.model.document().items[std::size_t(i)].id);
    kc::Selection(data.model).selectItems(selected);
    kc::InspectorView inspector(data.model);
    inspector.resize(columnSize);
    inspector.refreshNow();
    paint(inspector);
    int round = 0;
    for (auto _ : state) {
        // The rubber band takes in one more item, then lets it go again.
        kc::ItemIDs ids = selected;
        if (round++ % 2 == 0)
            ids.insert(data.model.document().items[std::size_t(itemCount / 2 + 1)].id);
        data.model.setExtraSelection(ids);
        inspector.refreshNow();
        paint(inspector);
    }
}
BENCHMARK(BM_RefreshDuringSelectionDrag)->Unit(benchmark::kMillisecond);

void BM_TextRefreshWhileTyping(benchmark::State& state)
{
    Model data;
    kc::Document design = data.model.document();
    kc::JobItem text;
    text.id = QUuid::createUuid();
    text.layerID = design.layers[0].id;
    text.content = kc::TextContent{QStringLiteral("Hello"), QStringLiteral("Helvetica-Bold")};
    kc::TextItems::updateTextItem(text, std::nullopt, QStringLiteral("Hello"), QStringLiteral("Helvetica-Bold"));
    design.items.push_back(text);
    data.model.setDocument(design);
    data.model.setSelection(text.id);
    kc::InspectorView inspector(data.model);
    inspector.resize(columnSize);
    inspector.refreshNow();
    paint(inspector);
    int round = 0;
    for (auto _ : state) {
        std::optional<kc::JobItem> item = kc::Selection::selectedItem(data.model);
        const QString words = QStringLiteral("Hello %1").arg(round++ % 10);
        kc::TextItems::updateTextItem(*item, std::nullopt, words, QStringLiteral("Helvetica-Bold"));
        kc::Selection(data.model).setSelectedItem(item);
        inspector.refreshNow();
    }
}
BENCHMARK(BM_TextRefreshWhileTyping)->Unit(benchmark::kMillisecond);

void BM_FirstFontMenuOpening(benchmark::State& state)
{
    Model data;
    for (auto _ : state) {
        state.PauseTiming();
        kc::FontChoice::faceNameCache().clear();
        state.ResumeTiming();
        kc::FontFamilyPicker picker(data.model, QStringLiteral("Helvetica-Bold"));
        QAbstractItemModel* rows = picker.model();
        for (int row = 0; row < rows->rowCount(); ++row)
            benchmark::DoNotOptimize(rows->data(rows->index(row, 0), Qt::FontRole));
        picker.view()->resize(300, 20 * 24);
        paint(*picker.view());
    }
    state.counters["families"] = double(kc::FontFaces::installed().families().size());
}
BENCHMARK(BM_FirstFontMenuOpening)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
