// The design tool strip, the design bar with its pen, single-item and multi-selection contents and
// the stencil controls, offscreen on a model, pressed through their real buttons.
#include "app/model/core/AppModel.h"
#include "app/model/core/FeatureHooks.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeOperations.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/editing/DesignBar.h"
#include "app/ui/editing/DesignBarParts.h"
#include "app/ui/editing/DesignToolStrip.h"
#include "app/ui/editing/StencilControls.h"
#include "tests/model/editing/EditingFixture.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::EditingFixture;
using Variant = DesignTools::BarVariant;

struct ViewFixture : EditingFixture {
    ViewFixture() { FeatureHooks::install(app); }

    QUuid layer() const { return Document::defaultLayers().front().id; }

    JobItem shape(double x, const QString& name = QStringLiteral("Shape"),
                  std::vector<Polyline> outlines = Shapes::rectangle(1, 1)) const
    {
        JobItem made = item(x, 10, 20, 20, std::nullopt, name);
        made.content = ShapeContent{std::move(outlines)};
        return made;
    }

    JobItem picture(double x) const
    {
        JobItem made = item(x, 10, 20, 20, std::nullopt, QStringLiteral("Photo"));
        made.content = ImageContent{QByteArray("not decoded here"), {}};
        return made;
    }

    JobItem text(double x, const QString& reading = QStringLiteral("Hi")) const
    {
        JobItem made = item(x, 10, 20, 10, std::nullopt, reading);
        made.content = TextContent{reading, AddCommands::textFont};
        return made;
    }

    void select(std::initializer_list<std::size_t> indices) { Selection(app).selectItems(ids(indices)); }
};

// The bar's buttons on show, by title.
BarButton* barButton(DesignBar& bar, const QString& title)
{
    for (BarButton* button : bar.currentRow().findChildren<BarButton*>()) {
        if (button->text() == title && button->isVisibleTo(&bar.currentRow()))
            return button;
    }
    return nullptr;
}

QStringList titles(DesignBar& bar)
{
    QStringList made;
    for (BarButton* button : bar.currentRow().findChildren<BarButton*>()) {
        if (button->isVisibleTo(&bar.currentRow()))
            made.append(button->text());
    }
    return made;
}

// The bar on screen, wide enough for every row.
void shown(DesignBar& bar)
{
    bar.resize(1600, DesignBar::rowHeight);
    bar.show();
}

