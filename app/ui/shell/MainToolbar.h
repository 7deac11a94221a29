#pragma once

#include "app/ui/shell/WindowParts.h"

#include <QMap>
#include <QPointer>
#include <QToolBar>

class QMenu;
class QToolButton;

namespace kc {

class AppModel;
class KestrelcutApp;
class MainWindow;

// The window's one toolbar, fixed in place: the leading group (Delete, Add, Design, Fit to
// material), the connection pill in the middle, and the trailing group (Focus, Frame, the run
// buttons). Each place holds what a feature registered for it (`KestrelcutApp::setToolbarItem`)
// and is left out until then. The items keep no state: they follow the model's notices.
class MainToolbar final : public QToolBar {
    Q_OBJECT

public:
    // The choices of the Frame menu's two pickers, in menu order.
    struct Choice {
        const char* title;
        double value;
    };
    static const QList<Choice>& faintPowerChoices();
    static const QList<Choice>& frameSpeedChoices();

    explicit MainToolbar(MainWindow& window);

    // The widget standing at `place`; none while the place is empty.
    QWidget* item(ToolbarPlace place) const { return items_.value(place); }

    // Registers this toolbar's own items: Delete, Add, Design, Fit to material, Focus (once the
    // focus guide exists) and Frame. Before the first window.
    static void registerItems(KestrelcutApp& app);

    // The Add menu's content, for the toolbar's menu and for tests and screenshots.
    static void fillAddMenu(QMenu& menu, MainWindow& window);
    // The Art submenu's entries: the art library, then the two mascots.
    static void fillArtMenu(QMenu& menu, AppModel& model);
    // Starts a pen drawing: nothing selected, an empty stroke, and (on the next turn of the
    // event loop) no widget left holding the keyboard.
    static void startPenDrawing(AppModel& model);

private:
    QMap<ToolbarPlace, QPointer<QWidget>> items_;
};

} // namespace kc
