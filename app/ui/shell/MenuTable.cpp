/*
 * Builds the contents of the menu bar as plain data: each row names its menu, identifier, title,
 * shortcut and the rule for when it is enabled. row() makes the basic row, small wrappers adjust a
 * copy of it, and one function per menu lists its rows in order; rows() then joins these lists.
 * The rules are shared constants that pair a test on the model with the model fields the test
 * depends on. No action is attached here, so a row is tied to what it does through its identifier.
 */
#include "app/ui/shell/MenuTable.h"

#include "app/model/machine/MachineControl.h"

namespace kc::MenuTable {

namespace {

using Field = AppModel::Field;
using Kind = MenuRow::Kind;

// Both the rows' menu member and the list from menus() take their text from these constants, so a
// title changed here stays the same in both. Like the rules below, they are namespace-scope
// objects: another file's static initialiser must not call rows() or menus(), as it could run
// before they are built.
const QString file = QStringLiteral("File");
const QString edit = QStringLiteral("Edit");
const QString shape = QStringLiteral("Shape");
const QString laser = QStringLiteral("Laser");
const QString window = QStringLiteral("Window");
const QString help = QStringLiteral("Help");

// A row with a rule but no shortcut passes {} to hold the shortcut's place. The identifier is read
// as Latin-1, while titles are QStrings and may hold characters such as "…" and "°".
MenuRow row(const QString& menu, const char* id, const QString& title, QKeySequence shortcut = {},
            MenuRule enabled = {})
{
    MenuRow made;
    made.id = QString::fromLatin1(id);
    made.menu = menu;
    made.title = title;
    made.shortcut = std::move(shortcut);
    made.enabled = std::move(enabled);
    return made;
}

// Takes the row by value and returns the changed copy, as the wrappers below do, so calls can be
// nested around row() inside a list.
MenuRow ofKind(MenuRow made, Kind kind)
{
    made.kind = kind;
    return made;
}

// Only sets the flag: the row's own enabled rule stays as row() left it, so no rule should be
// passed along with this wrapper.
MenuRow ruleFromFeature(MenuRow made)
{
    made.featureSuppliesRule = true;
    return made;
}

// The key sequence stays in the row for display. Without the flag, the key would have two owners:
// the menu row and the code that handles it already.
MenuRow keyHandledElsewhere(MenuRow made)
{
    made.shortcutShownOnly = true;
    return made;
}

MenuRow textFieldsFirst(MenuRow made)
{
    made.textFieldsFirst = true;
    return made;
}

// PortableText reads names such as "Ctrl" and "Del" the same way in every locale; NativeText would
// expect the platform's own, possibly translated, names.
QKeySequence keys(const char* text)
{
    return QKeySequence(QString::fromLatin1(text), QKeySequence::PortableText);
}

// Rules that read only the model's own fields.
const MenuRule designHasItems{[](const AppModel& model) { return !model.document().items.empty(); },
                              {Field::document}};
// A rule has two parts that must be kept in step: the test, and the fields whose change can alter
// its result. The undo and redo stacks are both covered by the document field.
const MenuRule undoable{[](const AppModel& model) { return !model.undoStack().empty(); }, {Field::document}};
const MenuRule redoable{[](const AppModel& model) { return !model.redoStack().empty(); }, {Field::document}};
// True as soon as either part of the selection holds something: with no primary selection but one
// extra object, the result is still true.
const MenuRule somethingSelected{
    [](const AppModel& model) { return model.selection().has_value() || !model.extraSelection().isEmpty(); },
    {Field::selection, Field::extraSelection}};
// Stricter than somethingSelected: with only extra objects selected this is false, so Duplicate is
// off while Export Selection as SVG stays on.
const MenuRule primarySelection{[](const AppModel& model) { return model.selection().has_value(); },
                                {Field::selection}};
// Asks for the link alone, so a busy, held or alarmed laser passes too. Rows that send work need
// readyForLines instead.
const MenuRule connected{[](const AppModel& model) { return model.connectionState().isConnected(); },
                         {Field::connectionState}};
// Emergency Stop also while a laser is searched for: it ends the search (and stops a laser the
// handshake has reached).
const MenuRule connectedOrSearching{[](const AppModel& model) {
                                        // While searching, isConnected() need not be true yet, so
                                        // the kind is tested separately.
                                        return model.connectionState().isConnected()
                                            || model.connectionState().kind == ConnectionState::Kind::searching;
                                    },
                                    {Field::connectionState}};
// A held laser (paused, or stopped by its door) is sent no line until it is resumed.
// Nor is one that reports other work, or has not yet confirmed a stop.
const MenuRule readyForLines{[](const AppModel& model) {
                                 // A refusal that holds something means no, hence the negation.
                                 // Status and stopAwaitsLaser appear in the field list but not in
                                 // this test, because they bear on the refusal worked out inside
                                 // machine().
                                 return model.connectionState().isConnected() && !model.isBusy()
                                     && model.laserHold() == LaserHold::none && !model.machine().readinessRefusal();
                             },
                             {Field::connectionState, Field::isBusy, Field::laserHold, Field::status,
                              Field::stopAwaitsLaser}};
// Differs from readyForLines in two ways: the rotary must be off, and the refusal is asked with
// idleOrAlarm, so that an alarm by itself does not rule out homing.
const MenuRule canHome{[](const AppModel& model) {
                           return model.connectionState().isConnected() && !model.isBusy() && !model.rotaryOn()
                               && model.laserHold() == LaserHold::none
                               && !model.machine().readinessRefusal(GrblConnection::Needs::idleOrAlarm);
                       },
                       {Field::connectionState, Field::isBusy, Field::rotaryOn, Field::laserHold, Field::status,
                        Field::stopAwaitsLaser}};
// Unlock ("$X") where homing is no way out of the lock: the laser has no homing, or the rotary is on.
const MenuRule canUnlock{[](const AppModel& model) {
                             // Either source is enough: with no alarm message but a status in the
                             // alarm state, this is true. The status may be empty, so it is tested
                             // before it is dereferenced.
                             const bool alarmed = model.alarmMessage().has_value()
                                 || (model.status() && model.status()->state == GrblStatus::State::alarm);
                             // Not again while one awaits the laser's answer.
                             return model.connectionState().isConnected() && alarmed
                                 && model.machine().unlocksInsteadOfHoming() && !model.unlockAwaitsLaser();
                         },
                         {Field::connectionState, Field::alarmMessage, Field::status, Field::rotaryOn,
                          Field::profile, Field::unlockAwaitsLaser}};
// Stacked sheets stay out of sight unless switched on or already in the design.
const MenuRule sheetsInUse{[](const AppModel& model) {
                               // A design without a sheet count counts as 0 and leaves the row
                               // hidden; a count of 1 shows it even with the setting off.
                               return model.defaults().boolValue(QStringLiteral("sheetsEnabled"))
                                   || model.document().sheetCount.value_or(0) >= 1;
                           },
                           {Field::document}};

// The order of this list is the order in the menu, dividers included. The two SVG exports differ
// in their rule: one needs any item in the design, the other a selection.
std::vector<MenuRow> fileRows()
{
    return {
        row(file, MenuItems::newDesign, QStringLiteral("New Design"), keys("Ctrl+N")),
        MenuRow::divider(file),
        row(file, MenuItems::open, QStringLiteral("Open…"), keys("Ctrl+O")),
        row(file, MenuItems::addText, QStringLiteral("Add Text"), keys("Ctrl+T")),
        MenuRow::divider(file),
        row(file, MenuItems::exportGCode, QStringLiteral("Export G-code…"), keys("Ctrl+Shift+E")),
        MenuRow::divider(file),
        row(file, MenuItems::closeWindow, QStringLiteral("Close Window"), keys("Ctrl+W")),
        MenuRow::divider(file),
        row(file, MenuItems::save, QStringLiteral("Save"), keys("Ctrl+S")),
        row(file, MenuItems::saveAs, QStringLiteral("Save As…"), keys("Ctrl+Shift+S")),
        MenuRow::divider(file),
        row(file, MenuItems::exportSVG, QStringLiteral("Export SVG…"), {}, designHasItems),
        row(file, MenuItems::exportSelectionSVG, QStringLiteral("Export Selection as SVG…"), {}, somethingSelected),
        MenuRow::divider(file),
        row(file, MenuItems::quit, QStringLiteral("Quit"), keys("Ctrl+Q")),
    };
}

// The wrappers around Delete, Group and Ungroup each set a different member, so their nesting
// order does not matter. Group and Ungroup take their rule from the feature; Delete carries none.
std::vector<MenuRow> editRows()
{
    return {
        row(edit, MenuItems::undo, QStringLiteral("Undo"), keys("Ctrl+Z"), undoable),
        row(edit, MenuItems::redo, QStringLiteral("Redo"), keys("Ctrl+Shift+Z"), redoable),
        MenuRow::divider(edit),
        row(edit, MenuItems::rotateRight, QStringLiteral("Rotate Design 90° Right"), keys("Ctrl+R"), designHasItems),
        row(edit, MenuItems::rotateLeft, QStringLiteral("Rotate Design 90° Left"), keys("Ctrl+Shift+R"),
            designHasItems),
        MenuRow::divider(edit),
        // The window routes the Delete and Backspace keys itself, and only while no text field has
        // the focus: as a shortcut, the key would be taken from the text fields.
        textFieldsFirst(
            keyHandledElsewhere(row(edit, MenuItems::deleteSelection, QStringLiteral("Delete"), keys("Del")))),
        MenuRow::divider(edit),
        row(edit, MenuItems::selectAllObjects, QStringLiteral("Select All Objects"), keys("Ctrl+Alt+A"),
            designHasItems),
        row(edit, MenuItems::duplicate, QStringLiteral("Duplicate"), keys("Ctrl+D"), primarySelection),
        // Ctrl+G and Ctrl+Shift+G belong to the selection-shortcut filter.
        keyHandledElsewhere(ruleFromFeature(row(edit, MenuItems::group, QStringLiteral("Group"), keys("Ctrl+G")))),
        keyHandledElsewhere(
            ruleFromFeature(row(edit, MenuItems::ungroup, QStringLiteral("Ungroup"), keys("Ctrl+Shift+G")))),
    };
}

std::vector<MenuRow> shapeRows()
{
    // Made ahead of the list because its shown rule is set directly, with no wrapper for it. The
    // row has two separate conditions: sheetsInUse decides whether it appears, the feature whether
    // it can be used.
    MenuRow makeSheets = ruleFromFeature(row(shape, MenuItems::makeSheets, QStringLiteral("Make Sheets from Picture")));
    makeSheets.shown = sheetsInUse;
    return {
        ruleFromFeature(row(shape, MenuItems::weld, QStringLiteral("Weld"))),
        ruleFromFeature(row(shape, MenuItems::subtract, QStringLiteral("Subtract"))),
        ruleFromFeature(row(shape, MenuItems::intersect, QStringLiteral("Intersect"))),
        MenuRow::divider(shape),
        ruleFromFeature(row(shape, MenuItems::breakApart, QStringLiteral("Break Apart"), keys("Ctrl+Shift+B"))),
        ruleFromFeature(row(shape, MenuItems::simplify, QStringLiteral("Simplify"))),
        MenuRow::divider(shape),
        ruleFromFeature(row(shape, MenuItems::stencil, QStringLiteral("Stencil"))),
        ofKind(row(shape, MenuItems::stencilSettings, QString()), Kind::view),
        MenuRow::divider(shape),
        row(shape, MenuItems::selectSameLayer, QStringLiteral("Select Same Layer"), {}, somethingSelected),
        MenuRow::divider(shape),
        makeSheets,
    };
}

// Emergency Stop has the widest rule of the machine commands and works while the laser is busy or
// held; Frame and Home do not. Toggle and picker rows get only their kind here, not their current
// value.
std::vector<MenuRow> laserRows()
{
    return {
        row(laser, MenuItems::emergencyStop, QStringLiteral("Emergency Stop"), keys("Ctrl+."), connectedOrSearching),
        row(laser, MenuItems::home, QStringLiteral("Home"), {}, canHome),
        row(laser, MenuItems::unlock, QStringLiteral("Unlock"), {}, canUnlock),
        row(laser, MenuItems::frame, QStringLiteral("Frame"), {}, readyForLines),
        MenuRow::divider(laser),
        ofKind(row(laser, MenuItems::rotary, QStringLiteral("Rotary (Roller)")), Kind::toggle),
        row(laser, MenuItems::rotarySetup, QStringLiteral("Rotary Setup…")),
        MenuRow::divider(laser),
        row(laser, MenuItems::lineUpBeam, QStringLiteral("Line Up the Beam…"), {}, connected),
        ofKind(
            row(laser, MenuItems::burnChecklist, QStringLiteral("Safety Checklist Before Every Burn")), Kind::toggle),
        ofKind(row(laser, MenuItems::zAxis, QStringLiteral("My Machine Has a Z Axis (Focus)")), Kind::picker),
        MenuRow::divider(laser),
        row(laser, MenuItems::myLaser, QStringLiteral("My Laser…")),
        row(laser, MenuItems::addMyLaser, QStringLiteral("Add My Laser…")),
        MenuRow::divider(laser),
        ofKind(row(laser, MenuItems::shareLaserInfo, QStringLiteral("Share Anonymous Laser Info")), Kind::toggle),
        ofKind(
            row(laser, MenuItems::burnShout, QStringLiteral("Say “Kestrel Cut!” When a Burn Finishes")), Kind::toggle),
    };
}

// The only menu with a single row and no divider.
std::vector<MenuRow> windowRows()
{
    return {
        row(window, MenuItems::showWindow, QStringLiteral("Kestrelcut"), keys("Ctrl+0")),
    };
}

std::vector<MenuRow> helpRows()
{
    return {
        row(help, MenuItems::whatsNew, QStringLiteral("What's New in Kestrelcut")),
        row(help, MenuItems::showTour, QStringLiteral("Show Tour")),
        row(help, MenuItems::sendFeedback, QStringLiteral("Send Feedback…")),
        row(help, MenuItems::support, QStringLiteral("Kestrelcut Support")),
        MenuRow::divider(help),
        row(help, MenuItems::checkForUpdates, QStringLiteral("Check for Updates…")),
        ofKind(row(help, MenuItems::checkAutomatically, QStringLiteral("Check for Updates Automatically")),
               Kind::toggle),
    };
}

} // namespace

// This order is written out by hand, as is the order of the parts in rows(); a new menu has to be
// added to both, at the same place.
QStringList menus()
{
    return {file, edit, shape, laser, window, help};
}

// Builds a fresh vector on each call, which the caller owns; changing it does not affect later
// calls.
std::vector<MenuRow> rows()
{
    std::vector<MenuRow> all;
    // The elements of a braced list are const, so each part is copied into a local variable, whose
    // rows can then be moved. With const auto& the move iterators would copy every string and rule
    // instead. File gives 16 entries with its dividers, so Edit starts at index 16.
    for (auto part : {fileRows(), editRows(), shapeRows(), laserRows(), windowRows(), helpRows()})
        all.insert(all.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    return all;
}

} // namespace kc::MenuTable