void click(QAbstractButton* button)
{
    ASSERT_NE(button, nullptr);
    // A row just put on show is laid out first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST(DesignToolStrip, TheCurrentToolFollowsTheModel)
{
    ViewFixture f;
    f.design({f.shape(0)});
    DesignToolStrip strip(f.app);
    EXPECT_EQ(strip.currentTool(), "Select");
    f.app.setPenPoints(PenPoints{});
    EXPECT_EQ(strip.currentTool(), "Pen");
    f.app.setPenPoints(std::nullopt);
    f.app.setEditingPointsID(f.idAt(0));
    EXPECT_EQ(strip.currentTool(), "") << "point editing's own tool is not in the strip yet";
    click(strip.tool(QStringLiteral("Select")));
    EXPECT_FALSE(f.app.editingPointsID().has_value());
    EXPECT_EQ(strip.currentTool(), "Select");
    EXPECT_EQ(strip.tool(QStringLiteral("Pen"))->toolTip(), "Pen: click to draw lines and curves");
}

TEST(DesignToolStrip, PenTwiceMakesNoItemAndSelectDropsThePoints)
{
    ViewFixture f;
    f.design({f.shape(0)});
    f.select({0});
    DesignToolStrip strip(f.app);
    click(strip.tool(QStringLiteral("Pen")));
    EXPECT_TRUE(f.app.penPoints().has_value());
    EXPECT_FALSE(f.app.selection().has_value());
    click(strip.tool(QStringLiteral("Pen")));
    EXPECT_FALSE(f.app.penPoints().has_value());
    EXPECT_EQ(f.app.document().items.size(), 1u);
    EXPECT_FALSE(f.app.selection().has_value()) << "the earlier selection is not brought back";

    click(strip.tool(QStringLiteral("Pen")));
    f.app.setPenPoints(PenPoints{{0, 0}, {10, 10}});
    click(strip.tool(QStringLiteral("Select")));
    EXPECT_FALSE(f.app.penPoints().has_value());
    EXPECT_EQ(f.app.document().items.size(), 1u);
}

TEST(DesignToolStrip, AddersDuringAPenDrawingKeepTheDrawing)
{
    ViewFixture f;
    f.design({});
    DesignToolStrip strip(f.app);
    click(strip.tool(QStringLiteral("Pen")));
    f.app.setPenPoints(PenPoints{{0, 0}, {10, 10}});
    click(strip.tool(QStringLiteral("Rectangle")));
    click(strip.tool(QStringLiteral("Rectangle")));
    ASSERT_EQ(f.app.document().items.size(), 2u);
    EXPECT_EQ(f.itemAt(0).name, "Rectangle");
    EXPECT_EQ(f.itemAt(1).name, "Rectangle");
    EXPECT_EQ(f.itemAt(0).x, f.itemAt(1).x);
    EXPECT_EQ(f.app.selection(), f.idAt(1));
    EXPECT_EQ(f.app.penPoints(), (PenPoints{{0, 0}, {10, 10}}));
    EXPECT_EQ(strip.currentTool(), "Pen");
    click(strip.tool(QStringLiteral("Circle")));
    click(strip.tool(QStringLiteral("Text")));
    ASSERT_EQ(f.app.document().items.size(), 4u);
    EXPECT_EQ(f.itemAt(2).name, "Circle");
    EXPECT_TRUE(f.itemAt(3).isText());
}

TEST(DesignToolStrip, PenTakesTheKeysFromATextFieldAfterThePress)
{
    ViewFixture f;
    f.design({});
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    auto* strip = new DesignToolStrip(f.app, &window);
    auto* canvas = new CanvasView(f.app, &window);
    row->addWidget(field);
    row->addWidget(strip);
    row->addWidget(canvas, 1);
    window.resize(800, 500);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return field->hasFocus(); }));
    click(strip->tool(QStringLiteral("Pen")));
    EXPECT_TRUE(test::waitUntil([&] { return canvas->hasFocus(); }));
}

