// The canvas under the pointer: clicks select, drags move, resize and turn the selection or draw
// a marquee, the wheel and the zoom bar zoom and pan.
#include "app/ui/canvas/ZoomBar.h"
#include "tests/ui/canvas/CanvasFixture.h"

#include <QAction>
#include <QHelpEvent>
#include <QMenu>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <vector>

namespace kc {
namespace {

using test::CanvasFixture;

struct ThreeItems : CanvasFixture {
    ThreeItems() { design({item(20, 20, 40, 30), item(100, 20, 40, 30), item(200, 150, 40, 30)}); }
};

TEST(CanvasPointer, ClicksSelectAndShiftOrCtrlExtend)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, Qt::KeyboardModifiers>> clicks; // item index, modifiers
        std::vector<std::size_t> selected;
    };
    const std::size_t empty = 99; // a click on the empty bed
    for (const Case& c : std::vector<Case>{
             {"a click selects", {{0, Qt::NoModifier}}, {0}},
             {"another click replaces", {{0, Qt::NoModifier}, {1, Qt::NoModifier}}, {1}},
             {"Shift adds", {{0, Qt::NoModifier}, {1, Qt::ShiftModifier}}, {0, 1}},
             {"Ctrl adds", {{0, Qt::NoModifier}, {2, Qt::ControlModifier}}, {0, 2}},
             {"Shift on a selected item takes it out", {{0, Qt::NoModifier}, {1, Qt::ShiftModifier}, {0, Qt::ShiftModifier}}, {1}},
             {"the empty bed clears", {{0, Qt::NoModifier}, {empty, Qt::NoModifier}}, {}},
             {"Shift on the empty bed keeps", {{0, Qt::NoModifier}, {empty, Qt::ShiftModifier}}, {0}},
         }) {
        ThreeItems f;
        for (const auto& [index, modifiers] : c.clicks) {
            const Point2 where = index == empty ? Point2(350, 250) : f.itemAt(index).bounds().center();
            QTest::mouseClick(&f.canvas, Qt::LeftButton, modifiers, f.at(where));
        }
        ItemIDs expected;
        for (const std::size_t index : c.selected)
            expected.insert(f.idAt(index));
        EXPECT_EQ(f.selected(), expected) << c.what;
    }
}

TEST(CanvasPointer, AClickJustBesideAnItemStillHitsIt)
{
    ThreeItems f;
    // 3 points is 1.4 mm at this scale: inside the 4-point slack.
    QTest::mouseClick(&f.canvas, Qt::LeftButton, Qt::NoModifier, f.at(20, 35) - QPoint(3, 0));
    EXPECT_EQ(f.selected(), f.ids({0}));
}

TEST(CanvasPointer, AMoveUnderThreePointsIsAClick)
{
    ThreeItems f;
    const Document before = f.app.document();
    f.drag({f.at(40, 35), f.at(40, 35) + QPoint(2, 1)});
    EXPECT_EQ(f.selected(), f.ids({0})) << "released as a click: selected";
    EXPECT_EQ(f.app.document(), before) << "and not moved";
}

TEST(CanvasPointer, ADragOnAnUnselectedItemSelectsAndMovesIt)
{
    ThreeItems f;
    QTest::mouseClick(&f.canvas, Qt::LeftButton, Qt::NoModifier, f.at(120, 35));
    ASSERT_EQ(f.selected(), f.ids({1}));
    const std::size_t steps = f.undoSteps();

    f.drag({f.at(40, 35), f.at(40, 35) + QPoint(43, -22)}); // about 20 mm right, 10 mm back
    EXPECT_EQ(f.selected(), f.ids({0}));
    EXPECT_EQ(f.itemAt(0).x, 40);
    EXPECT_EQ(f.itemAt(0).y, 30);
    EXPECT_EQ(f.itemAt(1).x, 100) << "the item selected before stays";
    EXPECT_EQ(f.undoSteps(), steps + 1) << "one undo step for the whole drag";
}

