// The editing rows of the File and Edit menus in the application: enabled as the model allows,
// acting on the design, with the selection keys and the clearing confirmation in the window.
#include "tests/ui/shell/ShellFixture.h"

#include "app/model/editing/Selection.h"
#include "app/ui/editing/EditingCommands.h"
#include "app/ui/shell/MenuTable.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace kc::test {
namespace {

class EditingMenusTest : public ShellFixture {
protected:
    MainWindow& start()
    {
        makeApp();
        EditingCommands::registerWith(*app);
        return openWindow();
    }

    QAction* item(const char* id) { return app->menus().action(QString::fromLatin1(id)); }

    // Which of the rows are enabled, in this order.
    std::vector<bool> enabled()
    {
        std::vector<bool> states;
        for (const char* id : rows)
            states.push_back(item(id)->isEnabled());
        return states;
    }

    // Each command a step of its own, as a person at the keyboard makes them.
    void run(const char* id)
    {
        clock.advanceSeconds(1);
        item(id)->trigger();
        settle();
    }

    void press(MainWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        clock.advanceSeconds(1);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, key, modifiers);
        settle();
    }

    static QList<QMessageBox*> openBoxes(QWidget& window)
    {
        QList<QMessageBox*> boxes;
        for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
            if (box->isVisible())
                boxes.append(box);
        }
        return boxes;
    }

    static constexpr const char* rows[] = {MenuItems::newDesign, MenuItems::addText, MenuItems::undo,
                                           MenuItems::redo, MenuItems::selectAllObjects, MenuItems::duplicate,
                                           MenuItems::group, MenuItems::ungroup};
};

TEST_F(EditingMenusTest, RowsFollowTheDesignAndActOnIt)
{
    MainWindow& window = start();
    AppModel& model = app->model();
    for (const char* id : rows)
        ASSERT_NE(item(id), nullptr) << id;
    ASSERT_NE(item(MenuItems::deleteSelection), nullptr);
    // New Design, Add Text, Undo, Redo, Select All Objects, Duplicate, Group, Ungroup.
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false, false, false, false, false, false}));

    run(MenuItems::addText);
    ASSERT_EQ(model.document().items.size(), 1u);
    EXPECT_EQ(model.document().items[0].name, "Text");
    EXPECT_EQ(model.selection(), model.document().items[0].id);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false, true, true, false, false}));

    run(MenuItems::duplicate);
    ASSERT_EQ(model.document().items.size(), 2u);
    EXPECT_EQ(model.document().items[1].name, "Text copy");

    run(MenuItems::selectAllObjects);
    EXPECT_EQ(Selection::selectedIDs(model).size(), 2);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false, true, true, true, false}));

    // The keys reach the commands through the window's filter.
    press(window, Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(model.document().items[0].groupID);
    EXPECT_EQ(model.document().items[1].groupID, model.document().items[0].groupID);
    EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true, false, true, true, false, true}));
    press(window, Qt::Key_G, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(model.document().items[0].groupID);

    run(MenuItems::group);
    EXPECT_TRUE(model.document().items[0].groupID);
    run(MenuItems::ungroup);
    EXPECT_FALSE(model.document().items[0].groupID);

    model.setSelection(model.document().items[1].id);
    run(MenuItems::deleteSelection);
    EXPECT_EQ(model.document().items.size(), 1u);

    run(MenuItems::undo);
    EXPECT_EQ(model.document().items.size(), 2u);
    EXPECT_TRUE(item(MenuItems::redo)->isEnabled());
    run(MenuItems::redo);
    EXPECT_EQ(model.document().items.size(), 1u);
}

TEST_F(EditingMenusTest, NewDesignAsksBeforeClearingItems)
{
    MainWindow& window = start();
    AppModel& model = app->model();
    run(MenuItems::addText);
    const Document withText = model.document();

    struct Case {
        const char* button;
        bool cleared;
    };
    for (const Case& c : {Case{"Cancel", false}, Case{"Clear Everything", true}}) {
        run(MenuItems::newDesign);
        QList<QMessageBox*> boxes = openBoxes(window);
        ASSERT_EQ(boxes.size(), 1) << c.button;
        QMessageBox& box = *boxes.first();
        EXPECT_EQ(box.text(), "Clear everything?");
        EXPECT_EQ(box.informativeText(),
                  "This removes your whole design from the canvas. Undo (Ctrl+Z) can bring it back.");
        QAbstractButton* button = nullptr;
        for (QAbstractButton* shown : box.buttons()) {
            if (shown->text() == QString::fromUtf8(c.button))
                button = shown;
        }
        ASSERT_NE(button, nullptr) << c.button;
        QTest::mouseClick(button, Qt::LeftButton);
        settle();

        EXPECT_FALSE(model.askClear()) << c.button;
        EXPECT_TRUE(openBoxes(window).isEmpty()) << c.button;
        EXPECT_EQ(model.document().items.empty(), c.cleared) << c.button;
    }
    EXPECT_EQ(model.console().back().text, "Cleared. Undo (Ctrl+Z) brings it back.");

    // On an empty bed New Design clears at once.
    run(MenuItems::newDesign);
    EXPECT_TRUE(openBoxes(window).isEmpty());
    run(MenuItems::undo);
    EXPECT_EQ(model.document(), withText);
}

} // namespace
} // namespace kc::test
