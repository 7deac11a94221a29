// The Shape menu's Stencil row in the application: enabled while a vector item is selected, and
// undone like any other change of the design.
#include "tests/ui/shell/ShellFixture.h"

#include "LaserCore/vector/BreakApart.h"
#include "LaserCore/vector/PathOps.h"
#include "LaserCore/vector/Stencil.h"
#include "LaserCore/base/WorkerThreads.h"
#include "LaserCore/document/Shapes.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeJobs.h"
#include "app/model/editing/ShapeOperations.h"
#include "app/ui/editing/EditingCommands.h"
#include "app/ui/editing/FileCommands.h"
#include "app/ui/editing/ShapeCommands.h"
#include "app/ui/shell/MenuTable.h"
#include "tests/support/PoolHold.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace kc::test {
namespace {

class ShapeMenusTest : public ShellFixture {
protected:
    MainWindow& start()
    {
        makeApp();
        EditingCommands::registerWith(*app);
        // The File rows bring the window's Escape key, which stops long work.
        FileCommands::registerWith(*app);
        ShapeCommands::registerWith(*app);
        return openWindow();
    }

    QAction* item(const char* id) { return app->menus().action(QString::fromLatin1(id)); }

    // Runs the row; a shape operation it starts on the worker threads is waited for.
    void run(const char* id)
    {
        clock.advanceSeconds(1);
        item(id)->trigger();
        EXPECT_TRUE(waitUntil([this] { return !ShapeJobs::of(app->model()).running(); }));
        settle();
    }
};

TEST_F(ShapeMenusTest, StencilBridgesTheSelectedTextAndUndoTakesItBack)
{
    MainWindow& window = start();
    AppModel& model = app->model();
    QAction* stencil = item(MenuItems::stencil);
    ASSERT_NE(stencil, nullptr);
    EXPECT_EQ(stencil->text(), "Stencil");
    const QList<QAction*> menus = window.menuBar()->actions();
    EXPECT_TRUE(std::any_of(menus.begin(), menus.end(), [](QAction* menu) {
        return menu->menu() && menu->menu()->title().remove(QLatin1Char('&')) == "Shape";
    }));
    EXPECT_FALSE(stencil->isEnabled());

    run(MenuItems::addText);
    Document reading = model.document();
    std::get<TextContent>(reading.items[0].content).text = QStringLiteral("BOB");
    model.setDocument(reading);
    settle();
    EXPECT_TRUE(stencil->isEnabled());
    const Document before = model.document();

    run(MenuItems::stencil);
    ASSERT_EQ(model.document().items.size(), 1u);
    EXPECT_TRUE(model.document().items[0].isShape());
    EXPECT_EQ(Stencil::holeCount(ShapeOperations::outlines(model.document().items[0])), 0);
    EXPECT_EQ(model.console().back().text, "Stencil: 5 middles bridged, 2 bridges each, 1.5 mm wide.");

    run(MenuItems::undo);
    EXPECT_EQ(model.document(), before);

    model.setSelection(std::nullopt);
    settle();
    EXPECT_FALSE(stencil->isEnabled());
}

TEST_F(ShapeMenusTest, ShapeRowsFollowTheSelectionAndUndo)
{
    start();
    AppModel& model = app->model();
    QAction* weld = item(MenuItems::weld);
    QAction* breakApart = item(MenuItems::breakApart);
    QAction* simplify = item(MenuItems::simplify);
    QAction* sameLayer = item(MenuItems::selectSameLayer);
    ASSERT_TRUE(weld && item(MenuItems::subtract) && item(MenuItems::intersect) && breakApart && simplify && sameLayer);
    ASSERT_NE(app->menus().action(QString::fromLatin1(MenuItems::stencilSettings)), nullptr);
    EXPECT_EQ(breakApart->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+B")));
    EXPECT_FALSE(weld->isEnabled());
    EXPECT_FALSE(sameLayer->isEnabled());

    // Two circles of 96 points that overlap, as the Circle tool makes them.
    Document design = model.document();
    for (const double x : {10.0, 30.0}) {
        JobItem circle;
        circle.id = QUuid::createUuid();
        circle.name = QStringLiteral("Circle");
        circle.layerID = design.layers.front().id;
        circle.content = ShapeContent{Shapes::ellipse(1, 1, 96)};
        circle.x = x;
        circle.y = 10;
        circle.width = 30;
        circle.height = 30;
        design.items.push_back(circle);
    }
    model.setDocument(design);
    clock.advanceSeconds(1);
    Selection(model).selectItems({design.items[0].id, design.items[1].id});
    settle();
    EXPECT_TRUE(weld->isEnabled());
    EXPECT_TRUE(simplify->isEnabled());
    EXPECT_FALSE(breakApart->isEnabled());
    EXPECT_TRUE(sameLayer->isEnabled());
    const Document before = model.document();

    run(MenuItems::weld);
    ASSERT_EQ(model.document().items.size(), 1u);
    EXPECT_EQ(model.document().items[0].name, "Circle welded");
    EXPECT_FALSE(weld->isEnabled());
    run(MenuItems::undo);
    EXPECT_EQ(model.document(), before);
}

// A drawing of 50 000 small triangles in one item, placed and selected as an SVG import leaves
// it: the menu asks whether it falls apart without breaking it apart, so the window answers at
// once. The work is counted, not timed: a search of every pair would compare 2.5 billion boxes.
TEST_F(ShapeMenusTest, SelectingADrawingOfFiftyThousandOutlinesLeavesTheWindowAnswering)
{
    MainWindow& window = start();
    AppModel& model = app->model();
    QAction* breakApart = item(MenuItems::breakApart);
    QAction* simplify = item(MenuItems::simplify);
    ASSERT_TRUE(breakApart && simplify);

    constexpr std::size_t count = 50000;
    std::vector<Polyline> triangles;
    triangles.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const double x = 2.0 * static_cast<double>(k % 250), y = 2.0 * static_cast<double>(k / 250);
        triangles.push_back(Polyline{{{x, y}, {x + 1.5, y}, {x + 0.75, y + 1.5}}, true});
    }
    Document design = model.document();
    JobItem drawing;
    drawing.id = QUuid::createUuid();
    drawing.name = QStringLiteral("Triangles");
    drawing.layerID = design.layers.front().id;
    drawing.content = ShapeContent{Shapes::normalised(triangles)};
    drawing.x = 10;
    drawing.y = 10;
    drawing.width = 200;
    drawing.height = 160;
    design.items.push_back(drawing);
    model.setDocument(design);
    settle();

    const std::uint64_t before = Shapes::boxesCompared();
    model.setSelection(drawing.id);
    settle();
    EXPECT_TRUE(breakApart->isEnabled());
    EXPECT_TRUE(simplify->isEnabled());
    // A pass over the outlines for each of the first two triangles.
    EXPECT_LE(Shapes::boxesCompared() - before, 2 * count);

    // The window takes the next click: the Help menu opens from the menu bar.
    QMenu* help = menuTitled(window, QStringLiteral("Help"));
    ASSERT_NE(help, nullptr);
    const QRect title = window.menuBar()->actionGeometry(help->menuAction());
    QTest::mouseClick(window.menuBar(), Qt::LeftButton, {}, title.center());
    settle();
    EXPECT_TRUE(help->isVisible());
    help->close();
    settle();
}

TEST_F(ShapeMenusTest, EscapeStopsAWeldWhileOneRunsAndTheDesignStays)
{
    MainWindow& window = start();
    AppModel& model = app->model();
    Document design = model.document();
    for (const double x : {10.0, 30.0}) {
        JobItem square;
        square.id = QUuid::createUuid();
        square.name = QStringLiteral("Square");
        square.layerID = design.layers.front().id;
        square.content = ShapeContent{Shapes::rectangle(1, 1)};
        square.x = x;
        square.y = 10;
        square.width = 30;
        square.height = 30;
        design.items.push_back(square);
    }
    model.setDocument(design);
    Selection(model).selectItems({design.items[0].id, design.items[1].id});
    settle();
    const Document before = model.document();
    const std::size_t steps = model.undoStack().size();
    const auto escape = [&window] {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, Qt::Key_Escape);
        settle();
    };
    {
        // The worker threads held: the weld waits for one while the window answers the key.
        PoolHold hold(WorkerThreads::pool());
        clock.advanceSeconds(1);
        item(MenuItems::weld)->trigger();
        settle();
        ASSERT_TRUE(ShapeJobs::of(model).running());
        escape();
        // Its worker still waits for a thread: it is stopping, not stopped.
        EXPECT_TRUE(ShapeJobs::of(model).stopping());
        EXPECT_EQ(model.console().back().text, "Stopping\u2026");
    }
    ASSERT_TRUE(waitUntil([&model] { return !ShapeJobs::of(model).running(); }));
    EXPECT_EQ(ShapeJobs::runningWorkers(), 0);
    EXPECT_EQ(model.console().back().text, "Stopped welding.");
    settle();
    EXPECT_EQ(model.document(), before);
    EXPECT_EQ(model.undoStack().size(), steps);

    // With nothing running the key is left alone.
    const std::size_t lines = model.console().size();
    escape();
    EXPECT_EQ(model.console().size(), lines);
}

} // namespace
} // namespace kc::test