TEST(CanvasPointer, ADragOnTheEmptyBedDrawsAMarqueeThatSelects)
{
    ThreeItems f;
    const QPoint start = f.at(10, 60);
    const QPoint end = f.at(110, 10);
    QTest::mousePress(&f.canvas, Qt::LeftButton, Qt::NoModifier, start);
    QTest::mouseMove(&f.canvas, (start + end) / 2);
    QTest::mouseMove(&f.canvas, end);
    ASSERT_TRUE(f.canvas.marquee().has_value());
    EXPECT_EQ(*f.canvas.marquee(), QRectF(QPointF(start), QPointF(end)));
    QTest::mouseRelease(&f.canvas, Qt::LeftButton, Qt::NoModifier, end);

    EXPECT_EQ(f.selected(), f.ids({0, 1}));
    EXPECT_FALSE(f.canvas.marquee().has_value());
}

TEST(CanvasPointer, AHandleDragResizes)
{
    ThreeItems f;
    QTest::mouseClick(&f.canvas, Qt::LeftButton, Qt::NoModifier, f.at(40, 35));
    const QPoint corner = f.handle(BoxHandle::topRight);
    f.drag({corner, f.at(80, 65)});
    EXPECT_EQ(f.itemAt(0).x, 20) << "the opposite corner stays";
    EXPECT_EQ(f.itemAt(0).y, 20);
    EXPECT_EQ(f.itemAt(0).width, 60);
    EXPECT_EQ(f.itemAt(0).height, 45) << "proportions kept";
}

TEST(CanvasPointer, AShiftKnobDragTurnsInFifteenDegreeSteps)
{
    ThreeItems f;
    QTest::mouseClick(&f.canvas, Qt::LeftButton, Qt::NoModifier, f.at(40, 35));
    const QPoint knob = f.handle(BoxHandle::topRight, true);
    const QPointF centre = f.canvas.mapping().viewPoint({40, 35});
    // A quarter circle anticlockwise on the bed (clockwise on the screen is the other way).
    const QPointF arm = QPointF(knob) - centre;
    const auto turnedBy = [&](double degrees) {
        const double radians = -degrees * M_PI / 180;
        return (centre + QPointF(arm.x() * std::cos(radians) - arm.y() * std::sin(radians),
                                 arm.x() * std::sin(radians) + arm.y() * std::cos(radians)))
            .toPoint();
    };

    QTest::mousePress(&f.canvas, Qt::LeftButton, Qt::ShiftModifier, knob);
    for (const double degrees : {10.0, 20.0, 37.0})
        f.move(turnedBy(degrees), Qt::ShiftModifier);
    ASSERT_TRUE(f.canvas.rotateLabel().has_value());
    EXPECT_EQ(f.canvas.rotateLabel()->degrees, 30);
    QTest::mouseRelease(&f.canvas, Qt::LeftButton, Qt::ShiftModifier, turnedBy(37));

    EXPECT_NEAR(f.itemAt(0).rotation, 30, 1e-9);
    EXPECT_FALSE(f.canvas.rotateLabel().has_value());
}

TEST(CanvasPointer, HandlesAndKnobsExplainThemselves)
{
    ThreeItems f;
    QTest::mouseClick(&f.canvas, Qt::LeftButton, Qt::NoModifier, f.at(40, 35));
    struct Case {
        QPoint at;
        QString help;
    };
    for (const Case& c : std::vector<Case>{{f.handle(BoxHandle::topRight), QStringLiteral("Drag to resize")},
                                           {f.handle(BoxHandle::right), QStringLiteral("Drag to stretch this side")},
                                           {f.handle(BoxHandle::topRight, true),
                                            QStringLiteral("Drag to rotate. Hold Shift for 15° steps.")}}) {
        QHelpEvent help(QEvent::ToolTip, c.at, f.canvas.mapToGlobal(c.at));
        QCoreApplication::sendEvent(&f.canvas, &help);
        EXPECT_EQ(QToolTip::text(), c.help);
    }
}

TEST(CanvasPointer, ClicksInsideTheFrameOfSeveralPickByExactBounds)
{
    ThreeItems f;
    Selection(f.app).selectItems(f.ids({0, 1}));
    // Between the two items, inside their common frame: no item there.
    QTest::mouseClick(&f.canvas, Qt::LeftButton, Qt::NoModifier, f.at(61.5, 35));
    EXPECT_EQ(f.selected(), f.ids({})) << "the slack of a click does not apply";

    Selection(f.app).selectItems(f.ids({0, 1}));
    f.drag({f.at(80, 35), f.at(80, 35) + QPoint(0, -22)});
    EXPECT_EQ(f.itemAt(0).y, 30);
    EXPECT_EQ(f.itemAt(1).y, 30) << "a drag inside the frame moves everything selected";
}

