// Shape operations on the worker threads: the window's thread only starts them and applies their
// result in one step; a stop, a refusal past the budget or an edit made meanwhile leaves the
// design as it was.
#include "app/model/editing/ShapeJobs.h"

#include "LaserCore/base/WorkerThreads.h"
#include "app/model/core/FeatureHooks.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeOperations.h"
#include "tests/model/editing/EditingFixture.h"
#include "tests/support/PoolHold.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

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

TEST(ShapeJobs, AStopLeavesTheDesignAsItWasAndFreesTheWindowAtOnce)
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
        f.jobs().cancel();
        EXPECT_FALSE(f.jobs().running()) << c.name;
        EXPECT_TRUE(f.consoleHas(QStringLiteral("Stopped welding."))) << c.name;
        hold.reset();
        f.allWorkersEnded();
        EXPECT_EQ(f.app.document(), before) << c.name;
        EXPECT_EQ(f.undoSteps(), steps) << c.name;
        EXPECT_EQ(f.app.lastError(), std::nullopt) << c.name << ": a stop is no problem";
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

} // namespace
} // namespace kc
