#pragma once

#include "app/ui/shell/MenuRow.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QWidget;

namespace kc {

// The menu bar as data: the rows of the menu tables (`MenuTable`), each shown once the feature
// that owns its operation registers it, never as a dead entry before. Every registered row has
// one action for the whole process, shared by the menu bars of the windows; its enabled state
// follows the model's change notices for the fields its rule reads, so that a disabled item's
// key is off whether or not a menu is open.
//
// Features register at start-up, before the first window; a later registration rebuilds the
// open window's menus.
class MenuRegistry : public QObject {
    Q_OBJECT

public:
    // `model` gives the process's model; it is first asked for when a rule is computed.
    explicit MenuRegistry(std::function<AppModel&()> model, QObject* parent = nullptr);
    ~MenuRegistry() override;

    // A command row. `enabled`, when given, takes the place of the table's rule: rows whose rule
    // needs the feature's own computation must be given one.
    QAction* addCommand(const QString& id, std::function<void()> run, MenuRule enabled = {});
    // A toggle row: `isOn` is shown (computed again after changes of the fields it reads and
    // whenever its menu opens), and `turn` receives the new state the user picked.
    QAction* addToggle(const QString& id, MenuRule isOn, std::function<void(bool)> turn, MenuRule enabled = {});
    // A picker row: a submenu of exclusive options, the `chosen` one checked.
    void addPicker(const QString& id, const QStringList& options, std::function<int(const AppModel&)> chosen,
                   QList<AppModel::Field> reads, std::function<void(int)> choose);
    // A view row: `make` builds the view for each menu that shows it.
    void addView(const QString& id, std::function<QWidget*(QWidget* parent)> make);
    // A row that the menu tables do not hold, placed after the row `after`.
    void insertRow(const QString& after, MenuRow row);

    // The action of a registered row; null while the row is not registered.
    QAction* action(const QString& id) const;
    // The options of a registered picker, in order.
    QList<QAction*> pickerOptions(const QString& id) const;

    // Fills a window's menu bar with the menus that hold registered rows.
    void fillMenuBar(QMenuBar& bar);

signals:
    // A row was registered or inserted: menu bars must be filled again.
    void rowsChanged();

private:
    struct Entry;

    Entry& entryFor(const QString& id, MenuRow::Kind kind);
    void registered(Entry& entry);
    void listenToModel();
    void refresh(Entry& entry);
    void refreshMenu(const QString& menu);
    // The rows whose fields changed are computed again once the whole batch is announced, before
    // the change returns: a rule that reads several of its fields runs once.
    void fieldChanged(AppModel::Field field);
    void refreshDue();
    QMenu* buildMenu(const QString& title, QWidget* parent);

    std::function<AppModel&()> model_;
    AppModel* listening_ = nullptr;
    std::vector<std::unique_ptr<Entry>> entries_; // in menu order
};

} // namespace kc
