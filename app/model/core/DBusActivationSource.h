#pragma once

#include "app/model/core/ActivationSource.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <qcoro/qcorofwd.h>

namespace kc {

// Notes the moments a click may be meant only to wake or focus: the application becoming active
// or one of its windows gaining focus (from the GUI application), the system waking (logind's
// PrepareForSleep(false) on the system bus), the screen saver ending (org.freedesktop.ScreenSaver
// on the session bus), and the user's login session being unlocked or becoming the active one
// again after a switch of user (logind's session object). A bus that is not connected is left
// alone.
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