TEST(CanvasPointer, ACtrlWheelZoomsAndAPlainOneOnlyPansWhenZoomedIn)
{
    CanvasFixture f;
    const QPointF middle(500, 350);
    const auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(middle, f.canvas.mapToGlobal(middle), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f.canvas, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(wheel({0, 120}, Qt::NoModifier)) << "at 100 % the wheel goes on";
    EXPECT_TRUE(wheel({0, 120}, Qt::ControlModifier));
    EXPECT_NEAR(f.canvas.zoomPan().zoom(), 1.06, 1e-12);
    EXPECT_EQ(f.canvas.zoomBar().percentButton().text(), QStringLiteral("106%"));
    EXPECT_TRUE(wheel({0, -120}, Qt::NoModifier));
    EXPECT_EQ(f.canvas.zoomPan().pan(), QPointF(0, -12));
}

TEST(CanvasPointer, TheMiddleButtonPansAtAnyZoom)
{
    CanvasFixture f;
    QTest::mousePress(&f.canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(500, 350));
    QTest::mouseMove(&f.canvas, QPoint(540, 330));
    QTest::mouseRelease(&f.canvas, Qt::MiddleButton, Qt::NoModifier, QPoint(540, 330));
    EXPECT_EQ(f.canvas.zoomPan().pan(), QPointF(40, -20));
}

TEST(CanvasPointer, TheZoomBarZoomsInStepsAndBackToTheWholeBed)
{
    CanvasFixture f;
    ZoomBar& bar = f.canvas.zoomBar();
    for (int press = 0; press < 3; ++press)
        bar.zoomInButton().click();
    EXPECT_EQ(bar.percentButton().text(), QStringLiteral("337%"));
    bar.zoomOutButton().click();
    EXPECT_EQ(bar.percentButton().text(), QStringLiteral("225%"));
    f.canvas.setPan({100, 50});
    bar.percentButton().click();
    EXPECT_EQ(bar.percentButton().text(), QStringLiteral("100%"));
    EXPECT_EQ(f.canvas.zoomPan().pan(), QPointF());
    EXPECT_EQ(bar.percentButton().toolTip(), QStringLiteral("Fit the whole bed"));
}

TEST(CanvasPointer, ScrollBarThumbsPanWhenDragged)
{
    CanvasFixture f;
    f.canvas.setZoom(2);
    const ZoomPan::Thumbs thumbs = f.canvas.zoomPan().thumbs();
    const QPoint grip = thumbs.horizontal.center().toPoint();
    f.drag({grip, grip + QPoint(121, 0)});
    EXPECT_NEAR(f.canvas.zoomPan().pan().x(), -1000 * 2 * 121 / thumbs.trackX, 1e-9);
}

TEST(CanvasPointer, TheSnapToggleAndItsStepMenuKeepTheSettings)
{
    CanvasFixture f;
    ZoomBar& bar = f.canvas.zoomBar();
    EXPECT_TRUE(bar.snapToggle().isChecked());
    EXPECT_EQ(bar.snapToggle().text(), QStringLiteral("1 mm"));
    bar.snapToggle().click();
    EXPECT_FALSE(f.defaults.boolValue(QStringLiteral("snapToGrid")));

    QMenu* menu = bar.stepMenu();
    QAction* eighth = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("⅛ in"))
            eighth = action;
    }
    ASSERT_NE(eighth, nullptr);
    eighth->trigger();
    EXPECT_EQ(f.defaults.doubleValue(QStringLiteral("snapStep")), 3.175);
    EXPECT_EQ(bar.snapToggle().text(), QStringLiteral("⅛ in"));
    EXPECT_TRUE(bar.snapToggle().toolTip().startsWith(QStringLiteral("Snap to ⅛ in while dragging")));

    f.defaults.setDouble(QStringLiteral("snapStep"), 2);
    int checked = 0;
    for (QAction* action : bar.stepMenu()->actions())
        checked += action->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 0) << "a step the menu does not offer marks no row";
}

} // namespace
} // namespace kc
