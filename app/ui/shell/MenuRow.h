#pragma once

#include "app/model/core/AppModel.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

namespace kc {

// A condition on the model and the fields it reads: it is computed again after every change of
// one of those fields, so that a disabled item's key is off even while no menu is open.
struct MenuRule {
    std::function<bool(const AppModel&)> holds;
    QList<AppModel::Field> reads;

    explicit operator bool() const { return bool(holds); }
};

// One row of the menu bar's tables: the menu it stands in, its text and key, and when it may be
// chosen. A row is only shown once the feature that owns its operation registers it
// (`MenuRegistry`); dividers show between shown rows only.
struct MenuRow {
    enum class Kind {
        command, // runs an operation
        toggle,  // shows and sets an on/off state
        picker,  // a submenu of exclusive options
        view,    // a small view inside the menu
        divider,
    };

    QString id; // empty for a divider
    QString menu;
    Kind kind = Kind::command;
    QString title;
    QKeySequence shortcut;
    // The key is shown beside the title but handled elsewhere (the window's own key handling, a
    // key filter), so that exactly one handler owns it: two shortcuts on one key cancel out.
    bool shortcutShownOnly = false;
    // While a text field has the focus the item acts on the text field, as its key would there.
    bool textFieldsFirst = false;
    MenuRule enabled; // none: always
    MenuRule shown;   // none: always
    // The rule needs a computation the owning feature supplies when it registers the row.
    bool featureSuppliesRule = false;

    static MenuRow divider(const QString& menu)
    {
        MenuRow row;
        row.menu = menu;
        row.kind = Kind::divider;
        return row;
    }
};

} // namespace kc
