// The start-a-design card over an empty bed, the "Start a design" button, and the detailed mascot.
#include "tests/ui/shell/ShellFixture.h"

#include "app/model/designs/StarterDesigns.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/ui/shell/EmptyCanvas.h"
#include "app/ui/shell/MainWindowViews.h"

#include <QGraphicsOpacityEffect>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVariantAnimation>

namespace kc::test {
namespace {

// Opens the window with its overlay in place and offers short checks of what shows. The overlay
// pointer is null until open() has run, so cardShown() and buttonShown() must not be called before
// it.
class StartCardTest : public ShellFixture {
protected:
    MainWindow& open()
    {
        // The views are registered before the window is shown. openWindow() then keeps this
        // application, where it would otherwise build one without them.
        MainWindowViews::registerWith(makeApp());
        MainWindow& window = openWindow();
        overlay = window.findChild<StartOverlay*>();
        return window;
    }

    AppModel& model() { return app->model(); }
    bool cardShown() const { return overlay->card()->isVisible(); }

    // The fades under way, held where they are: a test never waits on the wall clock.
    static QList<QVariantAnimation*> heldFades(QWidget& window)
    {
        QList<QVariantAnimation*> fades;
        for (QVariantAnimation* fade : window.findChildren<QVariantAnimation*>(QStringLiteral("startOverlayFade"))) {
            // A running fade is paused at its present value. Fades paused by an earlier call are
            // returned as well, and only stopped ones are left out.
            if (fade->state() == QAbstractAnimation::Running)
                fade->pause();
            if (fade->state() != QAbstractAnimation::Stopped)
                fades.append(fade);
        }
        return fades;
    }

    static void finishFades(QWidget& window)
    {
        // Jumping to the end makes a fade finish as if its time had passed. settle() then runs
        // whatever the finish queued, such as deletions.
        for (QVariantAnimation* fade : heldFades(window))
            fade->setCurrentTime(fade->duration());
        settle();
    }

    static QWidget* fadingPicture(QWidget& window)
    {
        return window.findChild<QWidget*>(QStringLiteral("startOverlayFading"));
    }

    // Renders the one pixel from the widgets themselves, children included, so nothing is read
    // from the screen.
    static QColor pixel(QWidget& window, QPoint at) { return window.grab(QRect(at, QSize(1, 1))).toImage().pixelColor(0, 0); }
    bool buttonShown() const { return overlay->reopenButton()->isVisible(); }

