#pragma once

#include "app/ui/shell/LaunchArguments.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/WindowParts.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

namespace kc {

class ActivationGuard;
class AppModel;
class Defaults;
class FileDialogs;
class MenuRegistry;
class TerminationSignals;
class UrlOpener;
class UsageReports;
struct SystemServices;

// The application for the life of the process: it owns the one model (made on first use, on
// the UI thread) and the activation guard, the menu bar's registry and the views that fill the
// window's slots, and it opens, reopens and quits the window "main".
//
// Closing the window leaves the process running with the model, its design, history and link.
// Quit asks whether to save a design with unsaved changes first; SIGTERM, SIGINT and SIGHUP
// cannot ask and quit at once. Before the process ends, work the window streams to the laser (over
// any link) is stopped (see `QuitSafety`).
class KestrelcutApp : public QObject {
    Q_OBJECT

public:
    using ViewFactory = std::function<QWidget*(MainWindow& window)>;
    // Attaches a sheet's presentations (on `window.presentations()`) to a new window.
    using SheetAttacher = std::function<void(MainWindow& window)>;

    // `services` must outlive the application. `arguments` are those after the program's name.
    KestrelcutApp(SystemServices& services, const QStringList& arguments, QObject* parent = nullptr);
    ~KestrelcutApp() override;

    AppModel& model();
    bool hasModel() const { return model_ != nullptr; }
    ActivationGuard& activation() const { return *activation_; }
    Defaults& defaults() const;
    UrlOpener& urlOpener() const;
    FileDialogs& fileDialogs() const;
    const LaunchArguments& arguments() const { return arguments_; }
    MenuRegistry& menus() const { return *menus_; }

    // The settings the Laser menu switches, with their defaults when never stored.
    bool skipBurnChecklist() const;
    void setSkipBurnChecklist(bool skip);
    bool shareLaserInfo() const;
    void setShareLaserInfo(bool share);
    bool burnShout() const;
    void setBurnShout(bool shout);

    // The view that fills `slot` in every window built from now on.
    void setView(MainWindow::Slot slot, ViewFactory make);
    const ViewFactory* view(MainWindow::Slot slot) const;

    // The item that stands at `place` in the toolbar of every window built from now on; a
    // factory that gives nothing leaves the place empty in that window.
    void setToolbarItem(ToolbarPlace place, ViewFactory make);
    const ViewFactory* toolbarItem(ToolbarPlace place) const;

    // The sheet every window built from now on attaches; the controls that raise it show only
    // once it is there.
    void setSheet(WindowSheet sheet, SheetAttacher attach);
    const SheetAttacher* sheet(WindowSheet sheet) const;
    bool hasSheet(WindowSheet which) const { return sheet(which) != nullptr; }

    // Files handed to the application (dropped on the canvas, named on the command line) go to
    // `open` one at a time. Until it is set nothing is opened and drops are refused.
    void setFileOpener(std::function<void(const QUrl& file)> open);
    bool opensFiles() const { return bool(openFile_); }
    // Hands over the regular files among `files`, in order. A folder, a named pipe or a device
    // is passed over silently: reading one could block the window or never end.
    void openFiles(const QList<QUrl>& files);
    // A local file named on the command line or handed over that is not a regular file (gone,
    // unreadable, a folder, a pipe): the opener takes it all the same, for its readers refuse
    // anything but a regular file before reading and say that the file could not be opened.
    void reportUnopenable(const QUrl& file);

    // The open window, if any.
    MainWindow* window() const { return window_; }
    // Shows the window, building a new one on the same model when none is open. It does not
    // ask the desktop to bring the application forward.
    MainWindow& showWindow();
    // Shows the window (a new one when none is open), puts it in front and asks for the focus;
    // the desktop may refuse it.
    void bringWindowForward();
    // Saves the design as File ▸ Save does (asking for a file when it has none) and tells
    // `done` whether it was written: false when it failed or the user cancelled.
    using DesignSaver = std::function<void(std::function<void(bool saved)> done)>;
    void setDesignSaver(DesignSaver save);

    // The Quit command: a design with unsaved changes brings the question "Save changes to …
    // before quitting?" over the window first (Save, Don't Save, Cancel); Save quits only once
    // the design is written. Otherwise it quits at once.
    void quitAsking();
    // Ends the event loop; nothing is asked and nothing saved.
    void quit();
    // From now on a termination signal ends the process within a second even while the window's
    // thread is busy: what the window streams to the laser is reset first, through the link's own
    // thread (see `TerminationSignals`). The program does this; tests that run the application
    // inside their own process do not.
    void endProcessWhenSignalled();

signals:
    // A window's content came on screen for the first time.
    void windowShown(kc::MainWindow& window);

private:
    void registerMenuItems();
    void sendInstallPing();
    void stopLaserBeforeQuit();
    std::function<void()> laserStopFromAnyThread() const;

    SystemServices& services_;
    LaunchArguments arguments_;
    std::unique_ptr<ActivationGuard> activation_;
    std::unique_ptr<AppModel> model_;
    // The installation count and the model's laser reports; made by the launch's ping.
    UsageReports* usageReports_ = nullptr;
    MenuRegistry* menus_ = nullptr;
    TerminationSignals* terminationSignals_ = nullptr;
    QMap<MainWindow::Slot, ViewFactory> views_;
    QMap<ToolbarPlace, ViewFactory> toolbarItems_;
    QMap<WindowSheet, SheetAttacher> sheets_;
    std::function<void(const QUrl&)> openFile_;
    DesignSaver saveDesign_;
    QPointer<MainWindow> window_;
    QPointer<QWidget> quitQuestion_;
};

} // namespace kc
