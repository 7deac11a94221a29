// The selection keys in a window: the filter acts once on the keys it owns and swallows them, so
// a menu item on the same key never runs as well; other keys, text fields and other windows get
// their keys as usual.
#include "app/model/editing/Selection.h"
#include "app/ui/editing/SelectionShortcutFilter.h"
#include "tests/model/editing/EditingFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace kc {
namespace {

// A main window whose Edit menu carries Group on Ctrl+G itself, with a button and a text field.
struct KeyWindow {
    QMainWindow window;
    QAction* group = nullptr;
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
    int groupTriggers = 0;

    KeyWindow()
    {
        group = window.menuBar()->addMenu(QStringLiteral("Edit"))->addAction(QStringLiteral("Group"));
        group->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
        // The lambda keeps a pointer to this object, so a KeyWindow must stay where it was built
        // and not be copied.
        QObject::connect(group, &QAction::triggered, [this] { ++groupTriggers; });
        auto* content = new QWidget(&window);
        auto* column = new QVBoxLayout(content);
        button = new QPushButton(QStringLiteral("Button"), content);
        field = new QLineEdit(QStringLiteral("some text"), content);
        column->addWidget(button);
        column->addWidget(field);
        window.setCentralWidget(content);
        window.show();
        window.activateWindow();
        // EXPECT, since ASSERT returns from the function and cannot be used in a constructor. The
        // wait matters because Qt matches a menu shortcut only while its window is active.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// Adds the window and its filter to the model fixture. As a member, the window is destroyed before
// the base class part that it works on.
struct ShortcutFixture : test::EditingFixture {
    KeyWindow keys;

    ShortcutFixture()
    {
        design({item(0, 0, 10, 10), item(20, 0, 10, 10), item(40, 0, 10, 10)});
        SelectionShortcutFilter::install(app, keys.window);
    }

    void focus(QWidget* widget)
    {
        widget->setFocus();
        // Lets pending focus events run before the check, so that the key that follows goes to
        // this widget.
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), widget);
    }
};

TEST(SelectionShortcutFilter, CtrlGGroupsOnceAndTheMenuNeverRunsToo)
{
    ShortcutFixture f;
    Selection(f.app).selectItems(f.ids({0, 1}));
    f.focus(f.keys.button);
    // Counted after the selection is made, so that only what the key does can add to it.
    const std::size_t steps = f.undoSteps();

    QTest::keyClick(f.keys.button, Qt::Key_G, Qt::ControlModifier);

    // The first half rules out two items without a group, whose empty ids would compare equal.
    EXPECT_TRUE(f.itemAt(0).groupID && f.itemAt(0).groupID == f.itemAt(1).groupID);
    EXPECT_EQ(f.undoSteps(), steps + 1) << "grouped once";
    EXPECT_EQ(f.keys.groupTriggers, 0);
}

TEST(SelectionShortcutFilter, AKeyWhoseCommandDoesNotApplyReachesTheMenu)
{
    ShortcutFixture f;
    // One item alone cannot be grouped, so the filter lets Ctrl+G pass and the menu's own action
    // runs, once.
    Selection(f.app).selectItems(f.ids({0}));
    f.focus(f.keys.button);
    const Document before = f.app.document();

    QTest::keyClick(f.keys.button, Qt::Key_G, Qt::ControlModifier);

    EXPECT_EQ(f.keys.groupTriggers, 1);
    EXPECT_EQ(f.app.document(), before);
}

TEST(SelectionShortcutFilter, CtrlASelectsTheTextInAFieldAndTheDesignElsewhere)
{
    ShortcutFixture f;
    Selection(f.app).selectItems(f.ids({0}));

    f.focus(f.keys.field);
    // Starts with no text selected, so the selection checked below can only come from the key.
    f.keys.field->deselect();
    QTest::keyClick(f.keys.field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(f.keys.field->selectedText(), "some text");
    EXPECT_EQ(Selection::selectedIDs(f.app), f.ids({0}));

    f.focus(f.keys.button);
    QTest::keyClick(f.keys.button, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selection::selectedIDs(f.app), f.ids({0, 1, 2}));
    EXPECT_EQ(f.app.selection(), f.idAt(0)) << "the primary stays";
}

TEST(SelectionShortcutFilter, KeysOfADialogOverTheWindowAreLeftAlone)
{
    ShortcutFixture f;
    Selection(f.app).selectItems(f.ids({0}));
    // Declared after the fixture, so it is destroyed before the window that is its parent.
    QDialog dialog(&f.keys.window);
    dialog.setWindowModality(Qt::WindowModal);
    auto* inside = new QPushButton(QStringLiteral("OK"), &dialog);
    dialog.open();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    f.focus(inside);

    QTest::keyClick(inside, Qt::Key_A, Qt::ControlModifier);

    EXPECT_EQ(Selection::selectedIDs(f.app), f.ids({0}));
}

TEST(SelectionShortcutFilter, InstallingTwiceGivesOneFilter)
{
    ShortcutFixture f;
    SelectionShortcutFilter* first = SelectionShortcutFilter::installed();
    // Comparing addresses shows that the second call hands back the filter already there.
    EXPECT_EQ(&SelectionShortcutFilter::install(f.app, f.keys.window), first);

    Selection(f.app).selectItems(f.ids({0, 1}));
    f.focus(f.keys.button);
    const std::size_t steps = f.undoSteps();
    QTest::keyClick(f.keys.button, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(f.undoSteps(), steps + 1) << "one filter, one command";
    EXPECT_EQ(f.keys.groupTriggers, 0);
}

} // namespace
} // namespace kc
