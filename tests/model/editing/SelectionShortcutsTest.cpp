/*
 * Runs a table of key presses through the selection shortcuts and checks what each one does. Each
 * row builds its own four-item design, sets a selection, asks which command the key means, then
 * lets the handler act on the same key. The two answers must agree: the handler returns true
 * exactly when a command was found. The resulting document or selection is then compared with what
 * that command should leave behind.
 */
#include "app/model/editing/SelectionShortcuts.h"
#include "app/model/editing/Selection.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::EditingFixture;
using Command = SelectionShortcuts::Command;

TEST(SelectionShortcuts, OnlyTheExactKeysActAndOnlyWhenTheyApply)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    // twoLoose is items 0 and 1, which share no group; oneLoose is item 0; twoGrouped is items 2
    // and 3, the whole of one group.
    enum class Selected { twoLoose, oneLoose, twoGrouped };
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool capsLock;
        bool editingText;
        Selected selected;
        // Empty means the key passes on: no command, the handler returns false, and both document
        // and selection stay as they were.
        std::optional<Command> command;
    };
    // Modifiers must match exactly, so one extra flag such as Alt, Meta or Keypad turns a shortcut
    // off, and so does Caps Lock. Text editing blocks only Ctrl+A; Ctrl+G still groups.
    const Case cases[] = {
        {"Ctrl+G, two loose items", Qt::Key_G, ctrl, false, false, Selected::twoLoose, Command::group},
        {"Ctrl+G while editing text still groups", Qt::Key_G, ctrl, false, true, Selected::twoLoose, Command::group},
        {"Ctrl+G, one item: passes on", Qt::Key_G, ctrl, false, false, Selected::oneLoose, std::nullopt},
        {"Ctrl+G, a whole group: passes on", Qt::Key_G, ctrl, false, false, Selected::twoGrouped, std::nullopt},
        {"Shift+Ctrl+G, grouped items", Qt::Key_G, shiftCtrl, false, false, Selected::twoGrouped, Command::ungroup},
        {"Shift+Ctrl+G, nothing grouped: passes on", Qt::Key_G, shiftCtrl, false, false, Selected::twoLoose,
         std::nullopt},
        {"Alt+Ctrl+G", Qt::Key_G, ctrl | Qt::AltModifier, false, false, Selected::twoLoose, std::nullopt},
        {"Ctrl+G with Caps Lock", Qt::Key_G, ctrl, true, false, Selected::twoLoose, std::nullopt},
        {"Ctrl+G on the keypad", Qt::Key_G, ctrl | Qt::KeypadModifier, false, false, Selected::twoLoose,
         std::nullopt},
        {"Meta+Ctrl+G", Qt::Key_G, ctrl | Qt::MetaModifier, false, false, Selected::twoLoose, std::nullopt},
        {"G alone", Qt::Key_G, Qt::NoModifier, false, false, Selected::twoLoose, std::nullopt},
        {"Ctrl+A", Qt::Key_A, ctrl, false, false, Selected::oneLoose, Command::selectAll},
        {"Ctrl+A editing text: passes on", Qt::Key_A, ctrl, false, true, Selected::oneLoose, std::nullopt},
        {"Alt+Ctrl+A", Qt::Key_A, ctrl | Qt::AltModifier, false, false, Selected::oneLoose, std::nullopt},
        {"Meta+Ctrl+A", Qt::Key_A, ctrl | Qt::MetaModifier, false, false, Selected::oneLoose, std::nullopt},
        {"Shift+Ctrl+A", Qt::Key_A, shiftCtrl, false, false, Selected::oneLoose, std::nullopt},
        {"Ctrl+A with Caps Lock", Qt::Key_A, ctrl, true, false, Selected::oneLoose, std::nullopt},
        {"Ctrl+S", Qt::Key_S, ctrl, false, false, Selected::twoLoose, std::nullopt},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        const QUuid group = QUuid::createUuid();
        f.design({f.item(0, 0, 10, 10), f.item(20, 0, 10, 10), f.item(40, 0, 10, 10, group),
                  f.item(60, 0, 10, 10, group)});
        const ItemIDs selected = c.selected == Selected::twoLoose ? f.ids({0, 1})
                                 : c.selected == Selected::oneLoose ? f.ids({0})
                                                                     : f.ids({2, 3});
        Selection(f.app).selectItems(selected);
        // Copied after selecting, so a difference found later comes from the key alone.
        const Document before = f.app.document();
        const SelectionShortcuts::Key key{c.key, c.modifiers, c.capsLock};

        // The query has to come before the handler, because handling changes what the answer
        // depends on. Once Ctrl+G has joined items 0 and 1 they are a whole group, for which the
        // same key passes on.
        EXPECT_EQ(SelectionShortcuts::command(f.app, key, c.editingText), c.command) << c.name;
        EXPECT_EQ(handleSelectionShortcut(f.app, key, c.editingText), c.command.has_value()) << c.name;

        const std::vector<JobItem>& items = f.app.document().items;
        if (!c.command) {
            EXPECT_EQ(f.app.document(), before) << c.name;
            EXPECT_EQ(Selection::selectedIDs(f.app), selected) << c.name;
        } else if (*c.command == Command::group) {
            // The first operand matters: two items without a group would also compare equal.
            EXPECT_TRUE(items[0].groupID && items[0].groupID == items[1].groupID) << c.name;
        } else if (*c.command == Command::ungroup) {
            EXPECT_FALSE(items[2].groupID || items[3].groupID) << c.name;
        } else {
            // The Ctrl+A row starts from item 0 alone, so the other three, grouped ones included,
            // must have been added.
            EXPECT_EQ(Selection::selectedIDs(f.app), f.ids({0, 1, 2, 3})) << c.name;
        }
    }
}

} // namespace
} // namespace kc
