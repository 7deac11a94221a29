// The Laser menu's machine rows acting on the model: Home's guard with the rotary on, Frame's choice
// between the laser-off and the faint frame, the rotary switch, and a failure reaching the
// "Problem" alert.
#include "tests/ui/shell/ShellFixture.h"

#include "app/ui/shell/LaserMenu.h"
#include "app/ui/shell/MenuTable.h"

#include <QMessageBox>

namespace kc::test {
namespace {

class LaserMenuTest : public ShellFixture {
protected:
    QAction* row(const char* id) { return app->menus().action(QString::fromLatin1(id)); }
};

TEST_F(LaserMenuTest, TheRotarySwitchShowsAndSetsTheModel)
{
    openWindow();
    AppModel& model = app->model();
    QAction* rotary = row(MenuItems::rotary);
    ASSERT_NE(rotary, nullptr);
    EXPECT_TRUE(rotary->isCheckable());
    EXPECT_FALSE(rotary->isChecked());

    rotary->trigger();
    EXPECT_TRUE(model.rotaryOn());
    EXPECT_TRUE(rotary->isChecked());
    EXPECT_EQ(model.console().back().text,
              "Rotary on: the laser won't home, and park the head over the middle of the item; designs burn where "
              "they sit on its surface.");
    // Saved for the laser: the application installs the features' hooks in its model.
    EXPECT_TRUE(defaults->boolValue("rotary." + model.profile().id));

    model.setRotaryOn(false);
    EXPECT_FALSE(rotary->isChecked());
}

TEST_F(LaserMenuTest, HomeWithTheRotaryOnRefusesInTheProblemAlert)
{
    MainWindow& window = openWindow();
    AppModel& model = app->model();
    model.setRotaryOn(true);
    LaserMenu::home(model);
    settle();
    EXPECT_EQ(model.lastError(), QString::fromUtf8(LaserMenu::rotaryCannotHome));
    QList<QMessageBox*> boxes;
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible())
            boxes.append(box);
    }
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.front()->informativeText(), QString::fromUtf8(LaserMenu::rotaryCannotHome));
}

TEST_F(LaserMenuTest, FrameFramesFaintlyOnlyWhenTheUserAlwaysWantsIt)
{
    openWindow();
    AppModel& model = app->model();
    // Without a laser the plain frame raises the not-connected alert; the faint one asks first.
    LaserMenu::frame(model);
    EXPECT_TRUE(model.showNotConnectedAlert());
    EXPECT_FALSE(model.confirmLaserOn());

    model.setShowNotConnectedAlert(false);
    model.setAlwaysFaintFrame(true);
    LaserMenu::frame(model);
    ASSERT_TRUE(model.confirmLaserOn());
    EXPECT_EQ(model.confirmLaserOn()->title, "Frame with a faint laser line");
    EXPECT_FALSE(model.showNotConnectedAlert());
}

} // namespace
} // namespace kc::test
