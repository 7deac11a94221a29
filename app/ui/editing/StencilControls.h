#pragma once

#include <QToolButton>

class QMenu;

namespace kc {

class AppModel;
class BarRow;

// The stencil bridges' settings as a menu button: its title is the bridge width and the bridges
// for each middle ("1.5 mm × 2"); its menu holds the two choices, each a submenu of checkable
// entries. Choosing one stores it, which makes the last stencil again while it is untouched.
class StencilSettings final : public QToolButton {
    Q_OBJECT

public:
    // `model` must outlive the button.
    explicit StencilSettings(AppModel& model, QWidget* parent = nullptr);

    // The title for the current settings.
    static QString title(const AppModel& model);

    QMenu& settingsMenu() const { return *menu_; }
    // Shows the current settings in the title and the checked entries.
    void refresh();

private:
    AppModel& model_;
    QMenu* menu_ = nullptr;
};

// The design bar's Stencil button and the settings menu beside it; the button is enabled while a
// selected item is a shape or text, the menu always.
void addStencilControls(BarRow& row, AppModel& model);

} // namespace kc
