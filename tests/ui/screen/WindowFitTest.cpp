// The window on a 1440 × 900 screen (this executable's offscreen screen): its first size, frame
// included, fits the screen, and the side panel's last object row can be scrolled into view.
#include "tests/ui/shell/ShellFixture.h"

#include "LaserCore/document/Shapes.h"
#include "app/ui/panels/ObjectList.h"
#include "app/ui/panels/PanelViews.h"
#include "app/ui/panels/SidebarView.h"

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace kc::test {
namespace {

class WindowFitTest : public ShellFixture {};

// The names count from 1, so the row at index 79 is "Piece 80". Each piece is 5 wide and starts 1
// further along than the one before; they overlap, which doesn't matter to a list of rows.
Document designOf(int count)
{
    Document design;
    design.layers = Document::defaultLayers();
    for (int i = 0; i < count; ++i) {
        JobItem item;
        item.id = QUuid::createUuid();
        item.name = QStringLiteral("Piece %1").arg(i + 1);
        item.layerID = design.layers.front().id;
        item.content = ShapeContent{Shapes::rectangle(1, 1)};
        item.x = i;
        item.width = 5;
        item.height = 5;
        design.items.push_back(item);
    }
    return design;
}

// Takes a rectangle in the widget's own coordinates to the screen's, so that parts of different
// widgets can be compared with each other and with the screen.
QRect globalRect(const QWidget& widget, const QRect& rect)
{
    return QRect(widget.mapToGlobal(rect.topLeft()), rect.size());
}

TEST_F(WindowFitTest, TheWholeWindowIsOnTheScreenAndTheLastObjectRowCanBeReached)
{
    PanelViews::registerWith(makeApp());
    MainWindow& window = openWindow();
    const QRect available = window.screen()->availableGeometry();
    // Everything below is measured against this size; on another screen the results would mean
    // nothing, so the test stops here.
    ASSERT_EQ(available.size(), QSize(1440, 900)) << "the test screen";

    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << window.frameGeometry().width() << " × " << window.frameGeometry().height() << " at "
        << window.frameGeometry().x() << ", " << window.frameGeometry().y();
    // The window mustn't fit the screen by squeezing its content below the minimum.
    EXPECT_GE(window.content().width(), MainWindow::minimumContentSize.width());
    EXPECT_GE(window.content().height(), MainWindow::minimumContentSize.height());
    // The content fits without scrolling, so its bottom edge (the machine panel's buttons) shows.
    auto* scroller = window.findChild<QScrollArea*>(QStringLiteral("contentScroller"));
    ASSERT_NE(scroller, nullptr);
    // A scroll bar whose maximum is 0 has nowhere to go, so the whole height of the content is on
    // show.
    EXPECT_EQ(scroller->verticalScrollBar()->maximum(), 0);
    QWidget& machinePanel = window.slotPane(MainWindow::Slot::machinePanel);
    EXPECT_TRUE(available.contains(globalRect(machinePanel, machinePanel.rect())));

    app->model().setDocument(designOf(80));
    settle();
    auto* sidebar = window.findChild<SidebarView*>();
    ASSERT_NE(sidebar, nullptr);
    ObjectList* list = sidebar->objectList();
    // 80 objects must give exactly 80 rows, with the last at index 79; an extra or missing row
    // would make the check below look at the wrong one.
    const int last = int(list->rows().size()) - 1;
    ASSERT_EQ(last, 79);
    // rowRect() is in the list's coordinates but ensureVisible() wants those of the scrolled
    // widget, hence the mapping.
    const QPoint centre = list->mapTo(sidebar->widget(), list->rowRect(last).center());
    // The point is the row's centre, and half a row reaches above and below it. A margin of one
    // row height therefore brings in the whole row, not just its middle.
    sidebar->ensureVisible(centre.x(), centre.y(), 0, list->rowHeight());
    settle();

    // Worked out only after the scrolling has settled, because scrolling moves the list and with
    // it the row's place on the screen.
    const QRect row = globalRect(*list, list->rowRect(last));
    const QRect shown = globalRect(*sidebar->viewport(), sidebar->viewport()->rect());
    EXPECT_TRUE(shown.contains(row)) << "row at " << row.y() << "…" << row.bottom() << ", shown " << shown.y()
                                     << "…" << shown.bottom();
    // A row inside the viewport is of use only if the viewport itself lies on the screen.
    EXPECT_TRUE(available.contains(shown));
}

} // namespace
} // namespace kc::test
