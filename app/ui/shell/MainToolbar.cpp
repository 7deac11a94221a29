/*
 * Builds the window's toolbar with its buttons and menus. registerItems hands the application a
 * factory for each of its own items; the constructor later fetches the factory of each place,
 * calls it with the window and adds the widget it returns, so registration has to come first. The
 * factories connect clicks to commands on the model and use follow to set enabled and checked
 * states anew when a listed model field changes. The handlers capture the model by reference, so
 * it must outlive the widgets.
 */
#include "app/ui/shell/MainToolbar.h"

#include "LaserCore/designs/ArtLibrary.h"
#include "LaserCore/designs/Puzzle.h"
#include "app/model/core/ActivationGuard.h"
#include "app/model/core/AppModel.h"
#include "app/model/designs/MaterialChoice.h"
#include "app/model/designs/Puzzles.h"
#include "app/model/designs/StarterDesigns.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/DesignFiles.h"
#include "app/model/editing/SVGImport.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/canvas/CanvasFocus.h"
#include "app/ui/editing/EditingCommands.h"
#include "app/ui/editing/FitToMaterialPanel.h"
#include "app/ui/shell/EmptyCanvas.h"
#include "app/ui/shell/Icons.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/LaserMenu.h"
#include "app/ui/shell/MainWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QToolButton>

namespace kc {

namespace {

using Field = AppModel::Field;

const QString deleteHelp = QStringLiteral(
    "Click: delete the selected object, or clear everything if nothing is selected. Ctrl+Z undoes.");
const QString designHelp = QStringLiteral(
    "Design tools: draw and shape your own art. A strip of tools beside the bed, and a bar above it that shows "
    "what fits what you're doing.");
const QString faintFrameHelp = QStringLiteral("Trace the outline with the faint laser line (glasses on)");
const QString plainFrameHelp = QStringLiteral("Trace the outline with the laser OFF to check placement");

// Runs `refresh` now and after every change of one of `fields`, for as long as `owner` lives.
void follow(QObject* owner, AppModel& model, QList<Field> fields, std::function<void()> refresh)
{
    // The first call sets the initial state, so whatever refresh touches must be built before
    // follow is called. The field list has to cover all that refresh depends on: a change of an
    // unlisted field does not run it, and the widget would show the old state.
    refresh();
    QObject::connect(&model, &AppModel::changed, owner, [fields = std::move(fields), refresh](Field field) {
        if (fields.contains(field))
            refresh();
    });
}

QToolButton* toolButton(const QString& name, const QString& title, QStringView symbol, const QString& help)
{
    // Made without a parent; the toolbar becomes its owner when the constructor passes it to
    // addWidget.
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(title);
    button->setIcon(Icons::named(symbol));
    button->setToolTip(help);
    button->setAutoRaise(true);
    return button;
}

// The design as a new one is: no items, the default layers.
bool untouched(const AppModel& model)
{
    const Document& design = model.document();
    // An extra layer is enough to count as a change: a design with no items but one layer more
    // than the default is not untouched, and Delete stays enabled for it.
    return design.items.empty() && design.layers.size() == Document::defaultLayers().size();
}

// A menu that shows the entries marked "destructive" in red, as the dialogs show such buttons.
// They stay plain actions, so the keyboard and the accessibility tree reach them like any other.
class WarningMenu final : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenu::initStyleOption(option, action);
        // An action without the property yields an invalid variant, which reads as false, so
        // ordinary entries keep their colours. Disabled entries are left out so that they still
        // look greyed.
        if (!action || !action->isEnabled() || !action->property("destructive").toBool())
            return;
        const QColor red = EditingCommands::destructiveColor();
        // Styles differ in the palette role they draw menu text with, so all three are set, for
        // the active and the inactive window alike.
        for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
            option->palette.setColor(QPalette::Active, role, red);
            option->palette.setColor(QPalette::Inactive, role, red);
        }
    }
};

