// The toolbar's Delete, Add, Design and Frame items on the model.
#include "tests/ui/shell/ShellFixture.h"
#include "tests/model/core/LaserLink.h"

#include "app/model/core/ActivationGuard.h"
#include "LaserCore/designs/StarterProjects.h"
#include "app/model/designs/StarterDesigns.h"
#include "app/model/editing/AddCommands.h"
#include "app/ui/editing/FitToMaterialPanel.h"
#include "app/ui/shell/MainToolbar.h"
#include "app/ui/shell/MainWindowViews.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QToolButton>

namespace kc::test {
namespace {

// Opens a window with the toolbar's views registered and gives the tests short ways to its
// buttons, menu entries and model. The tests work in both directions: they click and read the
// model, or change the model and read the buttons. Each one calls open() first, because model()
// goes through the application made there.
class MainToolbarTest : public ShellFixture {
protected:
    MainWindow& open()
    {
        // The views are registered on the application before its window opens; openWindow() then
        // uses that same application.
        MainWindowViews::registerWith(makeApp());
        return openWindow();
    }

    AppModel& model() { return app->model(); }

    // Null both when the toolbar has nothing at that place and when the item there isn't a tool
    // button.
    QToolButton* button(MainWindow& window, ToolbarPlace place)
    {
        return qobject_cast<QToolButton*>(window.toolbar().item(place));
    }

    // Finds an entry by its own text or by the title of the submenu it opens, and returns the
    // first match or null. It doesn't descend: an entry inside Art has to be looked up in the Art
    // menu itself.
    static QAction* entry(QMenu& menu, const QString& title)
    {
        for (QAction* action : menu.actions()) {
            if (action->text() == title || (action->menu() && action->menu()->title() == title))
                return action;
        }
        return nullptr;
    }

    // A separator is listed as a dash, so comparing the list checks where the separators sit as
    // well.
    static QStringList titles(QMenu& menu)
    {
        QStringList list;
        for (QAction* action : menu.actions())
            list.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        return list;
    }

