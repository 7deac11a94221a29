// The window's side column, canvas and inspector on the largest design a file may hold in each
// count the window works through: as many layers, as many objects (in one group, and each in a
// group of its own) and one text as long as `DocumentJson::Limits` allows.
//
// Goals: the window's thread is held at most 100 ms by each of: opening the design (the design
// stored, the panels brought up to date, the window painted once), Select All over it, and
// selecting the longest text (the panels, a paint and the Shape and Sheets menus' rules), and
// pressing Pack in its popover with every object selected (the press, and then the longest hold
// of the window's thread, timed every 5 ms, until the packing on the workers has ended; 100,000
// objects are more than the shape operations' budget lets it pack, so it ends refused), and
// dragging one object across the canvas (the press, each move and the release, each followed by
// the turn of the event loop and a paint: the longest of them).
#include "LaserCore/document/DocumentJson.h"
#include "LaserCore/document/Shapes.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeJobs.h"
#include "app/model/editing/ShapeOperations.h"
#include "app/model/editing/StackedSheets.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/editing/PackPiecesView.h"
#include "app/ui/panels/InspectorView.h"
#include "app/ui/panels/SidebarView.h"
#include "tests/support/ModelFixture.h"

#include "GoalReporter.h"
#include "ModelBed.h"
#include "WidgetPaint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

namespace {

const kc::DocumentJson::Limits limits;

struct Window : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};
    QWidget window;
    kc::CanvasView* canvas = nullptr;

    Window()
    {
        kc::bench::setBed(model);
        auto* row = new QHBoxLayout(&window);
        row->addWidget(new kc::SidebarView(model, &window));
        canvas = new kc::CanvasView(model, &window);
        row->addWidget(canvas, 1);
        row->addWidget(new kc::InspectorView(model, nullptr, &window));
        window.resize(1440, 900);
        window.show();
        settle();
    }

    // The turns of the event loop that follow a change, as the window takes them: the panels'
    // scheduled refreshes, then the paint of what they changed. A turn handles the events posted
    // before it began, so a refresh's paint waits for the next one.
    void settle()
    {
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
    }
};

kc::JobItem square(const kc::Document& design, int index, std::optional<QUuid> group)
{
    kc::JobItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("Piece %1").arg(index);
    item.layerID = design.layers[std::size_t(index % 2)].id;
    item.content = kc::ShapeContent{kc::Shapes::rectangle(1, 1)};
    item.x = (index % 400) * 1.0;
    item.y = (index / 400) % 400 * 1.0;
    item.width = 0.8;
    item.height = 0.8;
    item.groupID = group;
    return item;
}

kc::Document manyLayers()
{
    kc::Document design;
    for (qsizetype index = 0; index < limits.maximumLayers; ++index) {
        kc::Layer layer = kc::Document::defaultLayers()[std::size_t(index % 2)];
        layer.id = QUuid::createUuid();
        layer.name = QStringLiteral("Layer %1").arg(index);
        design.layers.push_back(layer);
    }
    return design;
}

kc::Document manyItems(bool oneGroup)
{
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    const QUuid group = QUuid::createUuid();
    for (int index = 0; index < limits.maximumItems; ++index)
        design.items.push_back(square(design, index, oneGroup ? group : QUuid::createUuid()));
    return design;
}

// A text of `length` characters of running prose in the default font, `sizeMM` square.
kc::Document textOf(qsizetype length, double sizeMM)
{
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    kc::JobItem item = square(design, 0, std::nullopt);
    QString words;
    while (words.size() < length)
        words += QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    words.truncate(length);
    item.content = kc::TextContent{words, kc::AddCommands::textFont};
    item.width = sizeMM;
    item.height = sizeMM;
    design.items.push_back(item);
    return design;
}

kc::Document longText()
{
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    kc::JobItem item = square(design, 0, std::nullopt);
    QString words;
    while (words.size() < limits.maximumTextLength)
        words += QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    words.truncate(limits.maximumTextLength);
    item.content = kc::TextContent{words, QStringLiteral("Helvetica")};
    item.width = 380;
    item.height = 380;
    design.items.push_back(item);
    return design;
}

