#pragma once

#include "app/ui/shell/LaunchRequest.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class QWindow;

namespace kc {

// Files the desktop hands to the application (command-line paths of the first launch, requests of
// later launches through `SingleInstance`) and the request to bring the window back. Files that
// arrive before the window attaches wait in `pending` and are handed over on the event-loop turn
// after it attaches; later ones go to the window at once, which is shown first when none is
// visible, and the application is brought forward after them.
//
// Only regular files are handed over: a pipe or a device could hold the reader for ever. A local
// file that is not one (gone, unreadable, a folder, a pipe) goes to the window's `unopenable`
// action instead, which tells the user it could not be opened; it neither shows nor activates the
// window and does not count as handed over. Anything that is not a local file is dropped, without
// a message.
//
// Everything runs on the UI thread.
class FileOpenDelegate : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const QUrl&)>;
    using WindowAction = std::function<void()>;

    // What the delegate asks of the desktop's windows.
    struct Desktop {
        // The first window, in the application's order, that is visible (not minimised) and can
        // be the main window (a plain top-level window, not a dialog, tool or popup); or null.
        std::function<QWindow*()> mainWindow;
        // Raises and activates the window; a non-empty token is the launcher's permission to
        // take the focus.
        std::function<void(QWindow*, const QByteArray& activationToken)> activate;
    };
    // The real desktop: the process's top-level windows, raised through the platform.
    static Desktop systemDesktop();

    explicit FileOpenDelegate(Desktop desktop = systemDesktop(), QObject* parent = nullptr);

    // Hands `urls` to the window now, or keeps them until it attaches. Returns whether they were
    // handed over now.
    bool receive(const QList<QUrl>& urls);
    // Connects the window: `handler` opens one file, `showWindow` opens the window again,
    // `unopenable` tells of a local file that cannot be opened. Replaces the earlier actions; files
    // waiting are handed to the new ones on the next turn.
    void attach(Handler handler, WindowAction showWindow, Handler unopenable = {});
    // Brings the main window forward, showing it first when none is visible.
    void bringWindowForward();
    // A later launch's request: its files, then, when none were handed over, the reopen.
    void handOver(const LaunchRequest& request);

    const QList<QUrl>& pending() const { return pending_; }
    const QList<QUrl>& pendingUnopenable() const { return pendingUnopenable_; }
    bool isAttached() const { return bool(handler_); }

    // Whether `url` may be handed to the window: a local path to a regular file.
    static bool isOpenable(const QUrl& url);
    // Whether `url` names a local file that cannot be handed over.
    static bool isUnopenable(const QUrl& url);

private:
    void activateMainWindow();

    Desktop desktop_;
    QList<QUrl> pending_;
    QList<QUrl> pendingUnopenable_;
    Handler handler_;
    WindowAction showWindow_;
    Handler unopenable_;
    QByteArray activationToken_;
};

} // namespace kc