QWidget* deleteMenu(MainWindow& window)
{
    AppModel& model = window.model();
    QToolButton* button = toolButton(QStringLiteral("deleteButton"), QStringLiteral("Delete"), u"trash", deleteHelp);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    auto* click = new QAction(Icons::named(u"trash"), QStringLiteral("Delete"), button);
    click->setToolTip(deleteHelp);
    // Its help promises Ctrl+Z: the keys go to the canvas, not to a field that had them.
    QObject::connect(click, &QAction::triggered, button, [&model, button] {
        // The choice is made at the moment of the click: with a selection only that goes, without
        // one the whole design is cleared.
        if (model.selection()) {
            ClearAndHistory(model).deleteSelection();
            giveKeysToCanvas(button->window());
        } else {
            ClearAndHistory(model).clearDesign();
        }
    });
    // From here on the button takes its text, icon, tooltip and enabled state from this action,
    // which is why the refresh below sets the action along with the button.
    button->setDefaultAction(click);

    auto* menu = new WarningMenu(button);
    menu->setObjectName(QStringLiteral("deleteMenu"));
    QAction* deleteSelected = menu->addAction(QStringLiteral("Delete selected"));
    QObject::connect(deleteSelected, &QAction::triggered, button, [&model, button] {
        ClearAndHistory(model).deleteSelection();
        giveKeysToCanvas(button->window());
    });
    QAction* clearAll = menu->addAction(QStringLiteral("Clear everything…"));
    // This property is what WarningMenu looks for when it colours an entry red.
    clearAll->setProperty("destructive", true);
    QObject::connect(clearAll, &QAction::triggered, button, [&model] { ClearAndHistory(model).clearDesign(); });
    button->setMenu(menu);

    // "Clear everything…" needs no state of its own, as a disabled button does not open its menu.
    // "Delete selected" does, because a design can have items while none is selected.
    follow(button, model, {Field::document, Field::selection}, [button, click, deleteSelected, &model] {
        const bool enabled = !untouched(model);
        button->setEnabled(enabled);
        click->setEnabled(enabled);
        deleteSelected->setEnabled(model.selection().has_value());
    });
    return button;
}

QWidget* addMenu(MainWindow& window)
{
    QToolButton* button = toolButton(QStringLiteral("addButton"), QStringLiteral("Add"), u"plus", QString());
    // There is no default action here: a click anywhere on the button opens the menu, unlike the
    // split Delete and Frame buttons.
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("addMenu"));
    menu->setToolTipsVisible(true);
    // The handler outlives this call, so it holds the window through a pointer that turns null
    // when the window is destroyed.
    QPointer<MainWindow> owner(&window);
    // Built as it opens: the material names and the sheets on offer change.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, owner] {
        if (owner)
            MainToolbar::fillAddMenu(*menu, *owner);
    });
    // Filled once now so that the entries exist before the first opening. fillAddMenu clears the
    // menu first, so filling it again as it opens does not double them.
    MainToolbar::fillAddMenu(*menu, window);
    button->setMenu(menu);
    window.setTourAnchor(TourStop::add, button);
    return button;
}

QWidget* designToggle(MainWindow& window)
{
    AppModel& model = window.model();
    QToolButton* button = toolButton(QStringLiteral("designToggle"), QStringLiteral("Design"), u"pencil.and.ruler",
                                     designHelp);
    button->setCheckable(true);
    // The signal toggled also fires when follow sets the button from the model. This does not go
    // round in circles: setChecked with the state the button already has emits nothing, so a click
    // sets the mode, the model's notice comes back, and the chain ends there.
    QObject::connect(button, &QToolButton::toggled, button, [&model](bool on) { model.setDesignMode(on); });
    follow(button, model, {Field::designMode}, [button, &model] { button->setChecked(model.designMode()); });
    return button;
}

QWidget* fitToMaterial(MainWindow& window)
{
    AppModel& model = window.model();
    QToolButton* button = toolButton(
        QStringLiteral("fitButton"), QStringLiteral("Fit to material"), u"arrow.up.left.and.arrow.down.right",
        QStringLiteral("Size the whole design to your material, e.g. a 4-inch coaster or a business card"));
    // The form hangs below the button and closes on a click elsewhere.
    QObject::connect(button, &QToolButton::clicked, button, [button, &model] {
        // The first click makes the panel and later clicks find it again among the button's direct
        // children. A panel with another parent would not be found, and each click would make a
        // new one.
        auto* panel = button->findChild<FitToMaterialPanel*>(QString(), Qt::FindDirectChildrenOnly);
        if (!panel)
            panel = new FitToMaterialPanel(model, button);
        panel->popUp(*button, Qt::BottomEdge);
    });
    follow(button, model, {Field::document}, [button, &model] { button->setEnabled(!model.document().items.empty()); });
    window.setTourAnchor(TourStop::fit, button);
    return button;
}

