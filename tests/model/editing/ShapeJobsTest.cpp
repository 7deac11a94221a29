// Shape operations on the worker threads: the window's thread only starts them and applies their
// result in one step; a stop, a refusal past the budget or an edit made meanwhile leaves the
// design as it was.
#include "app/model/editing/ShapeJobs.h"

#include "LaserCore/base/WorkerThreads.h"
#include "app/model/core/FeatureHooks.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/CutLines.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeOperations.h"
#include "tests/model/editing/EditingFixture.h"
#include "tests/support/PoolHold.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>

namespace kc {
namespace {

using test::EditingFixture;

// A lattice of `bars` thin bars in one shape item on a 100 mm frame: half of them across, half up,
// every bar across crossing every bar up. Its area alone costs the clipper (bars / 2)² × 4
// crossings of edges.
std::vector<Polyline> lattice(int bars)
{
    std::vector<Polyline> outlines;
    const int each = bars / 2;
    for (int i = 0; i < each; ++i) {
        const double at = (i + 0.25) / each;
        const double width = 0.3 / each;
        outlines.push_back(Polyline{{{0, at}, {1, at}, {1, at + width}, {0, at + width}}, true});
        outlines.push_back(Polyline{{{at, 0}, {at + width, 0}, {at + width, 1}, {at, 1}}, true});
    }
    return outlines;
}

// A frame around `across` × `across` small squares: every square is a middle the stencil must
// tie, and each one's search looks along lines through every point of the drawing.
std::vector<Polyline> framedSquares(int across)
{
    std::vector<Polyline> outlines{Polyline{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true}};
    const double step = 1.0 / (across + 1);
    for (int row = 0; row < across; ++row) {
        for (int column = 0; column < across; ++column) {
            const double x = step * (column + 0.75), y = step * (row + 0.75);
            const double side = step / 2;
            outlines.push_back(Polyline{{{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}, true});
        }
    }
    return outlines;
}

// One open outline of `points` points winding `turns` times out from the middle of the frame.
std::vector<Polyline> spiral(int points, int turns)
{
    Polyline line;
    for (int i = 0; i < points; ++i) {
        const double along = double(i) / points;
        const double angle = 2 * std::numbers::pi * turns * along;
        line.points.push_back({0.5 + 0.5 * along * std::cos(angle), 0.5 + 0.5 * along * std::sin(angle)});
    }
    return {line};
}

struct JobsFixture : EditingFixture {
    JobsFixture() { FeatureHooks::install(app); }

    ShapeJobs& jobs() { return ShapeJobs::of(app); }

    JobItem shape(double x, const QString& name, std::vector<Polyline> outlines = Shapes::rectangle(1, 1)) const
    {
        JobItem made = item(x, 10, 100, 100, std::nullopt, name);
        made.content = ShapeContent{std::move(outlines)};
        return made;
    }

    void selectAll() { Selection(app).selectItems(ids({0, 1})); }

    bool consoleHas(const QString& text) const
    {
        for (const ConsoleLine& line : app.console())
            if (line.text == text)
                return true;
        return false;
    }

    // Until every worker of the shape operations has ended, stopped ones included.
    void allWorkersEnded() const
    {
        EXPECT_TRUE(test::waitUntil([] { return ShapeJobs::runningWorkers() == 0; }, std::chrono::minutes(3))) << "a worker never ended";
    }
};

TEST(ShapeJobs, WeldRunsOffTheWindowsThreadAndChangesTheDesignInOneStep)
{
    JobsFixture f;
    f.design({f.shape(0, "a"), f.shape(50, "b")});
    f.selectAll();
    const Document before = f.app.document();
    const std::size_t steps = f.undoSteps();
    {
        // Every worker thread held: the weld waits for one while the window goes on.
        test::PoolHold hold(WorkerThreads::pool());
        ShapeOperations(f.app).weldSelection();
        EXPECT_TRUE(f.jobs().running());
        EXPECT_EQ(f.app.document(), before) << "nothing changes until the work ends";
        f.taskSleeper->advance(ShapeJobs::announceDelay);
        EXPECT_TRUE(f.consoleHas(QStringLiteral("Welding\u2026 Press Escape to stop.")));
    }
    f.finishShapeWork();
    ASSERT_EQ(f.app.document().items.size(), 1u);
    EXPECT_EQ(f.itemAt(0).name, "a welded");
    EXPECT_NEAR(f.itemAt(0).width, 150, 1e-6);
    EXPECT_EQ(f.undoSteps(), steps + 1);
    ClearAndHistory(f.app).undo();
    EXPECT_EQ(f.app.document(), before);
}

// Two lattices of 1 600 bars over each other: the area of either alone has 2.56 million crossings
// of edges, ten times what one sweep may meet, so they are counted and refused before it runs.
TEST(ShapeJobs, AWeldPastTheBudgetIsRefusedWithASentenceAndChangesNothing)
{
    JobsFixture f;
    f.design({f.shape(0, "lattice", lattice(1600)), f.shape(1, "lattice copy", lattice(1600))});
    f.selectAll();
    const Document before = f.app.document();
    const std::size_t steps = f.undoSteps();
    ShapeOperations(f.app).weldSelection();
    f.finishShapeWork();
    EXPECT_EQ(f.app.lastError(),
              QStringLiteral("Those shapes are too complex to weld. Simplify them first, or weld fewer at a time."));
    EXPECT_EQ(f.app.document(), before);
    EXPECT_EQ(f.undoSteps(), steps);
    f.allWorkersEnded();
}

// "Stopped" is said only once the worker has returned: until then the operation is still
// stopping, and nothing starts beside it, so stopped work never adds up.
TEST(ShapeJobs, AStopIsSaidOnceTheWorkerReturnedAndNothingStartsBesideIt)
{
    struct Case {
        const char* name;
        bool held; // stopped before the worker starts, or while it sweeps
    };
    for (const Case c : {Case{"waiting for a thread", true}, Case{"sweeping", false}}) {
        JobsFixture f;
        f.design({f.shape(0, "lattice", lattice(600)), f.shape(1, "lattice copy", lattice(600))});
        f.selectAll();
        const Document before = f.app.document();
        const std::size_t steps = f.undoSteps();
        std::optional<test::PoolHold> hold;
        if (c.held)
            hold.emplace(WorkerThreads::pool());
        ShapeOperations(f.app).weldSelection();
        ASSERT_TRUE(f.jobs().running()) << c.name;
        int workersWhenEnded = -1;
        bool saidWhenEnded = false;
        QObject::connect(&f.jobs(), &ShapeJobs::finished, &f.jobs(), [&] {
            workersWhenEnded = ShapeJobs::runningWorkers();
            saidWhenEnded = f.consoleHas(QStringLiteral("Stopped welding."));
        });
        f.jobs().cancel();
        EXPECT_TRUE(f.consoleHas(QStringLiteral("Stopping\u2026"))) << c.name;
        if (c.held) {
            // The worker cannot have returned: it still waits for a thread.
            EXPECT_TRUE(f.jobs().running()) << c.name;
            EXPECT_TRUE(f.jobs().stopping()) << c.name;
            EXPECT_FALSE(f.consoleHas(QStringLiteral("Stopped welding."))) << c.name;
            ShapeOperations(f.app).subtractSelection();
            EXPECT_TRUE(f.consoleHas(QStringLiteral("Stopping welding\u2026 Try again in a moment."))) << c.name;
            hold.reset();
        }
        f.finishShapeWork();
        EXPECT_EQ(workersWhenEnded, 0) << c.name << ": ended before its worker returned";
        EXPECT_TRUE(saidWhenEnded) << c.name;
        EXPECT_EQ(f.app.document(), before) << c.name;
        EXPECT_EQ(f.undoSteps(), steps) << c.name;
        EXPECT_EQ(f.app.lastError(), std::nullopt) << c.name << ": a stop is no problem";
    }
}

// Deleting the operation's items, or undoing them away, stops it at once; whatever its worker
// still brings back, nothing is said over a design it no longer concerns.
TEST(ShapeJobs, AnOperationWhoseItemsAreGoneStopsWithoutAWord)
{
    struct Case {
        const char* name;
        bool undo; // the items undone away, or deleted
    };
    for (const Case c : {Case{"deleted", false}, Case{"undone away", true}}) {
        JobsFixture f;
        f.design({f.shape(0, "other")});
        Document added = f.app.document();
        added.items.push_back(f.shape(0, "a"));
        added.items.push_back(f.shape(50, "b"));
        f.app.setDocument(added);
        f.clock.advance(std::chrono::seconds(1));
        Selection(f.app).selectItems(f.ids({1, 2}));
        const std::size_t lines = f.app.console().size();
        {
            test::PoolHold hold(WorkerThreads::pool());
            ShapeOperations(f.app).weldSelection();
            ASSERT_TRUE(f.jobs().running()) << c.name;
            if (c.undo) {
                ClearAndHistory(f.app).undo();
            } else {
                Document left = f.app.document();
                left.items.resize(1);
                f.app.setDocument(left);
            }
            ASSERT_EQ(f.app.document().items.size(), 1u) << c.name;
            EXPECT_TRUE(f.jobs().stopping()) << c.name << ": stopped at once";
            f.taskSleeper->advance(ShapeJobs::announceDelay);
        }
        f.finishShapeWork();
        f.allWorkersEnded();
        EXPECT_EQ(f.app.document().items.size(), 1u) << c.name;
        EXPECT_EQ(f.app.console().size(), lines) << c.name << ": said " << f.app.console().back().text.toStdString();
        EXPECT_EQ(f.app.lastError(), std::nullopt) << c.name;
    }
}

TEST(ShapeJobs, AnEditMadeMeanwhileDropsTheResultWithASentence)
{
    JobsFixture f;
    f.design({f.shape(0, "a"), f.shape(50, "b")});
    f.selectAll();
    Document moved = f.app.document();
    {
        test::PoolHold hold(WorkerThreads::pool());
        ShapeOperations(f.app).weldSelection();
        moved.items[1].x += 20;
        f.app.setDocument(moved);
    }
    f.finishShapeWork();
    EXPECT_EQ(f.app.document(), moved);
    EXPECT_TRUE(f.consoleHas(
        QStringLiteral("The shapes changed while welding, so the design was left as it is. Try again.")));
}

TEST(ShapeJobs, ASecondOperationWaitsForTheFirstToEnd)
{
    JobsFixture f;
    f.design({f.shape(0, "a"), f.shape(50, "b")});
    f.selectAll();
    {
        test::PoolHold hold(WorkerThreads::pool());
        ShapeOperations(f.app).weldSelection();
        ShapeOperations(f.app).subtractSelection();
        EXPECT_TRUE(f.consoleHas(QStringLiteral("Welding is still under way. Wait for it, or press Escape to stop it.")));
    }
    f.finishShapeWork();
    ASSERT_EQ(f.app.document().items.size(), 1u);
    EXPECT_EQ(f.itemAt(0).name, "a welded") << "the weld, not the subtraction";
}

// A cut line whose sweep would meet more crossings than the operation's budget allows is refused
// with its sentence, the design left as it was.
TEST(ShapeJobs, ACostlyCutLineIsRefusedWithinTheBudget)
{
    JobsFixture f;
    f.design({f.shape(0, "busy", lattice(800))});
    f.app.setSelection(f.idAt(0));
    const Document before = f.app.document();
    CutLines(f.app).addCutLineAround(false, 2);
    f.finishShapeWork();
    EXPECT_EQ(f.app.lastError(), QStringLiteral("That design is too complex for a cut line. Simplify it first."));
    EXPECT_EQ(f.app.document(), before);
    f.allWorkersEnded();
}

// 100 bars 100 mm tall side by side and 70 000 specks at heights of their own beside them, in one
// shape item, within a frame when asked: every bar and speck is then a middle. One sweep over
// them visits the bars' sides at each of the specks' scan lines, 28 million times.
std::vector<Polyline> barsBesideSpecks(bool framed)
{
    std::vector<Polyline> drawing;
    if (framed)
        drawing.push_back(Polyline{{{-10, -10}, {210, -10}, {210, 110}, {-10, 110}}, true});
    for (int i = 0; i < 100; ++i)
        drawing.push_back(Polyline{{{i * 2.0, 0}, {i * 2.0 + 1, 0}, {i * 2.0 + 1, 100}, {i * 2.0, 100}}, true});
    for (int i = 0; i < 70'000; ++i) {
        const double y = i * 0.001;
        drawing.push_back(Polyline{{{-5, y}, {-4.9995, y}, {-4.9995, y + 0.0005}, {-5, y + 0.0005}}, true});
    }
    return drawing;
}

// A stencil whose first sweep would pass the operation's budget is refused with its sentence, the
// design left as it was; the same drawing without middles still has nothing to bridge.
TEST(ShapeJobs, ACostlyStencilIsRefusedWithinTheBudget)
{
    struct Case {
        const char* name;
        bool framed;
        std::optional<QString> error;
        QString line;
    };
    const Case cases[] = {
        {"middles", true,
         QStringLiteral("Those shapes are too complex to stencil. Simplify them first, or stencil fewer at a time."), {}},
        {"no middle", false, std::nullopt, QStringLiteral("Nothing to bridge: nothing inside it would fall out.")},
    };
    for (const Case& c : cases) {
        JobsFixture f;
        JobItem busy = f.shape(0, "busy", barsBesideSpecks(c.framed));
        busy.width = 220;
        busy.height = 120;
        f.design({busy});
        f.app.setSelection(f.idAt(0));
        const Document before = f.app.document();
        ShapeOperations(f.app).stencilSelection();
        f.finishShapeWork();
        EXPECT_EQ(f.app.lastError(), c.error) << c.name;
        if (!c.line.isEmpty()) {
            EXPECT_TRUE(f.consoleHas(c.line)) << c.name;
        }
        EXPECT_EQ(f.app.document(), before) << c.name;
        f.allWorkersEnded();
    }
}

// Escape during a costly operation: its worker looks at the stop inside the work, and "Stopped"
// is said once the worker has returned.
TEST(ShapeJobs, EscapeEndsTheWorkerOfACostlyOperationBeforeItIsSaid)
{
    struct Case {
        const char* name;
        std::vector<Polyline> outlines;
        std::function<void(AppModel&)> start;
        QString stopped;
    };
    const std::vector<Case> cases{
        {"stencil", framedSquares(40), [](AppModel& app) { ShapeOperations(app).stencilSelection(); },
         QStringLiteral("Stopped making the stencil.")},
        {"cut line", spiral(50000, 500), [](AppModel& app) { CutLines(app).addCutLineAround(false, 2); },
         QStringLiteral("Stopped making the cut line.")},
        {"simplify", spiral(100000, 1000), [](AppModel& app) { ShapeOperations(app).simplifySelection(); },
         QStringLiteral("Stopped simplifying.")},
    };
    for (const Case& c : cases) {
        JobsFixture f;
        f.design({f.shape(0, "busy", c.outlines)});
        f.app.setSelection(f.idAt(0));
        const Document before = f.app.document();
        c.start(f.app);
        ASSERT_TRUE(f.jobs().running()) << c.name;
        int workersWhenEnded = -1;
        QObject::connect(&f.jobs(), &ShapeJobs::finished, &f.jobs(),
                         [&] { workersWhenEnded = ShapeJobs::runningWorkers(); });
        f.jobs().cancel();
        f.finishShapeWork();
        EXPECT_EQ(workersWhenEnded, 0) << c.name;
        EXPECT_TRUE(f.consoleHas(c.stopped)) << c.name;
        EXPECT_EQ(f.app.document(), before) << c.name;
        EXPECT_EQ(f.app.lastError(), std::nullopt) << c.name;
    }
}

// Escape after the worker has finished but before its result came back: the result is not
// applied, and it is dropped on a worker thread with the memory given back, so the window's
// thread neither frees it nor waits for the system to take the pages back.
TEST(ShapeJobs, AResultStoppedAfterItsWorkerFinishedIsDroppedOffTheWindowsThread)
{
    JobsFixture f;
    f.design({f.shape(0, "a")});
    f.app.setSelection(f.idAt(0));
    const Document before = f.app.document();
    auto droppedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    auto finish = std::make_shared<QSemaphore>();
    ShapeJobs::Job job{QStringLiteral("Welding"), QStringLiteral("Too complex."), f.app.document().items,
                       [droppedOn, finish](ClipperAdapter::SweepBudget&) -> ShapeJobs::Apply {
                           finish->acquire();
                           std::shared_ptr<int> result(new int(0), [droppedOn](int* made) {
                               droppedOn->store(QThread::currentThread());
                               delete made;
                           });
                           return [result](AppModel& app) { app.log(QStringLiteral("applied")); };
                       }};
    ASSERT_TRUE(f.jobs().start(std::move(job)));
    finish->release();
    // The worker returns; the window's thread has not taken its result yet (no events run).
    while (ShapeJobs::runningWorkers() != 0)
        QThread::yieldCurrentThread();
    f.jobs().cancel();
    f.finishShapeWork();
    ASSERT_TRUE(WorkerThreads::waitUntilIdle(std::chrono::minutes(1)));
    EXPECT_TRUE(f.consoleHas(QStringLiteral("Stopped welding.")));
    EXPECT_FALSE(f.consoleHas(QStringLiteral("applied")));
    EXPECT_EQ(f.app.document(), before);
    EXPECT_NE(droppedOn->load(), nullptr);
    EXPECT_NE(droppedOn->load(), QThread::currentThread()) << "the stopped result was dropped on the window's thread";
}

// Start and Escape, again and again: a start while the stopped worker still runs is refused, so
// one worker at most ever runs and the memory held is one operation's.
TEST(ShapeJobs, StartingAndStoppingFiveTimesRunsOneWorkerAtATime)
{
    JobsFixture f;
    f.design({f.shape(0, "busy", framedSquares(40))});
    f.app.setSelection(f.idAt(0));
    int most = 0;
    for (int round = 0; round < 5; ++round) {
        ShapeOperations(f.app).stencilSelection();
        ASSERT_TRUE(f.jobs().running()) << round;
        most = std::max(most, ShapeJobs::runningWorkers());
        f.jobs().cancel();
        const std::size_t lines = f.app.console().size();
        ShapeOperations(f.app).stencilSelection();
        ASSERT_EQ(f.app.console().size(), lines + 1) << round;
        EXPECT_EQ(f.app.console().back().text, QStringLiteral("Stopping making the stencil\u2026 Try again in a moment."))
            << round;
        most = std::max(most, ShapeJobs::runningWorkers());
        f.finishShapeWork();
        EXPECT_EQ(ShapeJobs::runningWorkers(), 0) << round;
    }
    EXPECT_LE(most, 1);
}

} // namespace
} // namespace kc
