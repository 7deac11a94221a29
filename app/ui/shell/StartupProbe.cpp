#include "app/ui/shell/StartupProbe.h"

#include "app/ui/shell/KestrelcutApp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <cstdio>

namespace kc::StartupProbe {

namespace {

// Watches the application's events for the main window's first exposure; the window paints
// while that event is delivered, so a call queued from here runs after the first frame.
class FirstFrame final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || seen_)
            return false;
        MainWindow* window = MainWindow::current();
        if (!window || window->windowHandle() != watched || !window->windowHandle()->isExposed())
            return false;
        seen_ = true;
        QMetaObject::invokeMethod(
            this,
            [] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    bool seen_ = false;
};

} // namespace

void attachIfAsked(KestrelcutApp& app)
{
    if (qEnvironmentVariableIsSet("KESTRELCUT_EXIT_WHEN_SHOWN"))
        QCoreApplication::instance()->installEventFilter(new FirstFrame(&app));
}

} // namespace kc::StartupProbe