// May return no widget, in which case the constructor leaves the place out. The test runs while
// the toolbar is being built, so a guide registered later does not appear in a toolbar that
// already stands.
QWidget* focusButton(MainWindow& window)
{
    // Until the focus guide exists there is nothing to show.
    if (!window.app().hasSheet(WindowSheet::focusGuide))
        return nullptr;
    AppModel& model = window.model();
    QToolButton* button = toolButton(QStringLiteral("focusButton"), QStringLiteral("Focus"), u"scope",
                                     QStringLiteral("How to set the focus height"));
    // The click only sets the flag in the model; it opens nothing itself.
    QObject::connect(button, &QToolButton::clicked, button, [&model] { model.setShowFocusGuide(true); });
    return button;
}

// One exclusive picker of the Frame menu; a stored value that is none of the choices leaves none
// checked, and is still used as stored.
QMenu* picker(QMenu& parent, const QString& title, const QString& name, const QList<MainToolbar::Choice>& choices,
              AppModel& model, Field field, double (*read)(const AppModel&), void (*write)(AppModel&, double))
{
    // read and write are plain function pointers, so the handlers below can keep copies of them
    // after this call returns without depending on anything local to the caller.
    QMenu* submenu = parent.addMenu(title);
    submenu->setObjectName(name);
    auto* group = new QActionGroup(submenu);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    QList<QAction*> options;
    for (const MainToolbar::Choice& choice : choices) {
        QAction* option = submenu->addAction(QString::fromUtf8(choice.title));
        option->setCheckable(true);
        group->addAction(option);
        options.append(option);
        const double value = choice.value;
        // Connected to triggered, which comes from the user's choice, and not to toggled, which
        // the setChecked calls below also emit. Showing the stored value therefore does not write
        // it back.
        QObject::connect(option, &QAction::triggered, submenu, [&model, write, value] { write(model, value); });
    }
    // The comparison is exact, so a choice is checked only when the stored number equals its
    // listed value. For the faint power, a stored 0.25 checks the second entry, while 0.3 leaves
    // all four unchecked.
    follow(submenu, model, {field}, [options, choices, &model, read] {
        const double stored = read(model);
        for (int index = 0; index < options.size(); ++index)
            options[index]->setChecked(choices[index].value == stored);
    });
    return submenu;
}

