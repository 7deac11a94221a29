/*
 * Keeps the screen and the system from going idle for as long as an activity is open. begin()
 * records an empty hold and starts one coroutine per connected bus; each files what it was granted
 * in that hold when the reply arrives. end() releases what has been filed and erases the hold. A
 * reply that comes after that finds no hold, and its coroutine gives the grant back itself, so
 * begin() and end() never wait for the bus.
 */
#include "app/model/core/DBusKeepAwake.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QVariantMap>

#include <qcoro/qcorodbus.h>
#include <qcoro/qcorotask.h>

namespace kc {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString screenSaverService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString screenSaverPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString logindService = QStringLiteral("org.freedesktop.login1");

// The portal's inhibit flag for "the session going idle" (screen blanking and idle suspend).
constexpr uint portalIdleFlag = 8;

QString applicationName()
{
    return QCoreApplication::applicationName();
}

bool answered(const QDBusMessage& reply)
{
    // Error replies, such as for a service that is not there, count as unanswered, and so does a
    // reply without exactly one argument.
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 1;
}

} // namespace

DBusKeepAwake::DBusKeepAwake(QDBusConnection sessionBus, QDBusConnection systemBus, QObject* parent)
    : QObject(parent)
    , sessionBus_(std::move(sessionBus))
    , systemBus_(std::move(systemBus))
{
}

DBusKeepAwake::~DBusKeepAwake()
{
    // keys() returns a copy of the list, which is needed because end() erases from holds_ during
    // the loop.
    for (Activity activity : holds_.keys())
        end(activity);
}

KeepAwake::Activity DBusKeepAwake::begin(const QString& reason)
{
    // Numbers count up and are not handed out again, so a late reply for an ended activity cannot
    // land in the hold of a newer one.
    const Activity activity = ++lastActivity_;
    // The entry must exist before the coroutines start, because they take a missing entry to mean
    // that the activity has ended.
    holds_.insert(activity, Hold{});
    // Started coroutines run to their first wait and then carry on by themselves.
    if (sessionBus_.isConnected())
        holdScreen(this, sessionBus_, activity, reason);
    if (systemBus_.isConnected())
        holdSystem(this, systemBus_, activity, reason);
    return activity;
}

void DBusKeepAwake::end(Activity activity)
{
    const auto found = holds_.find(activity);
    // Ending an unknown or already ended activity does nothing.
    if (found == holds_.end())
        return;
    if (!found->portalRequest.path().isEmpty())
        closePortalRequest(sessionBus_, found->portalRequest);
    if (found->screenSaverCookie)
        unInhibitScreenSaver(sessionBus_, *found->screenSaverCookie);
    // Dropping the descriptor closes it, which releases logind's inhibitor.
    holds_.erase(found);
}

// Gives null when the object is gone or the activity has ended. The pointer is good only until
// holds_ changes, so the coroutines look it up again after each wait instead of keeping it.
DBusKeepAwake::Hold* DBusKeepAwake::heldFor(const QPointer<DBusKeepAwake>& self, Activity activity)
{
    if (!self)
        return nullptr;
    const auto found = self->holds_.find(activity);
    return found == self->holds_.end() ? nullptr : &*found;
}

QCoro::Task<void> DBusKeepAwake::holdScreen(QPointer<DBusKeepAwake> self, QDBusConnection bus,
                                            Activity activity, QString reason)
{
    // The portal first: it is what sandboxed applications and Wayland desktops offer.
    QDBusMessage portalCall = QDBusMessage::createMethodCall(
        portalService, QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Inhibit"), QStringLiteral("Inhibit"));
    portalCall << QString() << portalIdleFlag << QVariantMap{{QStringLiteral("reason"), reason}};
    const QDBusMessage portalReply = co_await bus.asyncCall(portalCall);
    if (answered(portalReply)) {
        const auto request = qvariant_cast<QDBusObjectPath>(portalReply.arguments().constFirst());
        if (!request.path().isEmpty()) {
            // If the activity ended during the wait, end() had no request to close, so it is
            // closed here; otherwise the inhibition would outlive the activity.
            if (Hold* hold = heldFor(self, activity))
                hold->portalRequest = request;
            else
                closePortalRequest(bus, request);
            // The portal's grant is enough, and the screen saver service is asked only when the
            // portal gave no usable request.
            co_return;
        }
    }

    // Avoids asking for a second inhibition that would have to be given back at once.
    if (!heldFor(self, activity))
        co_return;
    QDBusMessage screenSaverCall = QDBusMessage::createMethodCall(
        screenSaverService, screenSaverPath, screenSaverService, QStringLiteral("Inhibit"));
    screenSaverCall << applicationName() << reason;
    const QDBusMessage screenSaverReply = co_await bus.asyncCall(screenSaverCall);
    // The cookie must really be a uint: toUInt() turns a value it cannot convert into 0, which
    // would later be sent back as if it were a cookie.
    if (!answered(screenSaverReply)
        || screenSaverReply.arguments().constFirst().metaType() != QMetaType::fromType<uint>())
        co_return;
    const uint cookie = screenSaverReply.arguments().constFirst().toUInt();
    if (Hold* hold = heldFor(self, activity))
        hold->screenSaverCookie = cookie;
    else
        unInhibitScreenSaver(bus, cookie);
}

QCoro::Task<void> DBusKeepAwake::holdSystem(QPointer<DBusKeepAwake> self, QDBusConnection bus,
                                            Activity activity, QString reason)
{
    QDBusMessage call = QDBusMessage::createMethodCall(logindService,
                                                       QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("Inhibit"));
    // Blocks only logind's idle handling; a sleep the user asks for still goes ahead.
    call << QStringLiteral("idle") << applicationName() << reason << QStringLiteral("block");
    const QDBusMessage reply = co_await bus.asyncCall(call);
    if (!answered(reply))
        co_return;
    const auto lock = qvariant_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    // An activity that has ended keeps nothing: the descriptor closes with this frame.
    if (Hold* hold = heldFor(self, activity); hold && lock.isValid())
        hold->logindLock = lock;
}

// Takes the bus as a parameter because holdScreen may call it after the object is gone. The
// message is sent without waiting for a reply, which also suits the destructor.
void DBusKeepAwake::closePortalRequest(QDBusConnection& bus, const QDBusObjectPath& request)
{
    bus.send(QDBusMessage::createMethodCall(portalService, request.path(),
                                            QStringLiteral("org.freedesktop.portal.Request"),
                                            QStringLiteral("Close")));
}

void DBusKeepAwake::unInhibitScreenSaver(QDBusConnection& bus, uint cookie)
{
    QDBusMessage call = QDBusMessage::createMethodCall(screenSaverService, screenSaverPath,
                                                       screenSaverService, QStringLiteral("UnInhibit"));
    // The service finds the inhibition by this cookie, so it must be the very number that Inhibit
    // returned.
    call << cookie;
    bus.send(call);
}

} // namespace kc