void open(benchmark::State& state, const std::function<kc::Document()>& make)
{
    Window window;
    const kc::Document design = make();
    const kc::Document empty = window.model.document();
    for (auto _ : state) {
        // The window takes the design its worker read: moved in, not copied.
        state.PauseTiming();
        kc::Document read = design;
        state.ResumeTiming();
        window.model.setDocument(std::move(read));
        window.settle();
        state.PauseTiming();
        window.model.setDocument(empty);
        window.settle();
        state.ResumeTiming();
    }
}

void selectAll(benchmark::State& state, bool oneGroup)
{
    Window window;
    window.model.setDocument(manyItems(oneGroup));
    window.settle();
    for (auto _ : state) {
        kc::Selection(window.model).selectAll();
        window.settle();
        state.PauseTiming();
        kc::Selection(window.model).selectItems({});
        window.settle();
        state.ResumeTiming();
    }
}

// Opening a design of one text of 2,000 characters and selecting all of it: the text is laid out
// by a worker, never while the window paints.
void BM_OpenAndSelectAMiddlingText(benchmark::State& state)
{
    Window window;
    const kc::Document design = textOf(2'000, 200);
    const kc::Document empty = window.model.document();
    int opened = 0;
    for (auto _ : state) {
        // A text the window has not laid out before: its outlines are kept by their content.
        state.PauseTiming();
        kc::Document read = design;
        std::get<kc::TextContent>(read.items.front().content).text[0] = QChar(u'A' + opened++);
        state.ResumeTiming();
        window.model.setDocument(std::move(read));
        window.settle();
        kc::Selection(window.model).selectAll();
        window.settle();
        state.PauseTiming();
        window.model.setDocument(empty);
        window.settle();
        state.ResumeTiming();
    }
}

// Selecting the longest text, as a click in the Objects list does, and working out which of the
// Shape and Sheets menus' commands it enables (the menus ask at every change of the selection).
// As in the window, the canvas shows a stand-in while a worker draws the text's outlines: the
// clock runs whether or not that drawing is done.
void BM_SelectLongestText(benchmark::State& state)
{
    Window window;
    window.model.setDocument(longText());
    window.settle();
    const QUuid text = window.model.document().items.front().id;
    for (auto _ : state) {
        kc::Selection(window.model).selectItems({text});
        window.settle();
        benchmark::DoNotOptimize(kc::ShapeOperations::canCombine(window.model));
        benchmark::DoNotOptimize(kc::ShapeOperations::canBreakApart(window.model));
        benchmark::DoNotOptimize(kc::ShapeOperations::canSimplify(window.model));
        benchmark::DoNotOptimize(kc::ShapeOperations::canStencil(window.model));
        benchmark::DoNotOptimize(kc::StackedSheets::canMakeSheets(window.model));
        state.PauseTiming();
        kc::Selection(window.model).selectItems({});
        window.settle();
        state.ResumeTiming();
    }
}

// The window with every object of the largest design selected and the Pack popover open.
struct PackingWindow : Window {
    kc::PackPiecesView pack{model, false};

    explicit PackingWindow(bool oneGroup)
    {
        model.setDocument(manyItems(oneGroup));
        kc::Selection(model).selectAll();
        pack.show();
        settle();
    }

    void settle()
    {
        Window::settle();
        kc::bench::paint(pack);
    }

    // Until the packing has ended and its worker returned.
    void waitForTheEnd()
    {
        kc::ShapeJobs& jobs = kc::ShapeJobs::of(model);
        while (jobs.running() || kc::ShapeJobs::runningWorkers() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
};

// The press: the window's thread until the popover says "Packing…" and the window has painted.
void pressPack(benchmark::State& state, bool oneGroup)
{
    PackingWindow window(oneGroup);
    for (auto _ : state) {
        window.pack.pack();
        window.settle();
        state.PauseTiming();
        if (!window.pack.working())
            state.SkipWithError("Pack did not start");
        kc::ShapeJobs::of(window.model).cancel();
        window.waitForTheEnd();
        window.settle();
        state.ResumeTiming();
    }
}

// The longest the window's thread went without running a 5 ms timer from the press until the
// packing ended; its time is that hold.
void packToTheEnd(benchmark::State& state, bool oneGroup)
{
    PackingWindow window(oneGroup);
    double runSeconds = 0;
    for (auto _ : state) {
        double longest = 0;
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e9);
            sinceTick.restart();
        });
        QElapsedTimer run;
        run.start();
        tick.start(5);
        sinceTick.start();
        window.pack.pack();
        window.settle();
        QEventLoop loop;
        QObject::connect(&window.pack, &kc::PackPiecesView::packingFinished, &loop, &QEventLoop::quit);
        if (window.pack.working())
            loop.exec();
        window.settle();
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e9);
        tick.stop();
        runSeconds = double(run.nsecsElapsed()) / 1e9;
        state.SetIterationTime(longest);
        state.counters["refused"] = window.model.lastError().has_value() ? 1 : 0;
        window.waitForTheEnd();
    }
    state.counters["runSeconds"] = runSeconds;
}