QWidget* frameMenu(MainWindow& window)
{
    AppModel& model = window.model();
    KestrelcutApp& app = window.app();
    QToolButton* button = toolButton(QStringLiteral("frameButton"), QStringLiteral("Frame"), u"square.dashed",
                                     plainFrameHelp);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    auto* click = new QAction(Icons::named(u"square.dashed"), QStringLiteral("Frame"), button);
    // A click that only brought the window forward, or came just after a wake, does nothing.
    QObject::connect(click, &QAction::triggered, button, [&model, &app] {
        if (app.activation().allows())
            LaserMenu::frame(model);
    });
    // The button now shows this action's text, icon and tooltip; the refresh at the end of this
    // function therefore changes the help on both.
    button->setDefaultAction(click);

    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("frameMenu"));
    menu->setToolTipsVisible(true);
    QAction* plain = menu->addAction(QStringLiteral("Frame (laser off)"));
    QObject::connect(plain, &QAction::triggered, button, [&model] { model.machine().frame(false); });
    QAction* faint = menu->addAction(QStringLiteral("Frame with a faint laser line"));
    faint->setToolTip(QStringLiteral(
        "Traces the outline with the real beam at very low power, to see exactly where it will burn."));
    QObject::connect(faint, &QAction::triggered, button, [&model] { model.machine().frameWithFaintLine(); });
    picker(*menu, QStringLiteral("Faint line brightness"), QStringLiteral("faintPowerPicker"),
           MainToolbar::faintPowerChoices(), model, Field::faintPower,
           [](const AppModel& model) { return model.faintPower(); },
           [](AppModel& model, double value) { model.setFaintPower(value); });
    picker(*menu, QStringLiteral("Framing speed"), QStringLiteral("frameSpeedPicker"),
           MainToolbar::frameSpeedChoices(), model, Field::frameSpeed,
           [](const AppModel& model) { return model.frameSpeed(); },
           [](AppModel& model, double value) { model.setFrameSpeed(value); });
    QAction* always = menu->addAction(QStringLiteral("Frame button uses the faint line"));
    always->setCheckable(true);
    // As in the pickers, triggered reports only the user's click, so the setChecked in the refresh
    // below does not set the model again.
    QObject::connect(always, &QAction::triggered, button, [&model](bool on) { model.setAlwaysFaintFrame(on); });
    // Decided once, while the menu is built: without that sheet the entry is absent and not merely
    // disabled.
    if (app.hasSheet(WindowSheet::aimCalibration)) {
        QAction* lineUp = menu->addAction(QStringLiteral("Line up the beam…"));
        lineUp->setToolTip(
            QStringLiteral("Burns land a few mm off from where you centre the head? Fix it once here."));
        QObject::connect(lineUp, &QAction::triggered, button, [&model] { model.setShowAimCalibration(true); });
    }
    menu->addSeparator();
    QAction* testRun = menu->addAction(QStringLiteral("Test run — whole job, laser off"));
    QObject::connect(testRun, &QAction::triggered, button, [&model] { model.machine().startBurn(true); });
    button->setMenu(menu);

    // The faint-frame stop of the tour points at the middle of the button.
    auto* faintAnchor = new QWidget(button);
    faintAnchor->setObjectName(QStringLiteral("faintFrameAnchor"));
    // The anchor lies over the middle of the button and would otherwise swallow clicks made there.
    faintAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    faintAnchor->resize(1, 1);
    // No layout places the anchor, so this filter moves it whenever the button is resized: on a
    // button 90 wide and 30 high it goes to 45, 15. Returning false lets the button handle the
    // event as well.
    struct Centre : QObject {
        QWidget* anchor;
        Centre(QWidget* anchor, QObject* parent) : QObject(parent), anchor(anchor) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Resize) {
                const QWidget* host = static_cast<QWidget*>(watched);
                anchor->move(host->width() / 2, host->height() / 2);
            }
            return false;
        }
    };
    // The filter and the anchor are both children of the button and are deleted with it. The
    // filter must be in place before the toolbar lays the button out, since it acts only on a
    // resize.
    button->installEventFilter(new Centre(faintAnchor, button));
    window.setTourAnchor(TourStop::frame, button);
    window.setTourAnchor(TourStop::faintFrame, faintAnchor);

    // The refresh does not read status or stopAwaitsLaser by name; they are listed so that a
    // change in either makes it ask readinessRefusal again. That question comes last and is put
    // only when the laser is connected, idle and not held.
    follow(button, model,
           {Field::connectionState, Field::isBusy, Field::alwaysFaintFrame, Field::laserHold, Field::status,
            Field::stopAwaitsLaser},
           [button, click, always, &model] {
               // A held laser (paused, or stopped by its door) moves for nothing but a resume; nor
               // does one that has not confirmed a stop or reports work of its own, as for Burn.
               const bool enabled = model.connectionState().isConnected() && !model.isBusy()
                   && model.laserHold() == LaserHold::none && !model.machine().readinessRefusal();
               button->setEnabled(enabled);
               click->setEnabled(enabled);
               // The help names what the next click will do, so it changes with the setting and
               // not only when the button is built.
               const QString help = model.alwaysFaintFrame() ? faintFrameHelp : plainFrameHelp;
               button->setToolTip(help);
               click->setToolTip(help);
               always->setChecked(model.alwaysFaintFrame());
           });
    return button;
}

// An empty widget that takes up spare width. The toolbar has two of them, one on each side of the
// connection pill; they share the free space, which keeps the pill between the leading and
// trailing groups.
QWidget* spacer(QWidget* parent)
{
    auto* gap = new QWidget(parent);
    gap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return gap;
}

} // namespace

const QList<MainToolbar::Choice>& MainToolbar::faintPowerChoices()
{
    // These numbers are both what the menu writes to the model and what it compares the stored
    // value with. After a change to one of them, a value stored earlier matches no entry and the
    // picker shows no check mark.
    static const QList<Choice> choices{
        {"Faintest (0.1%)", 0.1}, {"Faint (0.25%)", 0.25}, {"Low (0.5%)", 0.5}, {"Brighter (1%)", 1.0}};
    return choices;
}

