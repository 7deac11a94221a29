#pragma once

#include "app/model/core/ActivationSource.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <qcoro/qcorofwd.h>

namespace kc {

// Notes the moments a click may be meant only to wake or focus: the application becoming active
// after another application had the focus (from the GUI application), the system waking (logind's
// PrepareForSleep(false) on the system bus), the screen saver ending (org.freedesktop.ScreenSaver
// on the session bus), and the user's login session being unlocked or becoming the active one
// again after a switch of user (logind's session object). A bus that is not connected is left
// alone.
//
// Focus passing between the application's own windows is not noted: when a sheet closes, the
// window behind it takes the focus back (at once under a window manager, with the next click
// without one), and a Pause pressed then must pause the laser, not be swallowed.
class DBusActivationSource final : public QObject, public ActivationSource {
    Q_OBJECT

public:
    explicit DBusActivationSource(QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                                  QDBusConnection systemBus = QDBusConnection::systemBus(),
                                  QObject* parent = nullptr);

    // Call once; watching lasts as long as this object.
    void start(std::function<void()> noted) override;

private Q_SLOTS:
    void preparingForSleep(bool sleeping);
    void screenSaverActiveChanged(bool active);
    void sessionUnlocked();
    void sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                  const QStringList& invalidated);

private:
    // Finds this process's login session, then listens to it.
    static QCoro::Task<void> watchSession(QPointer<DBusActivationSource> self, QDBusConnection bus);
    void note();

    QDBusConnection sessionBus_;
    QDBusConnection systemBus_;
    std::function<void()> noted_;
};

} // namespace kc