// Objects in no group: a press on one selects that one alone.
kc::Document manyLoneItems()
{
    kc::Document design;
    design.layers = kc::Document::defaultLayers();
    for (int index = 0; index < limits.maximumItems; ++index)
        design.items.push_back(square(design, index, std::nullopt));
    return design;
}

// One drag of one object as the pointer does it: a press on it, a few moves and the release, the
// window settled after each. `selectedFirst`: the object is selected before the press (its frame
// is dragged), else the press lands on an unselected object (a drag on the bed, which selects it).
// Its time is the longest hold of the window's thread by one of those steps.
void dragOneItem(benchmark::State& state, bool selectedFirst)
{
    Window window;
    kc::Document design = manyLoneItems();
    // Large enough that a press at its middle lands on its frame, clear of the handles.
    kc::JobItem& large = design.items[std::size_t(100 * 400 + 200)];
    large.width = 30;
    large.height = 30;
    const kc::JobItem grabbed = large;
    window.model.setDocument(std::move(design));
    window.settle();
    const auto send = [&](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.canvas, &event);
    };
    double wholeDrag = 0;
    int step = 0;
    for (auto _ : state) {
        if (selectedFirst)
            kc::Selection(window.model).selectItems({grabbed.id});
        else
            kc::Selection(window.model).selectItems({});
        window.settle();
        // A second apart from the last change: the drag is a step of its own.
        window.clock.advanceSeconds(1);
        const QPointF start = window.canvas->mapping().viewPoint(grabbed.frame().center());
        const std::size_t stepsBefore = window.model.undoStack().size();
        double longest = 0;
        QElapsedTimer whole;
        whole.start();
        const auto timed = [&](QEvent::Type type, QPointF at) {
            QElapsedTimer held;
            held.start();
            send(type, at);
            window.settle();
            longest = std::max(longest, double(held.nsecsElapsed()) / 1e9);
        };
        ++step;
        const double away = (step % 2) * 30; // to and fro, so that every drag moves it
        timed(QEvent::MouseButtonPress, start);
        for (int move = 1; move <= 5; ++move)
            timed(QEvent::MouseMove, start + QPointF(10 + away * move / 5, 5 * move));
        timed(QEvent::MouseButtonRelease, start + QPointF(10 + away, 25));
        wholeDrag = double(whole.nsecsElapsed()) / 1e9;
        state.SetIterationTime(longest);
        // The drag ended as one step.
        if (window.model.undoStack().size() != stepsBefore + 1) {
            state.SkipWithError("the drag was not one step");
            break;
        }
    }
    state.counters["wholeDragSeconds"] = wholeDrag;
}

