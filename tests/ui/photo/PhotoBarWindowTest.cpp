// The photo bar in the application's window: at the window's first size and at its smallest, docked
// and floating, every picture tool is on the bar or in its More menu.
#include "tests/ui/shell/ShellFixture.h"

#include "app/model/editing/Selection.h"
#include "app/ui/canvas/CanvasViews.h"
#include "app/ui/editing/DesignBar.h"
#include "app/ui/editing/DesignBarParts.h"
#include "app/ui/editing/DesignViews.h"
#include "app/ui/panels/PanelViews.h"
#include "app/ui/photo/PhotoViews.h"
#include "app/ui/shell/MainWindowViews.h"
#include "tests/model/photo/PhotoFixture.h"
#include "tests/ui/photo/BarTitles.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSplitter>

namespace kc::test {
namespace {

// One test walks every case in a loop, building a fresh application for each, so a failing ASSERT
// in one case also ends the cases after it.
class PhotoBarWindowTest : public ShellFixture {};

// The bar's control with that title when it is on show inside the bar.
bool onTheBar(DesignBar& bar, const QString& title)
{
    // Only the current row is searched, at any depth, so a control of the same title in another
    // row of the bar doesn't count.
    for (QWidget* control : bar.currentRow().findChildren<QWidget*>()) {
        // isVisible() stays true for a control that its parent clips, which is why the place is
        // checked as well.
        if (titleOf(control) != title || !control->isVisible())
            continue;
        // The control's rectangle is moved into the bar's coordinates and must lie wholly inside;
        // one cut off at the edge counts as not on the bar. The first visible match decides,
        // without a look at later ones.
        const QRect place(control->mapTo(&bar, QPoint(0, 0)), control->size());
        return bar.rect().contains(place);
    }
    return false;
}

// A menu entry counts only when the More button itself shows wholly inside the bar, since
// otherwise nobody could open the menu. The text must match exactly, and a disabled entry counts
// too.
bool inTheMoreMenu(DesignBar& bar, const QString& title)
{
    BarRow& row = bar.currentRow();
    QAbstractButton* more = row.moreButton();
    if (!more->isVisible() || !bar.rect().contains(QRect(more->mapTo(&bar, QPoint(0, 0)), more->size())))
        return false;
    for (QAction* action : row.moreMenu()->actions()) {
        if (action->text() == title)
            return true;
    }
    return false;
}

TEST_F(PhotoBarWindowTest, EveryPictureToolIsWithinReachAtTheFirstAndTheSmallestSize)
{
    // These are compared letter for letter with what titleOf() returns and with the menu's texts,
    // so a renamed tool must be renamed here as well.
    const QStringList everyTool = {
        "Crop",       "Mask: select with a shape", "Remove background", "Laser-ready", "Invert",
        "Adjust",     "Style: Stucki",             "Preview",           "Trace",       "Flip across",
        "Flip up",    "Turn 90°",                  "Same layer",
    };
    struct Case {
        const char* what;
        QSize size;
        bool designMode;
        bool panesWide; // the side panels dragged as wide as they go: the canvas at its narrowest
    };
    const Case cases[] = {
        {"first size, docked", MainWindow::defaultSize, true, false},
        {"first size, floating", MainWindow::defaultSize, false, false},
        {"smallest, docked", QSize(800, 500), true, true},
        {"smallest, floating", QSize(800, 500), false, true},
    };
    for (const Case& c : cases) {
        // The previous case's application goes first, so that no window, selection or splitter
        // position carries over into the next case.
        app.reset();
        settle();
        KestrelcutApp& made = makeApp();
        MainWindowViews::registerWith(made);
        CanvasViews::registerWith(made);
        DesignViews::registerWith(made);
        PanelViews::registerWith(made);
        PhotoViews::registerWith(made);
        MainWindow& window = openWindow();
        window.resize(c.size);
        if (c.panesWide) {
            // QSplitter shares out its real width in the ratio of these numbers, within the panes'
            // own limits: 900 to 2000 asks for about 31% for the first pane, 100 to 900 for 10%.
            window.findChild<QSplitter*>("outerSplit")->setSizes({900, 2000});
            window.findChild<QSplitter*>("innerSplit")->setSizes({100, 900});
        }

        AppModel& model = made.model();
        Document design;
        design.layers = Document::defaultLayers();
        design.items.push_back(photoItem(photoPNG(40, 30), 10, 10, 80, 60));
        model.setDocument(design);
        // The bar follows the selection: with this picture selected it must show its picture row,
        // which is asserted below before any tool is looked for.
        Selection(model).selectItems({design.items.front().id}, design.items.front().id);
        model.setDesignMode(c.designMode);
        settle();
        // A null receiver means every object's waiting layout requests are delivered now, so the
        // positions measured below are final and not those from before the resize.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        settle();

        DesignBar* bar = nullptr;
        // Design mode expects the docked bar and the other mode the floating one, so the bar
        // wanted is the visible one whose floating() differs from designMode.
        for (DesignBar* candidate : window.findChildren<DesignBar*>()) {
            if (candidate->isVisible() && candidate->floating() != c.designMode)
                bar = candidate;
        }
        ASSERT_NE(bar, nullptr) << c.what;
        ASSERT_EQ(&bar->currentRow(), &bar->itemRow(DesignBar::ItemKind::picture)) << c.what;
        // A window narrower than the content scrolls it: the bar must lie within the content.
        EXPECT_LE(bar->mapTo(&window.content(), QPoint(bar->width(), 0)).x(), window.content().width()) << c.what;
        // Only here must tools have moved into the menu. If all of them still fitted, the case
        // would pass without the menu ever being looked into.
        if (c.panesWide && !c.designMode) {
            EXPECT_TRUE(bar->currentRow().moreButton()->isVisible()) << c.what << ": the narrowest bar needs More";
        }
        for (const QString& tool : everyTool) {
            EXPECT_TRUE(onTheBar(*bar, tool) || inTheMoreMenu(*bar, tool))
                << c.what << " (" << window.width() << " wide): " << tool.toStdString() << " is out of reach";
        }
    }
}

} // namespace
} // namespace kc::test
