#pragma once

#include <Qt>

#include <optional>

namespace kc {

class AppModel;

// Ctrl+G groups the selection, Shift+Ctrl+G ungroups it and Ctrl+A selects every item of the
// design wherever the key focus lies in the main window, except that Ctrl+A in a text being
// edited keeps its own meaning. Only those exact modifiers count: any further one (Alt, Meta,
// the keypad, Caps Lock) lets the key pass on untouched, and so does a key whose command does
// not apply now (Group with one item selected), so that it reaches the menus as usual.
namespace SelectionShortcuts {

// A key press as the shortcuts read it. Qt's modifiers do not carry Caps Lock, so the caller
// tells it apart where the platform can.
struct Key {
    int key = 0; // a Qt::Key
    Qt::KeyboardModifiers modifiers;
    bool capsLock = false;
};

enum class Command { group, ungroup, selectAll };

// What the key does to the design now; nothing when it passes on. `editingText`: the key focus
// is on a widget that takes typed text.
std::optional<Command> command(const AppModel& model, const Key& key, bool editingText);

} // namespace SelectionShortcuts

// Runs the key's command; true when the key was handled and must go no further.
bool handleSelectionShortcut(AppModel& model, const SelectionShortcuts::Key& key, bool editingText);

} // namespace kc
