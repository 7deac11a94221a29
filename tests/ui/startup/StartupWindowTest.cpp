/*
 * Starts the application with its startup features on a fake sleeper and drives the splash,
 * welcome question, release notes and tour through real widgets. Each test sets the stored
 * settings or arguments first, opens the window, then advances the clock or triggers a menu item.
 * Results are read from both sides: the widgets on screen, and the model or settings they change.
 * Dialogs are awaited with `waitUntil`, because they need not be up when the triggering call
 * returns.
 */
#include "app/model/core/Tasks.h"
#include "app/model/startup/Tour.h"
#include "app/model/startup/WhatsNew.h"
#include "app/ui/shell/MenuTable.h"
#include "app/ui/startup/EngraveSplash.h"
#include "app/ui/startup/StartupFeatures.h"
#include "app/ui/startup/StartupSequence.h"
#include "app/ui/startup/TourPopover.h"
#include "app/ui/startup/WhatsNewSheet.h"
#include "tests/model/core/Designs.h"
#include "tests/support/FakeSleeper.h"
#include "tests/support/WaitUntil.h"
#include "tests/ui/shell/ShellFixture.h"

#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace kc {
namespace {

class StartupWindowTest : public test::ShellFixture {
protected:
    std::shared_ptr<test::FakeSleeper> sleeper = std::make_shared<test::FakeSleeper>();

    // The sleeper is replaced before the features are registered and before a window opens, so the
    // startup delays run on simulated time from the beginning.
    KestrelcutApp& makeStartupApp(const QStringList& arguments = {})
    {
        KestrelcutApp& made = makeApp(arguments);
        made.model().tasks().setSleeper(sleeper);
        StartupFeatures::registerWith(made);
        return made;
    }

    // Looked up afresh on each call and null without a window, so no test holds a pointer past the
    // window's closing.
    StartupView* startupView() const { return app->window() ? app->window()->findChild<StartupView*>() : nullptr; }

    // Finds the first visible top-level widget of the type, or null. A hidden one counts as
    // absent, so the same call can wait for a dialog to appear and for it to go.
    template <typename T>
    static T* shown()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
                return found;
        return nullptr;
    }
};

TEST_F(StartupWindowTest, HelpRowsAreRegistered)
{
    makeStartupApp();
    MainWindow& window = openWindow();
    QMenu* help = menuTitled(window, "Help");
    ASSERT_TRUE(help);
    // The titles pass through UTF-8 decoding because one of them ends in a non-ASCII ellipsis.
    for (const char* title : {"What's New in Kestrelcut", "Show Tour", "Check for Updates…",
                              "Check for Updates Automatically"})
        EXPECT_TRUE(itemTitled(*help, QString::fromUtf8(title))) << title;
    QAction* automatic = itemTitled(*help, "Check for Updates Automatically");
    ASSERT_TRUE(automatic);
    EXPECT_TRUE(automatic->isCheckable());
}

TEST_F(StartupWindowTest, FirstLaunchBurnsTwoSecondsThenOffersTheTour)
{
    makeStartupApp();
    openWindow();
    ASSERT_TRUE(startupView());
    auto* splash = qobject_cast<EngraveSplash*>(startupView()->splash());
    ASSERT_TRUE(splash);
    EXPECT_EQ(splash->duration(), 2.0);
    // The 2.0 seconds of engraving plus 0.35 bring the splash to its end; the further 0.6 below
    // reaches 2.95, when the tour is offered.
    sleeper->advance(2.35);
    EXPECT_FALSE(startupView()->state().showSplash);
    sleeper->advance(0.6);
    QMessageBox* welcome = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (welcome = shown<QMessageBox>()) != nullptr; }));
    EXPECT_EQ(welcome->text(), "Welcome to Kestrelcut!");
    QPushButton* notNow = nullptr;
    // The button is found by its label, so rewording it makes the assertion after the loop fail.
    for (QAbstractButton* button : welcome->buttons())
        if (button->text() == "Not Now")
            notNow = qobject_cast<QPushButton*>(button);
    ASSERT_TRUE(notNow);
    notNow->click();
    // Declining counts as having seen the tour: the setting is written and the pending offer
    // withdrawn.
    EXPECT_TRUE(test::waitUntil([&] { return defaults->boolValue(Tour::seenKey); }));
    EXPECT_FALSE(startupView()->state().offerTour);
}

