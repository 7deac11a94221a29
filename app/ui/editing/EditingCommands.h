#pragma once

class QAbstractButton;
class QColor;

namespace kc {

class AppModel;
class KestrelcutApp;
class PresentationHost;

// The editing commands in the application: their rows of the File and Edit menus (New Design,
// Add Text, Undo, Redo, Delete, Select All Objects, Duplicate, Group, Ungroup), the selection
// keys and the confirmation before a design with items is cleared, in every main window.
namespace EditingCommands {

// Registers the rows with the application's menus; every main window shown from now on gets the
// selection keys and the clearing confirmation. Before the first window.
void registerWith(KestrelcutApp& app);

// "Clear everything?", shown over the host's window while the model asks for it.
void addClearConfirmation(PresentationHost& host, AppModel& model);

// Shows a button as one that throws work away (red text; the property "destructive" is true).
void markDestructive(QAbstractButton& button);

// The red of texts that throw work away.
QColor destructiveColor();

} // namespace EditingCommands

} // namespace kc