const QList<MainToolbar::Choice>& MainToolbar::frameSpeedChoices()
{
    // The 0 is the value stored for "Fast" and not a speed of zero; the other two values are the
    // speeds named in their titles.
    static const QList<Choice> choices{
        {"Fast", 0}, {"Regular (1500 mm/min)", 1500}, {"Slow (600 mm/min)", 600}};
    return choices;
}

MainToolbar::MainToolbar(MainWindow& window)
    : QToolBar(QStringLiteral("Toolbar"), &window)
{
    setObjectName(QStringLiteral("mainToolbar"));
    setMovable(false);
    setFloatable(false);
    // Keeps a right click from reaching the main window, whose standard context menu offers to
    // hide toolbars.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    KestrelcutApp& app = window.app();
    // A place with no factory, or whose factory returns no widget, is skipped and leaves no gap.
    // Otherwise the toolbar takes ownership of the widget, and items_ keeps only a guarded pointer
    // to it.
    const auto place = [&](ToolbarPlace where) {
        const auto* make = app.toolbarItem(where);
        QWidget* made = make ? (*make)(window) : nullptr;
        if (!made)
            return;
        addWidget(made);
        items_.insert(where, made);
    };
    // The order of these calls is the order from left to right. If the pill is missing, the two
    // spacers simply act as one gap between the groups.
    place(ToolbarPlace::deleteMenu);
    place(ToolbarPlace::addMenu);
    place(ToolbarPlace::designToggle);
    place(ToolbarPlace::fitToMaterial);
    addWidget(spacer(this));
    place(ToolbarPlace::connectionPill);
    addWidget(spacer(this));
    place(ToolbarPlace::focus);
    place(ToolbarPlace::frame);
    place(ToolbarPlace::runButtons);

    // The pill and the run buttons may name their own anchors; otherwise the whole item is one.
    const auto anchor = [&](TourStop stop, ToolbarPlace where) {
        // Runs after the factories, so an anchor they set themselves wins. fitToMaterial, for
        // instance, already names its button for the fit stop, and the call below then changes
        // nothing. An empty place gets no anchor.
        if (!window.tourAnchor(stop) && items_.value(where))
            window.setTourAnchor(stop, items_.value(where));
    };
    anchor(TourStop::connect, ToolbarPlace::connectionPill);
    anchor(TourStop::fit, ToolbarPlace::fitToMaterial);
    anchor(TourStop::burn, ToolbarPlace::runButtons);
}

void MainToolbar::registerItems(KestrelcutApp& app)
{
    // Functions are registered, not widgets, so each toolbar built gets buttons of its own. The
    // connection pill and the run buttons are not among them; their places stay empty unless
    // something else registers them.
    app.setToolbarItem(ToolbarPlace::deleteMenu, deleteMenu);
    app.setToolbarItem(ToolbarPlace::addMenu, addMenu);
    app.setToolbarItem(ToolbarPlace::designToggle, designToggle);
    app.setToolbarItem(ToolbarPlace::fitToMaterial, fitToMaterial);
    app.setToolbarItem(ToolbarPlace::focus, focusButton);
    app.setToolbarItem(ToolbarPlace::frame, frameMenu);
}