TEST_F(StartupWindowTest, AnOverlayWithNothingToShowFromTheStartLeavesTheWindowToTheMouse)
{
    // "--demo" starts without the splash, and a design already on the bed without the start card:
    // both views are hidden before the window takes them.
    makeStartupApp({QStringLiteral("--demo")});
    // The document must be set before the window opens, since the case under test is an overlay
    // hidden from the very start.
    app->model().setDocument(test::squares(1));
    MainWindow& window = openWindow();
    settle();
    for (const MainWindow::Slot slot : {MainWindow::Slot::splash, MainWindow::Slot::startOverlay}) {
        QWidget& pane = window.slotPane(slot);
        EXPECT_FALSE(pane.isVisible()) << int(slot);
        // One point is the window's centre, the other lies 40 pixels from the left edge at half
        // height. `childAt` passes over hidden widgets, so a hit on the pane or a descendant means
        // it is still laid over the content.
        for (const QPoint place : {window.rect().center(), QPoint(40, window.height() / 2)}) {
            QWidget* hit = window.childAt(place);
            ASSERT_TRUE(hit);
            EXPECT_FALSE(hit == &pane || pane.isAncestorOf(hit)) << int(slot) << " catches the mouse";
        }
    }
}

// The same early close as in the sequence test, but through the real window: closing it must
// itself wake the sleeps, as the clock stays at 0.3.
TEST_F(StartupWindowTest, ClosingTheWindowDuringTheSplashStillRecordsTheNotes)
{
    defaults->setInteger(WhatsNew::seenBuildKey, 142);
    defaults->setBool(Tour::seenKey, true);
    makeStartupApp();
    MainWindow& window = openWindow();
    sleeper->advance(0.3);
    window.close();
    settle();
    EXPECT_FALSE(app->window());
    ASSERT_TRUE(test::waitUntil([&] { return app->model().whatsNew().has_value(); }));
    EXPECT_EQ(app->model().whatsNew()->size(), 7u);
    EXPECT_EQ(sleeper->sleeping(), 0);
}

TEST_F(StartupWindowTest, WhatsNewFromHelpShowsTheRunningBuildsNotesUntilDismissed)
{
    // Tour, splash and current build are all marked as seen, so the sheet found below comes from
    // the menu item and not from the startup sequence.
    defaults->setBool(Tour::seenKey, true);
    defaults->setBool(EngraveSplash::seenKey, true);
    defaults->setInteger(WhatsNew::seenBuildKey, WhatsNew::currentBuild());
    makeStartupApp();
    openWindow();
    app->menus().action(QString::fromLatin1(MenuItems::whatsNew))->trigger();
    WhatsNewSheet* sheet = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (sheet = shown<WhatsNewSheet>()) != nullptr; }));
    EXPECT_EQ(sheet->width(), 480);
    EXPECT_LE(sheet->list()->height(), 440);
    EXPECT_EQ(sheet->closeButton()->toolTip(), "Close");
    EXPECT_TRUE(sheet->gotIt()->isDefault());
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Escape has to clear the notes in the model, not just hide the sheet; otherwise the model
    // would still say they are showing.
    EXPECT_TRUE(test::waitUntil([&] { return !app->model().whatsNew().has_value(); }));
}

TEST_F(StartupWindowTest, ShowTourHangsTheFirstCardThatHasAControl)
{
    defaults->setBool(Tour::seenKey, true);
    makeStartupApp({QStringLiteral("--demo")});
    MainWindow& window = openWindow();
    app->menus().action(QString::fromLatin1(MenuItems::showTour))->trigger();
    TourPopover* popover = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (popover = shown<TourPopover>()) != nullptr; }));
    // The stop is read from the card instead of being fixed here, because it depends on which
    // controls this window has. An anchor that exists but is not visible counts as lacking, and
    // the loop below accepts it.
    const TourStop stop = popover->card()->stop();
    EXPECT_TRUE(window.tourAnchor(stop));
    // Every stop before it lacks a control in this window.
    for (int raw = 0; raw < TourStops::rawValue(stop); ++raw)
        EXPECT_FALSE(window.tourAnchor(*TourStops::fromRawValue(raw)) && window.tourAnchor(*TourStops::fromRawValue(raw))->isVisible());
    popover->card()->skipButton()->click();
    // Skipping has to end both halves: the popover leaves the screen and the model holds no stop.
    EXPECT_TRUE(test::waitUntil([&] { return shown<TourPopover>() == nullptr; }));
    EXPECT_FALSE(app->model().tourStop());
}

} // namespace
} // namespace kc
