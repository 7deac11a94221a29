/*
 * Turns menu rows into actions, keeps their state in step with the model and builds menus from
 * them. The constructor takes over the table's rows in order; each add call finds its row,
 * attaches callbacks and rules, and ends in `registered`, which sets the text and announces the
 * change. The first `fillMenuBar` connects to the model and computes the rows registered so far.
 * From then on a changed field only marks the rows that read it, and the notice closing the batch
 * recomputes them. Opening a menu recomputes its rows as well.
 */
#include "app/ui/shell/MenuRegistry.h"

#include "app/ui/shell/MenuTable.h"
#include "app/ui/shell/TextFields.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidgetAction>

#include <algorithm>
#include <utility>

namespace kc {

namespace {

// A view inside a menu: each menu that shows it gets a view of its own.
class ViewAction final : public QWidgetAction {
public:
    ViewAction(std::function<QWidget*(QWidget*)> make, QObject* parent)
        : QWidgetAction(parent)
        , make_(std::move(make))
    {
    }

protected:
    QWidget* createWidget(QWidget* parent) override { return make_(parent); }

private:
    std::function<QWidget*(QWidget*)> make_;
};

// Registering a row the tables do not hold, twice, as the wrong kind or without the rule it
// needs is a mistake of the program, caught by the first run that reaches it.
[[noreturn]] void misuse(const char* what, const QString& id)
{
    qFatal("%s: %s", what, qPrintable(id));
}

// Hands the text field with the focus the key press the menu item stands for.
void pressKeyInTextField(const QKeySequence& shortcut)
{
    QWidget* field = QApplication::focusWidget();
    if (shortcut.isEmpty() || !field)
        return;
    const QKeyCombination combination = shortcut[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    QApplication::sendEvent(field, &release);
}

} // namespace

// Entries live on the heap, so the pointers that the callbacks keep stay valid when `insertRow`
// shifts the vector.
struct MenuRegistry::Entry {
    MenuRow row;
    bool registered = false;
    QAction* action = nullptr; // none for a divider or a picker
    MenuRule enabled;          // the registration's rule, else the table's
    MenuRule isOn;             // toggles
    // Set for pickers only; a non-null group is what marks an entry as a picker when menus are
    // built and refreshed.
    QActionGroup* options = nullptr;
    std::function<int(const AppModel&)> chosen;
    QList<AppModel::Field> chosenReads;
    bool due = false; // a field it reads changed in the batch being announced

    // A field missing from all these lists does not trigger a recomputation; the row then catches
    // up only when its menu opens.
    bool reads(AppModel::Field field) const
    {
        return enabled.reads.contains(field) || row.shown.reads.contains(field) || isOn.reads.contains(field)
            || chosenReads.contains(field);
    }
};

MenuRegistry::MenuRegistry(std::function<AppModel&()> model, QObject* parent)
    : QObject(parent)
    , model_(std::move(model))
{
    for (MenuRow& row : MenuTable::rows()) {
        auto entry = std::make_unique<Entry>();
        entry->row = std::move(row);
        entries_.push_back(std::move(entry));
    }
}

MenuRegistry::~MenuRegistry() = default;

// Finds the row a registration is for and ends the process if it is absent, taken or of another
// kind. The row is not marked here: `registered` does that once the caller has filled the entry.
MenuRegistry::Entry& MenuRegistry::entryFor(const QString& id, MenuRow::Kind kind)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& entry) { return entry->row.id == id; });
    if (found == entries_.end())
        misuse("no menu row", id);
    Entry& entry = **found;
    if (entry.registered)
        misuse("menu row registered twice", id);
    if (entry.row.kind != kind)
        misuse("menu row registered as another kind", id);
    return entry;
}