TEST(DesignBar, TheContentFollowsItsPriority)
{
    ViewFixture f;
    f.design({f.shape(0, "a"), f.shape(30, "b")});
    DesignBar bar(f.app, false);
    shown(bar);
    EXPECT_EQ(bar.variant(), Variant::hint);
    EXPECT_TRUE(bar.currentRow().findChild<QLabel*>(QStringLiteral("designBarHint"))->isVisibleTo(&bar));
    f.select({0});
    EXPECT_EQ(bar.variant(), Variant::singleItem);
    f.select({0, 1});
    EXPECT_EQ(bar.variant(), Variant::multiSelection);
    f.app.setEditingPointsID(f.idAt(1));
    EXPECT_EQ(bar.variant(), Variant::pointEditing);
    f.app.setPenPoints(PenPoints{{5, 5}});
    EXPECT_EQ(bar.variant(), Variant::pen);
    EXPECT_EQ(bar.height(), DesignBar::rowHeight);
    auto* scroll = bar.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(DesignBar, PenBarFinishesWithTwoPointsAndFollowsSmooth)
{
    ViewFixture f;
    f.design({});
    f.app.setPenPoints(PenPoints{{10, 10}});
    DesignBar bar(f.app, true);
    shown(bar);
    auto* finish = bar.currentRow().findChild<QToolButton*>(QStringLiteral("penFinish"));
    auto* smooth = bar.currentRow().findChild<QCheckBox*>(QStringLiteral("penSmooth"));
    ASSERT_TRUE(finish && smooth);
    EXPECT_FALSE(finish->isEnabled());
    EXPECT_TRUE(smooth->isChecked());
    click(smooth);
    EXPECT_FALSE(f.app.penSmooth());
    f.app.setPenPoints(PenPoints{{10, 10}, {40, 10}, {40, 40}});
    EXPECT_TRUE(finish->isEnabled());
    click(finish);
    ASSERT_EQ(f.app.document().items.size(), 1u);
    EXPECT_EQ(f.itemAt(0).name, "Drawn line");
    EXPECT_EQ(bar.variant(), Variant::singleItem) << "the new line is selected";

    f.app.setPenPoints(PenPoints{{10, 10}});
    click(bar.currentRow().findChild<QToolButton*>(QStringLiteral("penCancel")));
    EXPECT_FALSE(f.app.penPoints().has_value());
    EXPECT_EQ(f.app.document().items.size(), 1u);
}

TEST(DesignBar, SelectionBarsShowAndEnableWhatFitsTheSelection)
{
    struct Case {
        const char* name;
        std::vector<JobItem> (*items)(const ViewFixture&);
        QStringList enabled;
        QStringList disabled;
        QStringList absent;
    };
    const QStringList lineUps{"Left", "Middle", "Right", "Top", "Centre", "Bottom", "Same layer"};
    const Case cases[] = {
        {"two pictures", [](const ViewFixture& f) { return std::vector{f.picture(0), f.picture(30)}; }, lineUps,
         {"Weld", "Subtract", "Intersect", "Stencil"}, {"Mask to shape"}},
        {"picture and text", [](const ViewFixture& f) { return std::vector{f.picture(0), f.text(30)}; },
         {"Stencil"}, {"Weld", "Subtract", "Intersect"}, {}},
        {"two texts", [](const ViewFixture& f) { return std::vector{f.text(0), f.text(30)}; },
         {"Weld", "Subtract", "Intersect", "Stencil"}, {}, {}},
        {"picture and two shapes",
         [](const ViewFixture& f) { return std::vector{f.picture(0), f.shape(30), f.shape(60)}; },
         {"Weld", "Subtract", "Intersect", "Stencil"}, {}, {}},
    };
    for (const Case& c : cases) {
        ViewFixture f;
        f.design(c.items(f));
        ItemIDs all;
        for (const JobItem& it : f.app.document().items)
            all.insert(it.id);
        Selection(f.app).selectItems(all);
        DesignBar bar(f.app, false);
        shown(bar);
        ASSERT_EQ(bar.variant(), Variant::multiSelection) << c.name;
        for (const QString& title : c.enabled) {
            ASSERT_NE(barButton(bar, title), nullptr) << c.name << " " << title.toStdString();
            EXPECT_TRUE(barButton(bar, title)->isEnabled()) << c.name << " " << title.toStdString();
        }
        for (const QString& title : c.disabled) {
            ASSERT_NE(barButton(bar, title), nullptr) << c.name << " " << title.toStdString();
            EXPECT_FALSE(barButton(bar, title)->isEnabled()) << c.name << " " << title.toStdString();
        }
        for (const QString& title : c.absent)
            EXPECT_EQ(barButton(bar, title), nullptr) << c.name << " " << title.toStdString();
        for (const QString& title : lineUps)
            EXPECT_TRUE(barButton(bar, title) && barButton(bar, title)->isEnabled()) << c.name;
        // The settings menu is there, and open to changes, whatever the button says.
        auto* settings = bar.currentRow().findChild<StencilSettings*>();
        ASSERT_NE(settings, nullptr) << c.name;
        EXPECT_TRUE(settings->isEnabled()) << c.name;
    }
}

TEST(DesignBar, SingleItemBarsByKind)
{
    struct Case {
        const char* name;
        JobItem (*item)(const ViewFixture&);
        QStringList shown;
        QStringList absent;
        bool stencilSettings;
    };
    const QStringList turns{"Flip across", "Flip up", "Turn 90°", "Same layer"};
    const Case cases[] = {
        {"text", [](const ViewFixture& f) { return f.text(0); }, {"Stencil"}, {"Break apart", "Simplify"}, true},
        {"picture", [](const ViewFixture& f) { return f.picture(0); }, {}, {"Stencil", "Break apart", "Simplify"}, false},
        {"shape", [](const ViewFixture& f) { return f.shape(0); }, {"Break apart", "Simplify", "Stencil"}, {}, true},
    };
    for (const Case& c : cases) {
        ViewFixture f;
        f.design({c.item(f)});
        f.select({0});
        DesignBar bar(f.app, true);
        shown(bar);
        ASSERT_EQ(bar.variant(), Variant::singleItem) << c.name;
        QStringList expected = c.shown;
        expected.append(turns);
        EXPECT_EQ(titles(bar), expected) << c.name;
        EXPECT_EQ(bar.currentRow().findChild<StencilSettings*>() != nullptr, c.stencilSettings) << c.name;
    }
}

TEST(DesignBar, BreakApartAndSimplifyFollowTheShape)
{
    // A ring is one piece; two rings apart in one item are two. A 40-point polygon keeps Simplify
    // off; the rectangle with a hole has 8 points either way.
    const std::vector<Polyline> ring{Polyline{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true},
                                     Polyline{{{0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}, {0.25, 0.25}}, true}};
    std::vector<Polyline> twoRings = ring;
    for (Polyline outline : ring) {
        for (Point2& point : outline.points)
            point.x += 2;
        twoRings.push_back(outline);
    }
    struct Case {
        const char* name;
        std::vector<Polyline> outlines;
        bool breakApart;
    };
    for (const Case& c : {Case{"ring", ring, false}, Case{"two rings", twoRings, true}}) {
        ViewFixture f;
        f.design({f.shape(0, "Rings", c.outlines)});
        f.select({0});
        DesignBar bar(f.app, false);
        shown(bar);
        EXPECT_EQ(barButton(bar, "Break apart")->isEnabled(), c.breakApart) << c.name;
        EXPECT_FALSE(barButton(bar, "Simplify")->isEnabled()) << c.name;
        if (c.breakApart) {
            click(barButton(bar, "Break apart"));
            f.finishShapeWork();
            EXPECT_EQ(f.app.document().items.size(), 2u);
            EXPECT_EQ(bar.variant(), Variant::multiSelection) << "the pieces are selected";
        }
    }
}

TEST(DesignBar, FlipsAndQuarterTurns)
{
    ViewFixture f;
    f.design({f.shape(0)});
    f.select({0});
    const JobItem before = f.itemAt(0);
    DesignBar bar(f.app, false);
    shown(bar);
    click(barButton(bar, "Flip across"));
    EXPECT_TRUE(f.itemAt(0).flipX);
    click(barButton(bar, "Flip across"));
    EXPECT_EQ(f.itemAt(0), before);
    click(barButton(bar, "Flip up"));
    click(barButton(bar, "Flip up"));
    EXPECT_EQ(f.itemAt(0), before);

    click(barButton(bar, "Turn 90°"));
    EXPECT_EQ(f.itemAt(0).rotation, -90);
    for (int press = 0; press < 3; ++press)
        click(barButton(bar, "Turn 90°"));
    EXPECT_EQ(f.itemAt(0).rotation, 0);
}

TEST(DesignBar, WeldFromTheBarSelectsTheResult)
{
    ViewFixture f;
    f.design({f.shape(0, "a"), f.shape(10, "b")});
    f.select({0, 1});
    DesignBar bar(f.app, false);
    shown(bar);
    click(barButton(bar, "Weld"));
    f.finishShapeWork();
    ASSERT_EQ(f.app.document().items.size(), 1u);
    EXPECT_EQ(f.itemAt(0).name, "a welded");
    EXPECT_EQ(bar.variant(), Variant::singleItem);
}

TEST(StencilControls, TheMenuTitleFollowsTheSettings)
{
    ViewFixture f;
    StencilSettings settings(f.app);
    EXPECT_EQ(settings.text(), "1.5 mm × 2");
    QMenu* widths = settings.settingsMenu().actions().at(0)->menu();
    QMenu* perHole = settings.settingsMenu().actions().at(1)->menu();
    EXPECT_EQ(settings.settingsMenu().actions().at(0)->text(), "Bridge Width");
    EXPECT_EQ(settings.settingsMenu().actions().at(1)->text(), "Bridges per Middle");
    QStringList widthTitles;
    for (QAction* choice : widths->actions())
        widthTitles.append(choice->text());
    EXPECT_EQ(widthTitles, (QStringList{"0.5 mm", "0.8 mm", "1 mm", "1.5 mm", "2 mm", "2.5 mm", "3 mm", "4 mm", "5 mm"}));
    EXPECT_TRUE(widths->actions().at(3)->isChecked());

    widths->actions().at(2)->trigger();
    EXPECT_EQ(f.app.stencilWidth(), 1);
    EXPECT_EQ(settings.text(), "1 mm × 2");
    EXPECT_EQ(perHole->actions().at(0)->text(), "1 (top or bottom)");
    perHole->actions().at(0)->trigger();
    EXPECT_EQ(settings.text(), "1 mm × 1");
    EXPECT_TRUE(perHole->actions().at(0)->isChecked());
    EXPECT_EQ(f.defaults.integerObject(QStringLiteral("stencilPerHole")), 1);
}

TEST(StencilControls, StoredWidthsOutsideTheChoicesShowAsStored)
{
    struct Case {
        double stored;
        const char* title;
    };
    for (const Case& c : {Case{1.2, "1.2 mm × 2"}, Case{8, "8 mm × 2"}}) {
        test::ModelServices services;
        services.defaults.setDouble(QStringLiteral("stencilWidth"), c.stored);
        AppModel model(services.defaults, services.keepAwake, services.guard, services.clock);
        StencilSettings settings(model);
        EXPECT_EQ(settings.text(), c.title);
        for (QAction* choice : settings.settingsMenu().actions().at(0)->menu()->actions())
            EXPECT_FALSE(choice->isChecked()) << c.stored;
    }
}

TEST(StencilControls, StencilButtonAndAnotherWidthRemakeTheStencilInOneStep)
{
    ViewFixture f;
    f.design({f.text(10, QStringLiteral("O"))});
    f.select({0});
    DesignBar bar(f.app, false);
    shown(bar);
    click(barButton(bar, "Stencil"));
    f.finishShapeWork();
    EXPECT_EQ(f.app.console().back().text, "Stencil: 1 middle bridged, 2 bridges each, 1.5 mm wide.");
    ASSERT_TRUE(f.itemAt(0).isShape());
    const JobItem first = f.itemAt(0);
    const std::size_t lines = f.app.console().size();
    const std::size_t steps = f.undoSteps();
    f.clock.advanceSeconds(1);

    auto* settings = bar.currentRow().findChild<StencilSettings*>();
    ASSERT_NE(settings, nullptr);
    settings->settingsMenu().actions().at(0)->menu()->actions().at(7)->trigger(); // 4 mm
    f.finishShapeWork();
    EXPECT_NE(f.itemAt(0), first);
    EXPECT_EQ(f.app.console().size(), lines);
    EXPECT_EQ(f.undoSteps(), steps + 1);
    EXPECT_EQ(settings->text(), "4 mm × 2");

    // Moved, the result is left alone and the stencil forgotten.
    f.clock.advanceSeconds(1);
    Document moved = f.app.document();
    moved.items[0].x += 5;
    f.app.setDocument(moved);
    const Document before = f.app.document();
    settings->settingsMenu().actions().at(0)->menu()->actions().at(2)->trigger(); // 1 mm
    f.finishShapeWork();
    EXPECT_EQ(f.app.document(), before);
    EXPECT_FALSE(f.app.lastStencil().has_value());
    EXPECT_EQ(f.app.stencilWidth(), 1) << "for the next stencil";
}

TEST(StencilControls, TwoPicturesDisableTheButtonNotTheMenu)
{
    ViewFixture f;
    f.design({f.picture(0), f.picture(30)});
    f.select({0, 1});
    DesignBar bar(f.app, false);
    shown(bar);
    EXPECT_FALSE(barButton(bar, "Stencil")->isEnabled());
    auto* settings = bar.currentRow().findChild<StencilSettings*>();
    ASSERT_NE(settings, nullptr);
    settings->settingsMenu().actions().at(1)->menu()->actions().at(0)->trigger();
    EXPECT_EQ(f.app.stencilPerHole(), 1);
    EXPECT_EQ(settings->text(), "1.5 mm × 1");
}

TEST(BarButton, DisabledButtonsTakeNoClicks)
{
    int presses = 0;
    BarRow row;
    ViewFixture f;
    BarButton* button = row.addButton(QStringLiteral("Weld"), QStringLiteral("square.on.square.squareshape.controlhandles"),
                                      QStringLiteral("help"), [](const AppModel&) { return false; },
                                      [&presses] { ++presses; });
    row.refresh(f.app);
    row.show();
    click(button);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(button->toolTip(), "help");
}

} // namespace
} // namespace kc