void BM_DragOneSelectedObjectOfMostObjects(benchmark::State& state) { dragOneItem(state, true); }
void BM_DragOneUnselectedObjectOfMostObjects(benchmark::State& state) { dragOneItem(state, false); }

void BM_OpenMostLayers(benchmark::State& state) { open(state, manyLayers); }
void BM_OpenMostItemsInOneGroup(benchmark::State& state) { open(state, [] { return manyItems(true); }); }
void BM_OpenLongestText(benchmark::State& state) { open(state, longText); }
void BM_SelectAllInOneGroup(benchmark::State& state) { selectAll(state, true); }
void BM_SelectAllEachInAGroup(benchmark::State& state) { selectAll(state, false); }

void BM_PressPackOverMostItemsInOneGroup(benchmark::State& state) { pressPack(state, true); }
void BM_PressPackOverMostItemsEachInAGroup(benchmark::State& state) { pressPack(state, false); }
void BM_PackMostItemsEachInAGroupToTheEnd(benchmark::State& state) { packToTheEnd(state, false); }
void BM_PackMostItemsInOneGroupToTheEnd(benchmark::State& state) { packToTheEnd(state, true); }

BENCHMARK(BM_OpenMostLayers)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OpenMostItemsInOneGroup)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OpenLongestText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SelectAllInOneGroup)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SelectAllEachInAGroup)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_OpenAndSelectAMiddlingText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_SelectLongestText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK(BM_PressPackOverMostItemsInOneGroup)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PressPackOverMostItemsEachInAGroup)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_PackMostItemsInOneGroupToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_PackMostItemsEachInAGroupToTheEnd)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(BM_DragOneSelectedObjectOfMostObjects)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();
BENCHMARK(BM_DragOneUnselectedObjectOfMostObjects)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();

const kc::bench::GoalOf openLayers{{"BM_OpenMostLayers/iterations:5/real_time", "opening the most layers", 100}};
const kc::bench::GoalOf openItems{{"BM_OpenMostItemsInOneGroup/iterations:5/real_time", "opening the most objects", 100}};
const kc::bench::GoalOf openText{{"BM_OpenLongestText/iterations:5/real_time", "opening the longest text", 100}};
const kc::bench::GoalOf selectOneGroup{{"BM_SelectAllInOneGroup/iterations:5/real_time", "Select All, one group", 100}};
const kc::bench::GoalOf selectEachGroup{{"BM_SelectAllEachInAGroup/iterations:5/real_time", "Select All, a group each", 100}};
const kc::bench::GoalOf middlingText{
    {"BM_OpenAndSelectAMiddlingText/iterations:5/real_time", "opening a text of 2,000 characters and Select All", 100}};
const kc::bench::GoalOf selectText{{"BM_SelectLongestText/iterations:5/real_time", "selecting the longest text", 100}};

const kc::bench::GoalOf pressPackOneGroup{
    {"BM_PressPackOverMostItemsInOneGroup/iterations:5/real_time", "pressing Pack over the most objects, one group", 100}};
const kc::bench::GoalOf pressPackEachGroup{
    {"BM_PressPackOverMostItemsEachInAGroup/iterations:5/real_time", "pressing Pack over the most objects, a group each", 100}};
const kc::bench::GoalOf packHoldOneGroup{{"BM_PackMostItemsInOneGroupToTheEnd/iterations:1/manual_time",
                                          "longest hold while packing the most objects, one group", 100}};
const kc::bench::GoalOf packHoldEachGroup{{"BM_PackMostItemsEachInAGroupToTheEnd/iterations:1/manual_time",
                                           "longest hold while packing the most objects, a group each", 100}};
const kc::bench::GoalOf dragSelected{{"BM_DragOneSelectedObjectOfMostObjects/iterations:4/manual_time",
                                     "longest hold dragging one selected object of the most objects", 100}};
const kc::bench::GoalOf dragUnselected{{"BM_DragOneUnselectedObjectOfMostObjects/iterations:4/manual_time",
                                       "longest hold dragging one unselected object of the most objects", 100}};

} // namespace