QAction* MenuRegistry::addCommand(const QString& id, std::function<void()> run, MenuRule enabled)
{
    Entry& entry = entryFor(id, MenuRow::Kind::command);
    if (!enabled && entry.row.featureSuppliesRule)
        misuse("menu row registered without its enabling rule", id);
    entry.enabled = enabled ? std::move(enabled) : entry.row.enabled;
    entry.action = new QAction(this);
    const bool textFieldsFirst = entry.row.textFieldsFirst;
    const QKeySequence shortcut = entry.row.shortcut;
    // The focus is looked up at each trigger, not at registration, so the same item can act on a
    // text field now and run its command later.
    connect(entry.action, &QAction::triggered, this, [run = std::move(run), textFieldsFirst, shortcut] {
        if (textFieldsFirst && isTextField(QApplication::focusWidget()))
            pressKeyInTextField(shortcut);
        else
            run();
    });
    registered(entry);
    return entry.action;
}

QAction* MenuRegistry::addToggle(const QString& id, MenuRule isOn, std::function<void(bool)> turn, MenuRule enabled)
{
    Entry& entry = entryFor(id, MenuRow::Kind::toggle);
    entry.enabled = enabled ? std::move(enabled) : entry.row.enabled;
    entry.isOn = std::move(isOn);
    entry.action = new QAction(this);
    entry.action->setCheckable(true);
    Entry* kept = &entry;
    connect(entry.action, &QAction::triggered, this, [this, kept, turn = std::move(turn)](bool on) {
        turn(on);
        // A click has already flipped the check mark. If `turn` leaves the model as it was, no
        // change notice follows, and this puts the mark back to what `isOn` says.
        refresh(*kept);
    });
    registered(entry);
    return entry.action;
}

void MenuRegistry::addPicker(const QString& id, const QStringList& options,
                             std::function<int(const AppModel&)> chosen, QList<AppModel::Field> reads,
                             std::function<void(int)> choose)
{
    Entry& entry = entryFor(id, MenuRow::Kind::picker);
    entry.chosen = std::move(chosen);
    entry.chosenReads = std::move(reads);
    entry.options = new QActionGroup(this);
    entry.options->setExclusive(true);
    Entry* kept = &entry;
    for (int index = 0; index < options.size(); ++index) {
        QAction* option = entry.options->addAction(options[index]);
        option->setCheckable(true);
        connect(option, &QAction::triggered, this, [this, kept, index, choose] {
            choose(index);
            // The group has already checked the clicked option; this returns the mark to the
            // model's choice if `choose` did not take it over.
            refresh(*kept);
        });
    }
    registered(entry);
}

void MenuRegistry::addView(const QString& id, std::function<QWidget*(QWidget* parent)> make)
{
    Entry& entry = entryFor(id, MenuRow::Kind::view);
    entry.action = new ViewAction(std::move(make), this);
    registered(entry);
}

// The new row takes the menu of the row it follows and stays hidden until an add call registers
// it. It goes directly behind `after`: inserting X and then Y after A gives A, Y, X.
void MenuRegistry::insertRow(const QString& after, MenuRow row)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& entry) { return entry->row.id == after; });
    if (found == entries_.end())
        misuse("no menu row", after);
    row.menu = (*found)->row.menu;
    auto entry = std::make_unique<Entry>();
    entry->row = std::move(row);
    entries_.insert(std::next(found), std::move(entry));
    emit rowsChanged();
}

void MenuRegistry::registered(Entry& entry)
{
    // The entry must have its action or options by now, because the refresh and the listeners of
    // `rowsChanged` below use them.
    entry.registered = true;
    if (entry.action) {
        const MenuRow& row = entry.row;
        // The text after a tab appears in the menu's shortcut column without making the key a
        // shortcut of the action.
        if (row.shortcutShownOnly && !row.shortcut.isEmpty())
            entry.action->setText(row.title + QLatin1Char('\t') + row.shortcut.toString(QKeySequence::NativeText));
        else
            entry.action->setText(row.title);
        if (!row.shortcutShownOnly)
            entry.action->setShortcut(row.shortcut);
    }
    if (listening_)
        refresh(entry);
    emit rowsChanged();
}

// Also null for a registered picker, which has options instead of a single action.
QAction* MenuRegistry::action(const QString& id) const
{
    for (const auto& entry : entries_) {
        if (entry->row.id == id)
            return entry->registered ? entry->action : nullptr;
    }
    return nullptr;
}

