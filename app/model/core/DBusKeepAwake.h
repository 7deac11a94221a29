#pragma once

#include "app/model/core/KeepAwake.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorofwd.h>

#include <optional>

namespace kc {

// Keeps the machine awake through the desktop's D-Bus services, each one that is present: on the
// session bus the desktop portal's idle inhibitor, or the screen saver's inhibitor where there is
// no portal; on the system bus a logind "idle" inhibitor. Every call is asynchronous; an activity
// ended before a service answered is released as soon as the answer arrives. A bus that is not
// connected is left alone, so without any bus an activity is only a token.
class DBusKeepAwake final : public QObject, public KeepAwake {
    Q_OBJECT

public:
    explicit DBusKeepAwake(QDBusConnection sessionBus = QDBusConnection::sessionBus(),
                           QDBusConnection systemBus = QDBusConnection::systemBus(),
                           QObject* parent = nullptr);
    // Releases every activity still held.
    ~DBusKeepAwake() override;

    Activity begin(const QString& reason) override;
    void end(Activity activity) override;

private:
    // What the services granted one activity so far.
    struct Hold {
        QDBusObjectPath portalRequest;
        std::optional<uint> screenSaverCookie;
        // logind holds the inhibitor until every copy of this descriptor is closed.
        QDBusUnixFileDescriptor logindLock;
    };

    static QCoro::Task<void> holdScreen(QPointer<DBusKeepAwake> self, QDBusConnection bus,
                                        Activity activity, QString reason);
    static QCoro::Task<void> holdSystem(QPointer<DBusKeepAwake> self, QDBusConnection bus,
                                        Activity activity, QString reason);
    // The activity's hold, or nothing once it has ended (or its keeper is gone).
    static Hold* heldFor(const QPointer<DBusKeepAwake>& self, Activity activity);
    static void closePortalRequest(QDBusConnection& bus, const QDBusObjectPath& request);
    static void unInhibitScreenSaver(QDBusConnection& bus, uint cookie);

    QDBusConnection sessionBus_;
    QDBusConnection systemBus_;
    QHash<Activity, Hold> holds_;
    Activity lastActivity_ = 0;
};

} // namespace kc
