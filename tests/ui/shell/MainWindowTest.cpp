// The window: its panes and their widths, the Delete key, files dropped on the canvas, closing
// and reopening on the same model.
#include "tests/ui/shell/ShellFixture.h"

#include "app/ui/shell/MenuTable.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace kc::test {
namespace {

using Slot = MainWindow::Slot;

class MainWindowTest : public ShellFixture {};

TEST_F(MainWindowTest, PanesKeepTheirWidthsFromTheDefaultSizeDownToTheSmallest)
{
    // The test screen (800 wide) is narrower than the content: the window fits it, frame and
    // all, and scrolls the content sideways, which keeps its smallest size.
    MainWindow& window = openWindow();
    const QRect available = window.screen()->availableGeometry();
    // The checks on fitting and scrolling mean something only if the content's smallest width,
    // 1100, is more than the screen offers. On a wider screen the test stops here.
    ASSERT_LT(available.width(), 1100);
    EXPECT_TRUE(available.contains(window.frameGeometry()));
    auto* scroller = window.findChild<QScrollArea*>("contentScroller");
    ASSERT_NE(scroller, nullptr);
    // A maximum above 0 means that part of the content lies outside the view and can be scrolled
    // to.
    EXPECT_GT(scroller->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(window.slotPane(Slot::sidebar).width(), 300);
    EXPECT_EQ(window.slotPane(Slot::inspector).width(), 280);

    auto* canvasArea = window.findChild<QWidget*>("canvasArea");
    ASSERT_NE(canvasArea, nullptr);
    auto* outer = window.findChild<QSplitter*>("outerSplit");
    auto* inner = window.findChild<QSplitter*>("innerSplit");
    ASSERT_TRUE(outer && inner);

    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // The cases run on one window, each starting from the sizes the last one left. The sizes asked
    // for are out of range on purpose: 900 and 10 for a sidebar kept within 280 to 360, 900 for an
    // inspector kept within 260 to 340, and 100 for a canvas that keeps at least 500.
    const Case cases[] = {
        {"window made as small as it goes", [&] { window.resize(800, 500); }},
        {"sidebar dragged wide", [&] { outer->setSizes({900, 540}); }},
        {"inspector dragged wide", [&] { inner->setSizes({100, 900}); }},
        {"sidebar dragged narrow", [&] { outer->setSizes({10, 1430}); }},
    };
    for (const Case& c : cases) {
        c.act();
        // Lets the layout finish before the widths are read.
        settle();
        EXPECT_GE(window.content().width(), 1100) << c.what;
        EXPECT_GE(window.content().height(), 720) << c.what;
        const int sidebar = window.slotPane(Slot::sidebar).width();
        const int inspector = window.slotPane(Slot::inspector).width();
        EXPECT_TRUE(sidebar >= 280 && sidebar <= 360) << c.what << ": sidebar " << sidebar;
        EXPECT_TRUE(inspector >= 260 && inspector <= 340) << c.what << ": inspector " << inspector;
        EXPECT_GE(canvasArea->width(), 500) << c.what;
    }
}

TEST_F(MainWindowTest, DeleteReachesTheCommandOnlyOutsideTextFields)
{
    makeApp();
    int deletes = 0;
    // The command here only counts, so the document plays no part and a press that reaches it
    // shows as exactly one.
    app->menus().addCommand(QString::fromLatin1(MenuItems::deleteSelection), [&] { ++deletes; });
    QLineEdit* field = nullptr;
    QPushButton* button = nullptr;
    // The sidebar is built when the window needs it, so field and button stay null until
    // openWindow() has run. The window is the pane's parent and owns it, and the pane owns the two
    // widgets.
    app->setView(Slot::sidebar, [&](MainWindow& window) {
        auto* pane = new QWidget(&window);
        field = new QLineEdit(QStringLiteral("name"), pane);
        button = new QPushButton(QStringLiteral("Button"), pane);
        button->move(0, 40);
        return pane;
    });
    MainWindow& window = openWindow();
    QAction* menuItem = itemTitled(*menuTitled(window, "Edit"), "Delete");
    ASSERT_NE(menuItem, nullptr);

    struct Case {
        const char* what;
        bool inTextField;
        std::function<void()> press;
        int deletes;
        const char* fieldText;
    };
    // In the text field the cursor stands at 3 of "name", so Delete takes the e and leaves "nam".
    // For Backspace it stands at 2, which takes the a and leaves "nme". The menu's Delete has to
    // edit the field just as the key does, and the command must not run in these cases.
    const Case cases[] = {
        {"Delete outside a text field", false, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete); }, 1,
            "name"},
        {"Backspace outside a text field", false,
            [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace); }, 1, "name"},
        {"Edit ▸ Delete outside a text field", false, [&] { menuItem->trigger(); }, 1, "name"},
        {"Delete in a text field", true, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete); }, 0,
            "nam"},
        {"Backspace in a text field", true, [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace); }, 0,
            "nme"},
        {"Edit ▸ Delete in a text field", true, [&] { menuItem->trigger(); }, 0, "nam"},
    };
    for (const Case& c : cases) {
        deletes = 0;
        field->setText(QStringLiteral("name"));
        // Compared as std::string, so that the text decides and not the address of the literal.
        field->setCursorPosition(c.what == std::string("Backspace in a text field") ? 2 : 3);
        (c.inTextField ? static_cast<QWidget*>(field) : button)->setFocus();
        // The focus has to have moved before the press, because the key cases ask for the focused
        // widget when they run.
        settle();
        c.press();
        EXPECT_EQ(deletes, c.deletes) << c.what;
        EXPECT_EQ(field->text(), QString::fromUtf8(c.fieldText)) << c.what;
    }
}

