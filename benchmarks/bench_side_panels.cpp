// The sidebar on a large design: 10 000 items in 2 000 groups of five, on a fill and a cut layer,
// in a 300 × 900 column.
//
// Goals: the refresh after one item is renamed (the new design stored, the rows worked out again,
// the visible part painted) within 8 ms; the first build of the sidebar (made, laid out and
// painted) within 100 ms.
#include "app/model/core/AppModel.h"
#include "app/ui/panels/ObjectList.h"
#include "app/ui/panels/SidebarView.h"
#include "tests/support/ModelFixture.h"

#include "WidgetPaint.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int itemCount = 10'000;
constexpr int groupSize = 5;
const QSize columnSize(300, 900);

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};

    Model()
    {
        kc::Document design = model.document();
        QUuid group;
        for (int i = 0; i < itemCount; ++i) {
            if (i % groupSize == 0)
                group = QUuid::createUuid();
            kc::JobItem item;
            item.id = QUuid::createUuid();
            item.name = QStringLiteral("Piece %1").arg(i);
            item.layerID = design.layers[std::size_t(i % 2)].id;
            item.content = kc::ShapeContent{};
            item.x = (i * 7) % 380;
            item.y = (i * 13) % 380;
            item.width = 10 + i % 17;
            item.height = 8 + i % 11;
            item.groupID = group;
            design.items.push_back(item);
        }
        model.setDocument(design);
    }
};

using kc::bench::paint;

void BM_FirstBuild(benchmark::State& state)
{
    Model data;
    for (auto _ : state) {
        auto sidebar = std::make_unique<kc::SidebarView>(data.model);
        sidebar->resize(columnSize);
        paint(*sidebar);
    }
}
BENCHMARK(BM_FirstBuild)->Unit(benchmark::kMillisecond);

void BM_RefreshAfterRename(benchmark::State& state)
{
    Model data;
    kc::SidebarView sidebar(data.model);
    sidebar.resize(columnSize);
    paint(sidebar);
    int round = 0;
    for (auto _ : state) {
        kc::Document design = data.model.document();
        design.items[std::size_t(round % itemCount)].name = QStringLiteral("Renamed %1").arg(round);
        ++round;
        data.model.setDocument(design);
        sidebar.refresher().flush();
        paint(sidebar);
    }
}
BENCHMARK(BM_RefreshAfterRename)->Unit(benchmark::kMillisecond);

} // namespace