void MainToolbar::startPenDrawing(AppModel& model)
{
    model.setSelection(std::nullopt);
    model.setPenPoints(PenPoints{});
    // After the menu has closed and given the focus back: no text field keeps the keys.
    QTimer::singleShot(0, &model, [] {
        // The focus is looked up when the timer fires, because the closing menu hands it back in
        // the meantime. There may be none. With the model as context, the call is dropped if the
        // model is gone by then.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    });
}

void MainToolbar::fillArtMenu(QMenu& menu, AppModel& model)
{
    for (const ArtLibrary::Design& design : ArtLibrary::designs()) {
        QAction* entry = menu.addAction(design.name);
        // The design is captured by value, so the entry does not depend on the loop's reference.
        // The connection has the menu as context and ends with it.
        QObject::connect(entry, &QAction::triggered, &menu,
                         [&model, design] { AddCommands(model).addArt(design.name, design.paths); });
    }
    QAction* mascot = menu.addAction(QStringLiteral("Kestrelcut mascot"));
    QObject::connect(mascot, &QAction::triggered, &menu, [&model] { SVGImport(model).addMascotDesign(); });
    QAction* detailed = menu.addAction(QStringLiteral("Kestrelcut (detailed)"));
    QObject::connect(detailed, &QAction::triggered, &menu, [&model] { addDetailedMascot(model); });
}

void MainToolbar::fillAddMenu(QMenu& menu, MainWindow& window)
{
    AppModel& model = window.model();
    KestrelcutApp& app = window.app();
    // Clearing deletes the plain entries, but a submenu owns its own action and stays behind as a
    // child. Without the loop below, each opening of the menu would add another set of hidden
    // submenus. They are deleted on a later turn of the event loop, so until then a search by
    // object name can still find an old one beside the new.
    menu.clear();
    for (QMenu* old : menu.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();

    QAction* text = menu.addAction(QStringLiteral("Text"));
    QObject::connect(text, &QAction::triggered, &menu,
                     [&model] { AddCommands(model).addText(QStringLiteral("Text"), 10, 10); });
    QAction* file = menu.addAction(QStringLiteral("Photo, SVG or saved design…"));
    QObject::connect(file, &QAction::triggered, &menu,
                     [&model, &app] { DesignFiles(model).chooseAndOpenFile(app.fileDialogs()); });
    QMenu* art = menu.addMenu(QStringLiteral("Art"));
    art->setObjectName(QStringLiteral("artMenu"));
    fillArtMenu(*art, model);
    QAction* rectangle = menu.addAction(QStringLiteral("Rectangle"));
    QObject::connect(rectangle, &QAction::triggered, &menu,
                     [&model] { AddCommands(model).addShape(QStringLiteral("rectangle")); });
    QAction* circle = menu.addAction(QStringLiteral("Circle"));
    QObject::connect(circle, &QAction::triggered, &menu,
                     [&model] { AddCommands(model).addShape(QStringLiteral("ellipse")); });
    QAction* pen = menu.addAction(QStringLiteral("Draw with the pen"));
    QObject::connect(pen, &QAction::triggered, &menu, [&model] { startPenDrawing(model); });

    menu.addSeparator();
    QMenu* cards = menu.addMenu(QStringLiteral("Kestrelcut test card"));
    cards->setObjectName(QStringLiteral("testCardMenu"));
    // The names are read each time the menu is filled, so a changed list of materials shows at the
    // next opening. Each handler keeps its own copy of the name.
    for (const QString& material : StarterDesigns::materialNames(model)) {
        QAction* card = cards->addAction(material);
        QObject::connect(card, &QAction::triggered, &menu,
                         [&model, material] { MaterialChoice(model).addTestCard(material); });
    }
    if (app.hasSheet(WindowSheet::materialTest)) {
        // This flag belongs to the window and not to the model, so the handler has to check that
        // the window still exists.
        QPointer<MainWindow> owner(&window);
        QAction* grid = menu.addAction(QStringLiteral("Material test grid…"));
        QObject::connect(grid, &QAction::triggered, &menu, [owner] {
            if (owner)
                owner->setShowMaterialTest(true);
        });
    }
    menu.addSeparator();
    QMenu* puzzle = menu.addMenu(QStringLiteral("Puzzle"));
    puzzle->setObjectName(QStringLiteral("puzzleMenu"));
    // The tooltip goes on the submenu's action, since that is the entry shown in the Add menu. It
    // appears only because addMenu turned tooltips on for that menu.
    puzzle->menuAction()->setToolTip(QStringLiteral(
        "Cuts your material (set with Fit to material), the selected design, or the whole design into jigsaw "
        "pieces on the Cut layer."));
    for (const int pieces : Puzzle::pieceChoices()) {
        QAction* choice = puzzle->addAction(QStringLiteral("%1 pieces").arg(pieces));
        QObject::connect(choice, &QAction::triggered, &menu, [&model, pieces] { Puzzles(model).makePuzzle(pieces); });
    }
    QMenu* projects = menu.addMenu(QStringLiteral("Projects"));
    projects->setObjectName(QStringLiteral("projectsMenu"));
    // The helper is given two functions, one for an entry's title and one for what choosing it
    // does, so the list of projects is not walked here.
    projectMenuItems(
        *projects, [](const StarterProjects::Project& project) { return project.name; },
        [&model](const StarterProjects::Project& project) { StarterDesigns(model).openStarterProject(project); });
    menu.setSeparatorsCollapsible(true);
}

} // namespace kc