    // Reports an activation through the fixture's fake source. The cast isn't checked at run time,
    // so services.activationSource has to hold a FakeActivationSource.
    void wake() { static_cast<FakeActivationSource&>(*services.activationSource).fire(); }
};

TEST_F(MainToolbarTest, PlacesItsItemsInOrderAndLeavesOutWhatHasNoViewYet)
{
    MainWindow& window = open();
    EXPECT_NE(button(window, ToolbarPlace::deleteMenu), nullptr);
    EXPECT_NE(button(window, ToolbarPlace::addMenu), nullptr);
    EXPECT_NE(button(window, ToolbarPlace::designToggle), nullptr);
    EXPECT_NE(button(window, ToolbarPlace::frame), nullptr);
    // The focus guide does not exist here.
    EXPECT_EQ(window.toolbar().item(ToolbarPlace::focus), nullptr);
    EXPECT_FALSE(window.toolbar().isMovable());
    // The tour has to point at the very widgets the toolbar shows, so the pointers are compared.
    EXPECT_EQ(window.tourAnchor(TourStop::add), button(window, ToolbarPlace::addMenu));
    EXPECT_EQ(window.tourAnchor(TourStop::frame), button(window, ToolbarPlace::frame));
    // This stop has no button of its own. Its anchor is a child of the Frame button, so it moves
    // along with it, and sits at the middle in whole pixels: a button 45 wide puts it at x 22.
    QWidget* faint = window.tourAnchor(TourStop::faintFrame);
    ASSERT_NE(faint, nullptr);
    EXPECT_EQ(faint->parentWidget(), button(window, ToolbarPlace::frame));
    const QSize frameSize = button(window, ToolbarPlace::frame)->size();
    EXPECT_EQ(faint->pos(), QPoint(frameSize.width() / 2, frameSize.height() / 2));

    QToolButton* design = button(window, ToolbarPlace::designToggle);
    EXPECT_EQ(design->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(design->toolTip(),
              "Design tools: draw and shape your own art. A strip of tools beside the bed, and a bar above it that "
              "shows what fits what you're doing.");
    design->click();
    EXPECT_TRUE(model().designMode());
    // The other direction: the button has to follow a change that didn't come from a click on it.
    model().setDesignMode(false);
    EXPECT_FALSE(design->isChecked());
}

TEST_F(MainToolbarTest, FitToMaterialWaitsForAnItemAndOpensItsForm)
{
    MainWindow& window = open();
    QToolButton* fit = button(window, ToolbarPlace::fitToMaterial);
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(window.tourAnchor(TourStop::fit), fit);
    EXPECT_EQ(fit->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_EQ(fit->toolTip(), "Size the whole design to your material, e.g. a 4-inch coaster or a business card");
    EXPECT_FALSE(fit->isEnabled());
    // One item on the bed is enough. The button is read without settle(), so it has to be enabled
    // by the time addShape returns.
    AddCommands(model()).addShape(QStringLiteral("rectangle"));
    EXPECT_TRUE(fit->isEnabled());
    fit->click();
    settle();
    auto* panel = fit->findChild<FitToMaterialPanel*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    // The panel is a child of the button but a window of its own, so its geometry is in screen
    // coordinates. The button's lower edge is mapped to the screen before the two are compared:
    // the form has to open at that edge or below it, not over the button.
    EXPECT_GE(panel->geometry().top(), fit->mapToGlobal(QPoint(0, fit->height())).y());
    panel->close();
}

TEST_F(MainToolbarTest, ClearEverythingShowsInRedAndTheKeysReachIt)
{
    MainWindow& window = open();
    AddCommands(model()).addShape(QStringLiteral("rectangle"));
    QToolButton* remove = button(window, ToolbarPlace::deleteMenu);
    ASSERT_NE(remove, nullptr);
    QMenu& menu = *remove->menu();
    QAction* deleteSelected = entry(menu, QStringLiteral("Delete selected"));
    QAction* clearAll = entry(menu, QStringLiteral("Clear everything…"));
    ASSERT_TRUE(deleteSelected && clearAll);
    ASSERT_TRUE(deleteSelected->isEnabled());

    // The menu has to be open and exposed before it is grabbed, and the key presses further down
    // need it open too.
    menu.popup(remove->mapToGlobal(QPoint(0, remove->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const QImage picture = menu.grab().toImage();
    // Counts the clearly red pixels in one entry's rectangle: red above 140 with green and blue
    // both below 100. A pixel of (200, 40, 40) counts; white and grey don't, as their green and
    // blue are as high as their red. The rectangle is clipped to the picture, so no pixel outside
    // it is read.
    const auto redPixels = [&](QAction* action) {
        const QRect place = menu.actionGeometry(action).intersected(QRect(QPoint(0, 0), picture.size()));
        int count = 0;
        for (int y = place.top(); y <= place.bottom(); ++y) {
            for (int x = place.left(); x <= place.right(); ++x) {
                const QColor colour = picture.pixelColor(x, y);
                count += colour.red() > 140 && colour.green() < 100 && colour.blue() < 100;
            }
        }
        return count;
    };
    // A few reddish pixels aren't enough for the red entry, while a single one is too many for the
    // ordinary entry.
    EXPECT_GT(redPixels(clearAll), 20);
    EXPECT_EQ(redPixels(deleteSelected), 0);

    // An ordinary entry to the keyboard.
    QTest::keyClick(&menu, Qt::Key_Down);
    // The second press has to land on the red entry: whatever draws it in red must not take it out
    // of the arrow keys' path.
    QTest::keyClick(&menu, Qt::Key_Down);
    EXPECT_EQ(menu.activeAction(), clearAll);
    QTest::keyClick(&menu, Qt::Key_Return);
    settle();
    // Return raises the question and no more; the rectangle is still on the bed while the question
    // is open.
    EXPECT_TRUE(model().askClear());
    EXPECT_FALSE(model().document().items.empty());
}

TEST_F(MainToolbarTest, DeleteAsksDeletesOrClearsByWhatIsOnTheBed)
{
    MainWindow& window = open();
    QToolButton* remove = button(window, ToolbarPlace::deleteMenu);
    ASSERT_NE(remove, nullptr);
    // With this mode a click on the button acts by itself and the arrow beside it opens the menu,
    // so the two can be tested apart.
    EXPECT_EQ(remove->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(remove->toolTip(),
              "Click: delete the selected object, or clear everything if nothing is selected. Ctrl+Z undoes.");
    QMenu& menu = *remove->menu();
    QAction* deleteSelected = entry(menu, QStringLiteral("Delete selected"));
    QAction* clearAll = entry(menu, QStringLiteral("Clear everything…"));
    ASSERT_NE(deleteSelected, nullptr);
    ASSERT_NE(clearAll, nullptr);

    // A fresh design: nothing to delete.
    EXPECT_FALSE(remove->isEnabled());

    // An extra layer on an empty design: enabled, and a click clears it without asking.
    Document design = model().document();
    // The layer is copied from the first one and given a new id, so that the design doesn't hold
    // two layers with the same id.
    Layer extra = design.layers.front();
    extra.id = QUuid::createUuid();
    design.layers.push_back(extra);
    model().setDocument(design);
    EXPECT_TRUE(remove->isEnabled());
    remove->click();
    settle();
    EXPECT_FALSE(model().askClear());
    // Clearing brings the layers back to the default count, which leaves nothing to delete and
    // disables the button again.
    EXPECT_EQ(model().document().layers.size(), Document::defaultLayers().size());
    EXPECT_FALSE(remove->isEnabled());

    // Items, nothing selected: the click asks.
    AddCommands(model()).addShape(QStringLiteral("rectangle"));
    AddCommands(model()).addShape(QStringLiteral("ellipse"));
    // Adding a shape leaves it selected, so the selection has to be emptied to reach this case.
    model().setSelection(std::nullopt);
    EXPECT_FALSE(deleteSelected->isEnabled());
    EXPECT_TRUE(clearAll->isEnabled());
    remove->click();
    settle();
    EXPECT_TRUE(model().askClear());
    // Withdraws the question, so that the check after the next click sees what that click did and
    // not this one.
    model().setAskClear(false);
    settle();

    // A selection: the click deletes it without asking.
    const QUuid kept = model().document().items.front().id;
    // The ellipse was added last and is at the back; deleting it has to leave the rectangle, whose
    // id was kept above.
    model().setSelection(model().document().items.back().id);
    EXPECT_TRUE(deleteSelected->isEnabled());
    remove->click();
    settle();
    EXPECT_FALSE(model().askClear());
    ASSERT_EQ(model().document().items.size(), 1u);
    EXPECT_EQ(model().document().items.front().id, kept);
}

TEST_F(MainToolbarTest, AddMenuOffersItsEntriesInOrder)
{
    MainWindow& window = open();
    QMenu& menu = *button(window, ToolbarPlace::addMenu)->menu();
    // The menu is filled by a direct call, since this test never pops it up.
    MainToolbar::fillAddMenu(menu, window);
    const QStringList shown = titles(menu);
    ASSERT_GE(shown.size(), 6);
    EXPECT_EQ(texts(shown.mid(0, 6)),
              texts({"Text", "Photo, SVG or saved design…", "Art", "Rectangle", "Circle", "Draw with the pen"}));
    QMenu* art = entry(menu, QStringLiteral("Art"))->menu();
    // Only the ends of the art list are pinned down; entries can be added in between without
    // touching this test.
    const QStringList arts = titles(*art);
    EXPECT_EQ(arts.first(), "Heart");
    EXPECT_EQ(texts(arts.mid(arts.size() - 2)), texts({"Kestrelcut mascot", "Kestrelcut (detailed)"}));

    EXPECT_EQ(texts(shown.mid(6)), texts({"—", "Kestrelcut test card", "—", "Puzzle", "Projects"}));
    QMenu* cards = entry(menu, QStringLiteral("Kestrelcut test card"))->menu();
    // The expected names are asked from StarterDesigns with the same model, so the menu has to
    // follow that list, order included.
    EXPECT_EQ(texts(titles(*cards)), texts(StarterDesigns::materialNames(model())));
    QMenu* puzzle = entry(menu, QStringLiteral("Puzzle"))->menu();
    EXPECT_EQ(texts(titles(*puzzle)), texts({"4 pieces", "6 pieces", "9 pieces", "12 pieces", "20 pieces", "30 pieces",
                                             "48 pieces", "100 pieces"}));
    EXPECT_EQ(puzzle->menuAction()->toolTip(),
              "Cuts your material (set with Fit to material), the selected design, or the whole design into jigsaw "
              "pieces on the Cut layer.");
    QMenu* projects = entry(menu, QStringLiteral("Projects"))->menu();
    // The count is asserted first because the lines below take the first project. Names and order
    // come from StarterProjects::available().
    ASSERT_EQ(projects->actions().size(), int(StarterProjects::available().size()));
    EXPECT_EQ(projects->actions().first()->text(), StarterProjects::available().front().name);

    entry(menu, QStringLiteral("Text"))->trigger();
    ASSERT_EQ(model().document().items.size(), 1u);
    // A new text goes to a set place on the bed, (10, 10).
    EXPECT_EQ(model().document().items.front().x, 10);
    EXPECT_EQ(model().document().items.front().y, 10);
    art->actions().first()->trigger();
    EXPECT_EQ(model().document().items.back().name, "Heart");
    entry(*art, QStringLiteral("Kestrelcut (detailed)"))->trigger();
    EXPECT_EQ(model().document().items.back().name, "Kestrelcut (detailed)");

    // A puzzle over the design, a test card and a project each put their design on the bed.
    const std::size_t before = model().document().items.size();
    // A puzzle adds exactly one item to what is there, however many pieces it has. The card and
    // the project after it are recognised by the material they set on the model.
    puzzle->actions().first()->trigger();
    EXPECT_EQ(model().document().items.size(), before + 1);
    cards->actions().first()->trigger();
    EXPECT_EQ(model().material(), cards->actions().first()->text());
    projects->actions().first()->trigger();
    EXPECT_EQ(model().material(), StarterProjects::available().front().material);
    // None of the steps above may have left an error behind; the count and material checks alone
    // wouldn't show one.
    EXPECT_EQ(model().lastError(), std::nullopt);
}

TEST_F(MainToolbarTest, DrawWithThePenEmptiesTheSelectionAndFreesTheKeyboard)
{
    MainWindow& window = open();
    AddCommands(model()).addShape(QStringLiteral("rectangle"));
    // The new shape is selected, which gives the pen something to empty.
    ASSERT_TRUE(model().selection());
    // The field takes the keyboard as if the user were typing in it. The window is its parent and
    // deletes it.
    auto* field = new QLineEdit(&window);
    field->show();
    field->setFocus();
    settle();
    ASSERT_TRUE(field->hasFocus());

    QMenu& menu = *button(window, ToolbarPlace::addMenu)->menu();
    MainToolbar::fillAddMenu(menu, window);
    entry(menu, QStringLiteral("Draw with the pen"))->trigger();
    EXPECT_EQ(model().selection(), std::nullopt);
    EXPECT_TRUE(model().extraSelection().isEmpty());
    // The points have to be set but empty: drawing has begun and no point is placed yet. That
    // differs from nullopt, so the two checks aren't the same.
    ASSERT_TRUE(model().penPoints());
    EXPECT_TRUE(model().penPoints()->empty());
    // The keyboard is freed on the next turn of the event loop, after the menu has closed.
    EXPECT_TRUE(field->hasFocus());
    settle();
    EXPECT_FALSE(field->hasFocus());
}

TEST_F(MainToolbarTest, FrameIsEnabledOnlyWhileConnectedAndIdle)
{
    MainWindow& window = open();
    QToolButton* frame = button(window, ToolbarPlace::frame);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->popupMode(), QToolButton::MenuButtonPopup);
    struct Case {
        const char* state;
        ConnectionState connection;
        bool busy;
        bool enabled;
    };
    // Being connected isn't enough by itself: the last two rows differ only in busy, and the
    // button with them.
    const Case cases[] = {
        {"disconnected", ConnectionState::disconnected(), false, false},
        {"searching", ConnectionState::searching(), false, false},
        {"failed", ConnectionState::failed(QStringLiteral("No laser found.")), false, false},
        {"connected", ConnectionState::connected(), false, true},
        {"connected, job running", ConnectionState::connected(), true, false},
    };
    for (const Case& c : cases) {
        model().setConnectionState(c.connection);
        model().setIsBusy(c.busy);
        EXPECT_EQ(frame->isEnabled(), c.enabled) << c.state;
    }

    // Connected and idle, but the laser is not ready for new work: its stop is unconfirmed, or its
    // latest report says it runs a job of its own. Burn greys out then, and Frame with it.
    FakeGrbl laser;
    // The first table got by with the state alone; these cases also give the model a link, to a
    // fake laser in this process.
    model().setConnection(openInProcessLink(laser));
    model().setConnectionState(ConnectionState::connected());
    model().setIsBusy(false);
    GrblStatus running;
    running.state = GrblStatus::State::run;
    running.stateText = QStringLiteral("Run");
    struct Readiness {
        const char* state;
        bool stopUnconfirmed;
        std::optional<GrblStatus> status;
        bool enabled;
    };
    // One cause at a time. The second row lifts the unconfirmed stop before it reports a run, so
    // the run alone has to disable the button. The last row lifts both, which has to enable it
    // again.
    const Readiness readiness[] = {
        {"stop unconfirmed", true, std::nullopt, false},
        {"the laser runs a job", false, running, false},
        {"ready again", false, std::nullopt, true},
    };
    for (const Readiness& c : readiness) {
        model().setStopAwaitsLaser(c.stopUnconfirmed);
        model().setStatus(c.status);
        EXPECT_EQ(frame->isEnabled(), c.enabled) << c.state;
    }
    // The fake laser is a local of this test and goes before the fixture's application does, so
    // the model has to let go of the link first.
    model().setConnection(nullptr);
}

TEST_F(MainToolbarTest, AFrameClickRightAfterAnActivationIsIgnored)
{
    MainWindow& window = open();
    QToolButton* frame = button(window, ToolbarPlace::frame);
    model().setConnectionState(ConnectionState::connected());
    // The faint frame's question shows that the click framed, without a laser.
    model().setAlwaysFaintFrame(true);
    EXPECT_EQ(frame->toolTip(), "Trace the outline with the faint laser line (glasses on)");

    wake();
    // The guard lasts half a second. At 0.49 after the activation the click does nothing; another
    // 0.01 makes it 0.50, and from there a click counts, the boundary included.
    clock.advanceSeconds(0.49);
    frame->click();
    EXPECT_FALSE(model().confirmLaserOn());
    clock.advanceSeconds(0.01);
    frame->click();
    ASSERT_TRUE(model().confirmLaserOn());
    EXPECT_EQ(model().confirmLaserOn()->title, "Frame with a faint laser line");
    model().setConfirmLaserOn(std::nullopt);
    settle();

    // The menu's items are not guarded.
    wake();
    // The clock isn't advanced after this activation, so a guard on the entry would swallow the
    // trigger.
    QAction* faint = entry(*frame->menu(), QStringLiteral("Frame with a faint laser line"));
    ASSERT_NE(faint, nullptr);
    faint->trigger();
    EXPECT_TRUE(model().confirmLaserOn());
    model().setConfirmLaserOn(std::nullopt);
    settle();

    // The tooltip follows the setting both ways, so it tells what a click on the button would do
    // now.
    model().setAlwaysFaintFrame(false);
    EXPECT_EQ(frame->toolTip(), "Trace the outline with the laser OFF to check placement");
}

TEST_F(MainToolbarTest, FrameMenuPickersMarkTheStoredChoiceOrNone)
{
    MainWindow& window = open();
    QMenu& menu = *button(window, ToolbarPlace::frame)->menu();
    EXPECT_EQ(texts(titles(menu)),
              texts({"Frame (laser off)", "Frame with a faint laser line", "Faint line brightness", "Framing speed",
                     "Frame button uses the faint line", "—", "Test run — whole job, laser off"}));
    QMenu* brightness = entry(menu, QStringLiteral("Faint line brightness"))->menu();
    QMenu* speed = entry(menu, QStringLiteral("Framing speed"))->menu();
    // Collects all the marked options instead of stopping at the first, so two marks at once would
    // fail the comparison.
    const auto checked = [](QMenu& picker) {
        QStringList on;
        for (QAction* option : picker.actions()) {
            if (option->isChecked())
                on.append(option->text());
        }
        return on;
    };
    EXPECT_EQ(texts(titles(*brightness)),
              texts({"Faintest (0.1%)", "Faint (0.25%)", "Low (0.5%)", "Brighter (1%)"}));
    EXPECT_EQ(texts(checked(*brightness)), texts({"Faint (0.25%)"}));
    EXPECT_EQ(texts(checked(*speed)), texts({"Fast"}));

    // 0.3 lies between the offered 0.25 and 0.5. No option may be marked, and the stored value
    // must stay 0.3 instead of moving to the nearest option.
    model().setFaintPower(0.3);
    EXPECT_TRUE(checked(*brightness).isEmpty());
    EXPECT_EQ(model().faintPower(), 0.3);
    entry(*brightness, QStringLiteral("Brighter (1%)"))->trigger();
    // The model holds the brightness in percent: the 1% option stores 1.0, not 0.01.
    EXPECT_EQ(model().faintPower(), 1.0);
    EXPECT_EQ(texts(checked(*brightness)), texts({"Brighter (1%)"}));

    // The same rule for the speed: 1000 is none of the options, so none is marked until one is
    // picked. Slow then stores 600, in the mm/min of its title.
    model().setFrameSpeed(1000);
    EXPECT_TRUE(checked(*speed).isEmpty());
    entry(*speed, QStringLiteral("Slow (600 mm/min)"))->trigger();
    EXPECT_EQ(model().frameSpeed(), 600);
    EXPECT_EQ(texts(checked(*speed)), texts({"Slow (600 mm/min)"}));

    QAction* always = entry(menu, QStringLiteral("Frame button uses the faint line"));
    always->trigger();
    EXPECT_TRUE(model().alwaysFaintFrame());
    model().setAlwaysFaintFrame(false);
    // A change on the model has to take the mark off the menu entry, without a click on it.
    EXPECT_FALSE(always->isChecked());
}

} // namespace
} // namespace kc::test
