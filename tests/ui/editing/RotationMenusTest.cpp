// Edit ▸ Rotate Design 90° Right and Left in the application: enabled while the design has an
// item, on their keys, each undone by Undo.
#include "tests/ui/shell/ShellFixture.h"

#include "app/ui/editing/EditingCommands.h"
#include "app/ui/editing/RotationCommands.h"
#include "app/ui/shell/MenuTable.h"

#include <QTest>

namespace kc::test {
namespace {

class RotationMenusTest : public ShellFixture {
protected:
    MainWindow& start()
    {
        makeApp();
        EditingCommands::registerWith(*app);
        RotationCommands::registerWith(*app);
        return openWindow();
    }

    QAction* item(const char* id) { return app->menus().action(QString::fromLatin1(id)); }

    // Each key a step of its own, as a person at the keyboard makes them.
    void press(MainWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        clock.advanceSeconds(1);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, key, modifiers);
        settle();
    }
};

TEST_F(RotationMenusTest, KeysTurnTheDesignAndUndoTurnsItBack)
{
    MainWindow& window = start();
    AppModel& model = app->model();
    QAction* right = item(MenuItems::rotateRight);
    QAction* left = item(MenuItems::rotateLeft);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(right->text(), QStringLiteral("Rotate Design 90° Right"));
    EXPECT_EQ(left->text(), QStringLiteral("Rotate Design 90° Left"));
    EXPECT_FALSE(right->isEnabled());
    EXPECT_FALSE(left->isEnabled());

    clock.advanceSeconds(1);
    item(MenuItems::addText)->trigger();
    settle();
    EXPECT_TRUE(right->isEnabled());
    EXPECT_TRUE(left->isEnabled());
    const Document start = model.document();

    struct Case {
        Qt::KeyboardModifiers modifiers;
        double rotation;
    };
    const Case cases[] = {{Qt::ControlModifier, -90}, {Qt::ControlModifier | Qt::ShiftModifier, 90}};
    for (const Case& c : cases) {
        press(window, Qt::Key_R, c.modifiers);
        ASSERT_EQ(model.document().items.size(), 1u);
        EXPECT_EQ(model.document().items[0].rotation, c.rotation);
        press(window, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(model.document(), start);
    }
}

} // namespace
} // namespace kc::test