    StartOverlay* overlay = nullptr;
};

TEST_F(StartCardTest, ShowsOnAnEmptyBedAndGoesWhenTextIsAdded)
{
    MainWindow& window = open();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(cardShown());
    EXPECT_FALSE(buttonShown());
    EXPECT_TRUE(window.slotPane(MainWindow::Slot::startOverlay).isVisible());

    auto* text = overlay->card()->findChild<StartTile*>(QStringLiteral("textTile"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->size(), QSize(110, 110));
    QTest::mouseClick(text, Qt::LeftButton);
    settle();
    // Fatal, because front() on an empty list below would be undefined.
    ASSERT_EQ(model().document().items.size(), 1u);
    EXPECT_EQ(model().document().items.front().x, 10);
    EXPECT_EQ(model().document().items.front().y, 10);
    EXPECT_FALSE(cardShown());
    EXPECT_FALSE(buttonShown());
    // Nothing is left over the canvas to catch the mouse.
    EXPECT_FALSE(window.slotPane(MainWindow::Slot::startOverlay).isVisible());
}

TEST_F(StartCardTest, EscapeClosesItAndTheButtonBringsItBack)
{
    MainWindow& window = open();
    // The key goes to the window, not the card, so closing must not depend on the card having
    // focus.
    QTest::keyClick(&window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(cardShown());
    EXPECT_TRUE(buttonShown());
    EXPECT_EQ(overlay->reopenButton()->text(), "Start a design");
    QTest::mouseClick(overlay->reopenButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(cardShown());
    EXPECT_FALSE(buttonShown());

    // The card's own close button is the second way out and must end in the same state as Escape.
    auto* close = overlay->card()->findChild<QToolButton*>(QStringLiteral("startCardClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(),
              "Close and look at the empty canvas. Add things any time with + Add in the toolbar.");
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    EXPECT_FALSE(cardShown());
    EXPECT_TRUE(buttonShown());
}

TEST_F(StartCardTest, ClosingFadesTheCardWithoutHoldingUpTheMouseOrASecondOpen)
{
    MainWindow& window = open();
    overlay->setAnimated(true);
    // In window coordinates, which grab() and childAt() expect.
    const QRect cardPlace(overlay->mapTo(&window, QPoint(0, 0)), overlay->size());
    // A corner of the overlay, outside the card and its shadow: the bed shows there.
    const QPoint corner = cardPlace.topLeft() + QPoint(2, 2);
    // Read while the card is still open, to compare with the same spot during the fade. A picture
    // that painted its empty margins would change it.
    const QColor bed = pixel(window, corner);

    QTest::keyClick(&window, Qt::Key_Escape);
    // Held right after the key press, so the checks below see the fades before they end, however
    // slow the machine is.
    const QList<QVariantAnimation*> fades = heldFades(window);
    // The state changes at once; only a picture of the card lingers.
    EXPECT_TRUE(overlay->starterClosed());
    EXPECT_FALSE(cardShown());
    EXPECT_TRUE(buttonShown());
    QWidget* picture = fadingPicture(window);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->isVisible());
    EXPECT_EQ(picture->geometry(), cardPlace);
    EXPECT_EQ(pixel(window, corner), bed);
    // Clicks go through the picture to what lies below it.
    EXPECT_NE(window.childAt(cardPlace.center() + QPoint(0, 60)), picture);
    // One for the card's picture leaving and one for the button arriving.
    ASSERT_EQ(fades.size(), 2);
    // A linear curve is at 0.5 at half time and would fail the check; a quadratic ease-out is at
    // 0.75.
    for (QVariantAnimation* fade : fades) {
        EXPECT_EQ(fade->duration(), 200);
        // Easing out: well past half way at half the time.
        EXPECT_GT(fade->easingCurve().valueForProgress(0.5), 0.6);
    }
    auto* arriving = qobject_cast<QGraphicsOpacityEffect*>(overlay->reopenButton()->graphicsEffect());
    ASSERT_NE(arriving, nullptr);
    EXPECT_LT(arriving->opacity(), 1);

    // "Start a design" works while the card still fades.
    QTest::mouseClick(overlay->reopenButton(), Qt::LeftButton);
    // Reopening may start new fades. They are held too, so the state below is checked in mid-fade.
    heldFades(window);
    EXPECT_FALSE(overlay->starterClosed());
    EXPECT_TRUE(cardShown());
    EXPECT_FALSE(buttonShown());

    // Once everything has finished, the picture must be gone and both opacity effects removed. An
    // effect left behind would keep its widget painting through an extra buffer.
    finishFades(window);
    EXPECT_EQ(fadingPicture(window), nullptr);
    EXPECT_EQ(overlay->reopenButton()->graphicsEffect(), nullptr);
    EXPECT_EQ(overlay->card()->parentWidget()->graphicsEffect(), nullptr);
    EXPECT_TRUE(cardShown());
    // A second close after the full round shows that nothing left over blocks the next fade.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(buttonShown());
    finishFades(window);
}

TEST_F(StartCardTest, WithLessMotionTheCardAndTheButtonSwapAtOnce)
{
    MainWindow& window = open();
    overlay->setAnimated(false);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(buttonShown());
    // Checked without settle() in between: no fade may even have begun, and the swap must be
    // complete when the key press returns.
    EXPECT_TRUE(heldFades(window).isEmpty());
    EXPECT_EQ(fadingPicture(window), nullptr);
    EXPECT_EQ(overlay->reopenButton()->graphicsEffect(), nullptr);
    QTest::mouseClick(overlay->reopenButton(), Qt::LeftButton);
    EXPECT_TRUE(cardShown());
    EXPECT_EQ(overlay->card()->parentWidget()->graphicsEffect(), nullptr);
}

TEST_F(StartCardTest, AClosedCardReturnsWhenTheDesignEmptiesAgain)
{
    open();
    overlay->setStarterClosed(true);
    EXPECT_TRUE(buttonShown());
    // With something on the bed, neither the card nor the button has a place.
    AddCommands(model()).addShape(QStringLiteral("ellipse"));
    EXPECT_FALSE(cardShown());
    EXPECT_FALSE(buttonShown());
    ClearAndHistory(model()).clearNow();
    settle();
    // The earlier closing is forgotten once the design empties. If it were remembered, the button
    // would show here instead of the card.
    EXPECT_TRUE(cardShown());
    EXPECT_FALSE(buttonShown());
}

TEST_F(StartCardTest, NothingShowsWhileAPenStrokeIsDrawn)
{
    MainWindow& window = open();
    // Tried with the card open and closed, since either the card or the button would otherwise
    // show over the empty bed.
    for (const bool closed : {false, true}) {
        overlay->setStarterClosed(closed);
        // An empty list of points already counts as a stroke under way; only nullopt means there
        // is none.
        model().setPenPoints(PenPoints{});
        EXPECT_FALSE(cardShown());
        EXPECT_FALSE(buttonShown());
        EXPECT_FALSE(window.slotPane(MainWindow::Slot::startOverlay).isVisible());
        model().setPenPoints(std::nullopt);
        // Ending the stroke brings back whichever of the two showed before, so drawing must not
        // change the closed state.
        EXPECT_EQ(cardShown(), !closed);
        EXPECT_EQ(buttonShown(), closed);
    }
}

TEST_F(StartCardTest, MenusListTheArtTheMaterialsAndTheProjects)
{
    open();
    QMenu* art = overlay->card()->artMenu();
    ASSERT_NE(art, nullptr);
    const QList<QAction*> arts = art->actions();
    // At least three, so the first, last but one and last entries checked below are different
    // ones.
    ASSERT_GE(arts.size(), 3);
    EXPECT_EQ(arts.first()->text(), "Heart");
    EXPECT_EQ(arts.at(arts.size() - 2)->text(), "Kestrelcut mascot");
    EXPECT_EQ(arts.last()->text(), "Kestrelcut (detailed)");
    // Triggering the action does what a click would, without popping up the menu.
    arts.first()->trigger();
    EXPECT_EQ(model().document().items.back().name, "Heart");

    QMenu* cards = overlay->card()->testCardMenu();
    ASSERT_NE(cards, nullptr);
    ASSERT_FALSE(cards->actions().isEmpty());
    // The heading is a separator with text, so the materials begin at index 1. That is why mid(1)
    // and at(1) are used below.
    EXPECT_TRUE(cards->actions().first()->isSeparator());
    EXPECT_EQ(cards->actions().first()->text(), "Test card for…");
    QStringList materials;
    for (QAction* action : cards->actions().mid(1))
        materials.append(action->text());
    // Compared as standard strings, so a mismatch is printed legibly.
    EXPECT_EQ(texts(materials), texts(StarterDesigns::materialNames(model())));
    ASSERT_FALSE(materials.isEmpty());
    cards->actions().at(1)->trigger();
    EXPECT_EQ(model().material(), materials.first());
    EXPECT_FALSE(model().document().items.empty());

    QMenu* projects = overlay->card()->projectsMenu();
    ASSERT_NE(projects, nullptr);
    QStringList titles;
    for (QAction* action : projects->actions())
        titles.append(action->text());
    EXPECT_EQ(titles.size(), int(StarterProjects::available().size()));
    EXPECT_TRUE(titles.contains(QStringLiteral("Dragonfly 3D puzzle (Balsa)")));
    // The titles were gathered in the order of the actions, so a position in one list fits the
    // other.
    const int dragonfly = int(titles.indexOf(QStringLiteral("Dragonfly 3D puzzle (Balsa)")));
    projects->actions().at(dragonfly)->trigger();
    EXPECT_EQ(model().material(), "Balsa");
    EXPECT_FALSE(model().document().items.empty());
}

TEST_F(StartCardTest, DetailedMascotIsAddedAsAPhotoOrNothingWhenMissing)
{
    // No window is needed, since the function under test works on the model alone.
    makeApp();
    AppModel& model = app->model();
    QTemporaryDir folder;
    addDetailedMascot(model, folder.filePath(QStringLiteral("missing.png")));
    EXPECT_TRUE(model.document().items.empty());
    EXPECT_EQ(model.lastError(), std::nullopt);
    // A folder exists but cannot be read as a picture. Like the missing file, it must add nothing
    // and report no error.
    addDetailedMascot(model, folder.path());
    EXPECT_TRUE(model.document().items.empty());
    EXPECT_EQ(model.lastError(), std::nullopt);

    addDetailedMascot(model);
    ASSERT_EQ(model.document().items.size(), 1u);
    EXPECT_EQ(model.document().items.front().name, "Kestrelcut (detailed)");
    // The content is a variant; this makes sure the mascot arrives as an image and not as another
    // kind of item.
    EXPECT_TRUE(std::holds_alternative<ImageContent>(model.document().items.front().content));
}

} // namespace
} // namespace kc::test
