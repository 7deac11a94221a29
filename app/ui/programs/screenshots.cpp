// Renders named states of the window to PNG files, for people to look at. Run under a virtual
// X server (`make screenshots`): each state gets a fresh application on preferences that start
// empty, and the picture is taken from the screen, so dialogs over the window are in it.
#include "app/model/core/AppModel.h"
#include "app/ui/editing/FileCommands.h"
#include "app/ui/shell/ApplicationIdentity.h"
#include "app/ui/shell/Icons.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"
#include "app/ui/shell/SystemServices.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <cstdio>
#include <functional>

namespace {

using kc::KestrelcutApp;
using kc::MainWindow;

// One picture: its file name, the window's size and what is set up before it is taken.
struct ScreenshotState {
    const char* name;
    QSize size; // empty: the smallest the window allows
    std::function<void(KestrelcutApp&, MainWindow&)> prepare;
};

void openMenu(MainWindow& window, const char* title)
{
    for (QAction* action : window.menuBar()->actions()) {
        if (action->menu() && action->menu()->title().remove(QLatin1Char('&')) == QLatin1String(title))
            window.menuBar()->setActiveAction(action);
    }
}

const std::vector<ScreenshotState>& states()
{
    static const std::vector<ScreenshotState> table{
        {"main-window-empty", MainWindow::defaultSize, {}},
        {"main-window-minimum", {}, {}},
        {"problem-alert", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             app.model().setLastError(QStringLiteral(
                 "Rotary is on, so the laser can't home: the roller has no end switch. Turn Rotary off in the "
                 "Laser menu and plug the Y motor back in first."));
         }},
        {"laser-menu", MainWindow::defaultSize, [](KestrelcutApp&, MainWindow& window) { openMenu(window, "Laser"); }},
        {"open-dialog", MainWindow::defaultSize,
         [](KestrelcutApp& app, MainWindow&) {
             kc::FileCommands::registerWith(app);
             app.menus().action(QString::fromLatin1(kc::MenuItems::open))->trigger();
         }},
    };
    return table;
}

// Lets the window system catch up: the window mapped, laid out and painted, dialogs opened.
void settle(QWindow* window)
{
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && !(window && window->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QDeadlineTimer painted(500);
    while (!painted.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool take(const ScreenshotState& state, const QDir& folder)
{
    kc::SystemServices services = kc::SystemServices::inMemory();
    KestrelcutApp app(services, {QStringLiteral("--demo")});
    MainWindow& window = app.showWindow();
    window.move(0, 0);
    window.resize(state.size.isEmpty() ? window.minimumSize() : state.size);
    settle(window.windowHandle());
    if (state.prepare) {
        state.prepare(app, window);
        settle(window.windowHandle());
    }

    const QRect area = window.frameGeometry();
    const QPixmap picture = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    const QString path = folder.filePath(QString::fromLatin1(state.name) + QStringLiteral(".png"));
    if (!picture.save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s (%d × %d)\n", qPrintable(path), area.width(), area.height());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    kc::applyApplicationIdentity();
    kc::Icons::installFallbackTheme();
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: kestrelcut-screenshots <folder>\n");
        return 2;
    }
    const QDir folder(arguments.at(1));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "could not make %s\n", qPrintable(folder.path()));
        return 1;
    }
    bool allTaken = true;
    for (const ScreenshotState& state : states())
        allTaken = take(state, folder) && allTaken;
    return allTaken ? 0 : 1;
}