// The caller owns the result: drag and drop events only point to their data, so it has to outlive
// them.
QMimeData* filesDropped(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

TEST_F(MainWindowTest, DroppedFilesGoToTheOpenerOneByOneInOrderAndOnlyWhenOneExists)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath("photo.png");
    const QString drawing = folder.filePath("drawing.svg");
    const QString pipe = folder.filePath("pipe.svg");
    for (const QString& path : {picture, drawing}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // The pipe is named like a drawing, so its name can't give it away; what kind of file it is
    // has to decide.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The pipe and the folder stand between the two good files, so passing over one must not end
    // the drop or change the order.
    const QList<QUrl> dropped {QUrl::fromLocalFile(picture), QUrl::fromLocalFile(pipe),
        QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile(drawing)};

    MainWindow& window = openWindow();
    auto* canvasArea = window.findChild<QWidget*>("canvasArea");
    ASSERT_NE(canvasArea, nullptr);
    const QPoint middle = canvasArea->rect().center();
    std::unique_ptr<QMimeData> data(filesDropped(dropped));

    // Nothing opens files yet: the drop is refused as it enters.
    QDragEnterEvent refused(middle, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    // Cleared by hand, so that the answer read afterwards comes from the canvas and not from how
    // the event started out. The two events below do the same.
    refused.setAccepted(false);
    QApplication::sendEvent(canvasArea, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QList<QUrl> opened;
    app->setFileOpener([&](const QUrl& file) { opened.append(file); });
    // The data and the place are those of the refused event; the opener set just above is the one
    // difference.
    QDragEnterEvent enter(middle, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    enter.setAccepted(false);
    QApplication::sendEvent(canvasArea, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(middle), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    drop.setAccepted(false);
    QApplication::sendEvent(canvasArea, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The named pipe and the folder are passed over: reading them could block or never end.
    EXPECT_EQ(opened, (QList<QUrl>{QUrl::fromLocalFile(picture), QUrl::fromLocalFile(drawing)}));
}

TEST_F(MainWindowTest, ClosingKeepsTheModelAndTheWindowComesBackOnIt)
{
    MainWindow& first = openWindow();
    AppModel& model = app->model();
    model.log(QStringLiteral("kept"));
    first.close();
    settle();
    // Both ways to the window have to forget it once it is closed, while the application and its
    // model live on.
    EXPECT_EQ(app->window(), nullptr);
    EXPECT_EQ(MainWindow::current(), nullptr);

    // Window ▸ Kestrelcut, as the single instance's reopen does.
    app->menus().action(QString::fromLatin1(MenuItems::showWindow))->trigger();
    settle();
    MainWindow* second = app->window();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isVisible());
    // Addresses are compared: the new window has to work on the same model object, not on a copy
    // with equal contents.
    EXPECT_EQ(&second->model(), &model);
    EXPECT_EQ(&app->model(), &model);
    ASSERT_FALSE(model.console().empty());
    // The line logged before closing is still the last one, so closing and reopening neither
    // emptied the console nor wrote to it.
    EXPECT_EQ(model.console().back().text, "kept");
    EXPECT_TRUE(second->screen()->availableGeometry().contains(second->frameGeometry()));

    // With a window open it only comes forward: no second window.
    app->bringWindowForward();
    EXPECT_EQ(app->window(), second);
}

} // namespace
} // namespace kc::test
