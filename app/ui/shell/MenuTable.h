/*
 * Declares the menu bar's table and the identifiers that tie its rows to the code that uses them.
 * Each identifier is the menu's lower-case name, a dot and the row's own name; the table stores it
 * as a QString, so rows are told apart by text and not by address. The strings must stay unique,
 * since two rows with the same text could not be told apart.
 */
#pragma once

#include "app/ui/shell/MenuRow.h"

#include <vector>

namespace kc {

// The identifiers of the menu bar's rows, by menu, and the rows themselves in menu order.
namespace MenuItems {

// Being inline, each array is one object shared by all files that include this header. Keep the
// text to Latin-1, because the table reads it that way.
inline constexpr char newDesign[] = "file.newDesign";
inline constexpr char open[] = "file.open";
inline constexpr char addText[] = "file.addText";
inline constexpr char exportGCode[] = "file.exportGCode";
inline constexpr char closeWindow[] = "file.closeWindow";
inline constexpr char save[] = "file.save";
inline constexpr char saveAs[] = "file.saveAs";
inline constexpr char exportSVG[] = "file.exportSVG";
inline constexpr char exportSelectionSVG[] = "file.exportSelectionSVG";
inline constexpr char quit[] = "file.quit";

inline constexpr char undo[] = "edit.undo";
inline constexpr char redo[] = "edit.redo";
inline constexpr char rotateRight[] = "edit.rotateRight";
inline constexpr char rotateLeft[] = "edit.rotateLeft";
// The text is "edit.delete", unlike the constant's name; delete is a C++ keyword and could not be
// the name itself.
inline constexpr char deleteSelection[] = "edit.delete";
inline constexpr char selectAllObjects[] = "edit.selectAllObjects";
inline constexpr char duplicate[] = "edit.duplicate";
inline constexpr char group[] = "edit.group";
inline constexpr char ungroup[] = "edit.ungroup";

// The prefix repeats the menu the row is listed under but does not place it there: the table
// passes the menu separately, so moving a row means changing it there too.
inline constexpr char weld[] = "shape.weld";
inline constexpr char subtract[] = "shape.subtract";
inline constexpr char intersect[] = "shape.intersect";
inline constexpr char breakApart[] = "shape.breakApart";
inline constexpr char simplify[] = "shape.simplify";
inline constexpr char stencil[] = "shape.stencil";
inline constexpr char stencilSettings[] = "shape.stencilSettings";
inline constexpr char selectSameLayer[] = "shape.selectSameLayer";
inline constexpr char makeSheets[] = "shape.makeSheets";

inline constexpr char emergencyStop[] = "laser.emergencyStop";
inline constexpr char home[] = "laser.home";
inline constexpr char unlock[] = "laser.unlock";
inline constexpr char frame[] = "laser.frame";
inline constexpr char rotary[] = "laser.rotary";
inline constexpr char rotarySetup[] = "laser.rotarySetup";
inline constexpr char lineUpBeam[] = "laser.lineUpBeam";
inline constexpr char burnChecklist[] = "laser.burnChecklist";
inline constexpr char zAxis[] = "laser.zAxis";
inline constexpr char myLaser[] = "laser.myLaser";
inline constexpr char addMyLaser[] = "laser.addMyLaser";
inline constexpr char shareLaserInfo[] = "laser.shareLaserInfo";
inline constexpr char burnShout[] = "laser.burnShout";

// Here too the text differs from the constant's name, so search for both when tracing this row.
inline constexpr char showWindow[] = "window.kestrelcut";

inline constexpr char whatsNew[] = "help.whatsNew";
inline constexpr char showTour[] = "help.showTour";
inline constexpr char sendFeedback[] = "help.sendFeedback";
inline constexpr char support[] = "help.support";
inline constexpr char checkForUpdates[] = "help.checkForUpdates";
inline constexpr char checkAutomatically[] = "help.checkAutomatically";

} // namespace MenuItems

namespace MenuTable {

// The menus in bar order.
QStringList menus();
// Every row of every menu, in menu order.
std::vector<MenuRow> rows();

} // namespace MenuTable
} // namespace kc
