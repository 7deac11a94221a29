/*
 * Gathers signals from the GUI application, the session bus and the system bus, and turns the ones
 * that mean "the user is back" into a call of one callback. start() stores the callback and
 * connects the fixed sources at once; the login session's path has to be asked for first, so a
 * coroutine finishes that part later. The slots filter out the opposite half of each signal, such
 * as going to sleep, and pass the rest to note().
 */
#include "app/model/core/DBusActivationSource.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QGuiApplication>

#include <qcoro/qcorodbus.h>
#include <qcoro/qcorotask.h>

namespace kc {

namespace {

const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString logindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString logindSession = QStringLiteral("org.freedesktop.login1.Session");
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");

QString sessionPath(const QDBusMessage& reply)
{
    // An error reply, or one of another shape, gives an empty path, which the caller takes as "no
    // session found". A single argument of another type ends the same way, since the cast then
    // yields an empty object path.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return {};
    return qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
}

} // namespace

DBusActivationSource::DBusActivationSource(QDBusConnection sessionBus, QDBusConnection systemBus,
                                           QObject* parent)
    : QObject(parent)
    , sessionBus_(std::move(sessionBus))
    , systemBus_(std::move(systemBus))
{
}

void DBusActivationSource::start(std::function<void()> noted)
{
    // Stored before anything is connected, so that the first signal already finds it.
    noted_ = std::move(noted);

    // Under a plain QCoreApplication the cast gives null and focus is not watched; the buses still
    // are.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The state changes only when the focus comes from, or goes to, another application.
        connect(application, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) {
                    if (state == Qt::ApplicationActive)
                        note();
                });
    }

    if (sessionBus_.isConnected()) {
        // Slots are matched by their text at run time, so a renamed slot or changed parameter
        // still compiles but no longer connects.
        sessionBus_.connect(screenSaverService, QStringLiteral("/org/freedesktop/ScreenSaver"),
                            screenSaverService, QStringLiteral("ActiveChanged"), this,
                            SLOT(screenSaverActiveChanged(bool)));
    }
    if (systemBus_.isConnected()) {
        systemBus_.connect(logindService, logindPath, logindManager, QStringLiteral("PrepareForSleep"),
                           this, SLOT(preparingForSleep(bool)));
        watchSession(this, systemBus_);
    }
}

// Static, with its own copies of the pointer and the connection, because the object may be
// destroyed while a reply is awaited; the QPointer is then null.
QCoro::Task<void> DBusActivationSource::watchSession(QPointer<DBusActivationSource> self,
                                                     QDBusConnection bus)
{
    QDBusMessage byProcess = QDBusMessage::createMethodCall(logindService, logindPath, logindManager,
                                                            QStringLiteral("GetSessionByPID"));
    byProcess << uint(QCoreApplication::applicationPid());
    QString path = sessionPath(co_await bus.asyncCall(byProcess));
    if (path.isEmpty()) {
        // Not started inside a session (a user service, say): logind then names the user's
        // graphical session as "auto".
        QDBusMessage automatic = QDBusMessage::createMethodCall(logindService, logindPath, logindManager,
                                                                QStringLiteral("GetSession"));
        automatic << QStringLiteral("auto");
        path = sessionPath(co_await bus.asyncCall(automatic));
    }
    // Checked after the last wait and before self is used as the receiver.
    if (!self || path.isEmpty())
        co_return;
    bus.connect(logindService, path, logindSession, QStringLiteral("Unlock"), self.data(),
                SLOT(sessionUnlocked()));
    bus.connect(logindService, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("PropertiesChanged"), self.data(),
                SLOT(sessionPropertiesChanged(QString,QVariantMap,QStringList)));
}

void DBusActivationSource::preparingForSleep(bool sleeping)
{
    // The signal comes twice, with true before the sleep and with false after waking.
    if (!sleeping)
        note();
}

void DBusActivationSource::screenSaverActiveChanged(bool active)
{
    if (!active)
        note();
}

void DBusActivationSource::sessionUnlocked()
{
    note();
}

void DBusActivationSource::sessionPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                    const QStringList& invalidated)
{
    Q_UNUSED(invalidated)
    if (interface != logindSession)
        return;
    // Active comes back after a switch of user; LockedHint goes off when the lock screen is left.
    const QVariant active = changed.value(QStringLiteral("Active"));
    const QVariant locked = changed.value(QStringLiteral("LockedHint"));
    // The type is checked because a property missing from the map gives an invalid QVariant, whose
    // toBool() is false. If only Active changed, an unchecked LockedHint would read as "not
    // locked" and be noted as an unlock.
    const bool becameActive = active.metaType() == QMetaType::fromType<bool>() && active.toBool();
    const bool unlocked = locked.metaType() == QMetaType::fromType<bool>() && !locked.toBool();
    if (becameActive || unlocked)
        note();
}

void DBusActivationSource::note()
{
    // Calling an empty std::function would throw, so without a callback the moment is dropped.
    if (noted_)
        noted_();
}

} // namespace kc
