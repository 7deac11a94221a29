/*
 * Takes files and reopen requests from the desktop and passes them to the handler that is
 * attached. Until there is one, receive() stores the URLs in two lists, and attach() later
 * delivers them through the event loop. handOver() sends a launch request down the same path and
 * adds its activation token, which the first activation uses up. Windows are found and activated
 * through the Desktop callbacks, so these can be replaced.
 */
#include "app/ui/shell/FileOpenDelegate.h"

#include "LaserCore/base/UserFile.h"
#include "app/ui/shell/DesktopActivation.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <utility>

namespace kc {

namespace {

bool canBeMainWindow(const QWindow* window)
{
    // Minimized windows and windows belonging to another do not count. If no other is found, the
    // callers ask showWindow_ for one.
    return window->isVisible() && !(window->windowStates() & Qt::WindowMinimized)
        && window->type() == Qt::Window && window->transientParent() == nullptr;
}

} // namespace

FileOpenDelegate::Desktop FileOpenDelegate::systemDesktop()
{
    return Desktop{
        [] {
            const QWindowList windows = QGuiApplication::topLevelWindows();
            const auto found = std::find_if(windows.begin(), windows.end(), canBeMainWindow);
            return found == windows.end() ? nullptr : *found;
        },
        [](QWindow* window, const QByteArray& activationToken) {
            // The token has to be in place before requestActivate(), which is when it is needed.
            DesktopActivation::useToken(activationToken);
            window->raise();
            window->requestActivate();
        },
    };
}

FileOpenDelegate::FileOpenDelegate(Desktop desktop, QObject* parent)
    : QObject(parent)
    , desktop_(std::move(desktop))
{
}

bool FileOpenDelegate::isOpenable(const QUrl& url)
{
    return url.isLocalFile() && UserFile::isRegularFile(url.toLocalFile());
}

bool FileOpenDelegate::isUnopenable(const QUrl& url)
{
    // A web address is neither openable nor unopenable, so receive() drops it silently.
    return url.isLocalFile() && !url.toLocalFile().isEmpty() && !isOpenable(url);
}

bool FileOpenDelegate::receive(const QList<QUrl>& urls)
{
    QList<QUrl> files;
    std::copy_if(urls.begin(), urls.end(), std::back_inserter(files), isOpenable);
    QList<QUrl> unopenable;
    std::copy_if(urls.begin(), urls.end(), std::back_inserter(unopenable), isUnopenable);
    if (!handler_) {
        pending_.append(files);
        pendingUnopenable_.append(unopenable);
        // False tells handOver() that no file was delivered, so a reopen request still brings a
        // window forward.
        return false;
    }
    if (unopenable_) {
        const Handler tell = unopenable_;
        for (const QUrl& url : unopenable)
            tell(url);
    }
    if (files.isEmpty())
        return false;
    if (desktop_.mainWindow() == nullptr && showWindow_)
        showWindow_();
    // The handler may replace itself (a window that attaches again); these files still go to the
    // one they were given to.
    const Handler handler = handler_;
    for (const QUrl& url : files)
        handler(url);
    activateMainWindow();
    return true;
}

void FileOpenDelegate::attach(Handler handler, WindowAction showWindow, Handler unopenable)
{
    handler_ = std::move(handler);
    showWindow_ = std::move(showWindow);
    unopenable_ = std::move(unopenable);
    // Emptied before delivery, so a second attach() does not deliver the same files again.
    const QList<QUrl> waiting = std::exchange(pending_, {});
    const QList<QUrl> waitingUnopenable = std::exchange(pendingUnopenable_, {});
    if (waiting.isEmpty() && waitingUnopenable.isEmpty())
        return;
    // Runs after attach() has returned, on copies of the handlers and lists. If this object is
    // destroyed first, the call is dropped.
    QMetaObject::invokeMethod(
        this,
        [handler = handler_, waiting, tell = unopenable_, waitingUnopenable] {
            for (const QUrl& url : waiting)
                handler(url);
            if (tell) {
                for (const QUrl& url : waitingUnopenable)
                    tell(url);
            }
        },
        Qt::QueuedConnection);
}

void FileOpenDelegate::bringWindowForward()
{
    if (desktop_.mainWindow() == nullptr && showWindow_)
        showWindow_();
    activateMainWindow();
}

void FileOpenDelegate::handOver(const LaunchRequest& request)
{
    // Stored before receive(), which may already activate the window.
    activationToken_ = request.activationToken;
    QList<QUrl> urls;
    for (const QString& path : request.paths)
        urls.append(QUrl::fromLocalFile(path));
    const bool handed = receive(urls);
    if (!handed && request.reopen)
        bringWindowForward();
    // A token allows one activation, of this request.
    activationToken_.clear();
}

void FileOpenDelegate::activateMainWindow()
{
    // The exchange empties the token, so a further activation goes without one.
    if (QWindow* window = desktop_.mainWindow())
        desktop_.activate(window, std::exchange(activationToken_, {}));
}

} // namespace kc