QList<QAction*> MenuRegistry::pickerOptions(const QString& id) const
{
    for (const auto& entry : entries_) {
        if (entry->row.id == id && entry->options)
            return entry->options->actions();
    }
    return {};
}

void MenuRegistry::listenToModel()
{
    // Runs its body once, since connecting again for every menu bar would deliver each notice
    // several times.
    if (listening_)
        return;
    listening_ = &model_();
    connect(listening_, &AppModel::changed, this, &MenuRegistry::fieldChanged);
    connect(listening_, &AppModel::changesSent, this, &MenuRegistry::refreshDue);
    for (const auto& entry : entries_) {
        if (entry->registered)
            refresh(*entry);
    }
}

// `setChecked` does not emit `triggered`, so updating the marks here never calls `turn` or
// `choose`. A missing rule counts as true.
void MenuRegistry::refresh(Entry& entry)
{
    if (!listening_)
        return;
    const AppModel& model = *listening_;
    if (entry.action) {
        entry.action->setEnabled(!entry.enabled || entry.enabled.holds(model));
        entry.action->setVisible(!entry.row.shown || entry.row.shown.holds(model));
        if (entry.isOn)
            entry.action->setChecked(entry.isOn.holds(model));
    }
    if (entry.options) {
        const int chosen = entry.chosen(model);
        const QList<QAction*> options = entry.options->actions();
        for (int index = 0; index < options.size(); ++index)
            options[index]->setChecked(index == chosen);
    }
}

void MenuRegistry::refreshMenu(const QString& menu)
{
    for (const auto& entry : entries_) {
        if (entry->registered && entry->row.menu == menu)
            refresh(*entry);
    }
}

void MenuRegistry::fieldChanged(AppModel::Field field)
{
    for (const auto& entry : entries_) {
        if (entry->registered && entry->reads(field))
            entry->due = true;
    }
}

void MenuRegistry::refreshDue()
{
    for (const auto& entry : entries_) {
        // The mark is cleared before the refresh, so a change noted while the row is being
        // computed is not lost.
        if (std::exchange(entry->due, false))
            refresh(*entry);
    }
}

void MenuRegistry::fillMenuBar(QMenuBar& bar)
{
    listenToModel();
    // Clearing the bar removes its entries but does not delete the menus, which are its children.
    // They are collected before new ones are added and deleted here; the shared actions belong to
    // the registry and survive.
    const QList<QMenu*> previous = bar.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
    bar.clear();
    qDeleteAll(previous);
    for (const QString& title : MenuTable::menus()) {
        if (QMenu* menu = buildMenu(title, &bar))
            bar.addMenu(menu);
    }
}

// Returns null when no row of the menu is registered, and the caller then leaves the menu out.
QMenu* MenuRegistry::buildMenu(const QString& title, QWidget* parent)
{
    QMenu* menu = nullptr;
    bool dividerDue = false;
    for (const auto& entry : entries_) {
        const MenuRow& row = entry->row;
        if (row.menu != title)
            continue;
        if (row.kind == MenuRow::Kind::divider) {
            // A divider is only remembered, and drawn when another registered row follows. For
            // divider, A, divider, divider, B, divider the result is A, separator, B: the first
            // comes before any menu exists, the middle two merge, and the last has no row after
            // it.
            dividerDue = menu != nullptr;
            continue;
        }
        if (!entry->registered)
            continue;
        if (!menu) {
            // "&" marks the key that opens the menu together with Alt.
            menu = new QMenu(QLatin1Char('&') + title, parent);
            connect(menu, &QMenu::aboutToShow, this, [this, title] { refreshMenu(title); });
        }
        // Dividers between rows that are hidden by their rules fold away with QMenu's collapsing.
        if (dividerDue)
            menu->addSeparator();
        dividerDue = false;
        if (entry->options) {
            // The submenu is new for each menu built, while the option actions in it are shared,
            // so one refresh updates them everywhere.
            QMenu* picker = menu->addMenu(row.title);
            picker->addActions(entry->options->actions());
        } else {
            menu->addAction(entry->action);
        }
    }
    if (menu)
        menu->setSeparatorsCollapsible(true);
    return menu;
}

} // namespace kc
