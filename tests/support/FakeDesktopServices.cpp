#include "tests/support/FakeDesktopServices.h"

#include "tests/support/PrivateBus.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kc::test {

void HeldReplies::answer(QDBusConnection& bus, QDBusMessage reply)
{
    if (holding)
        replies_.push_back(std::move(reply));
    else
        bus.send(reply);
}

void HeldReplies::release(QDBusConnection& bus)
{
    holding = false;
    for (const QDBusMessage& reply : replies_)
        bus.send(reply);
    replies_.clear();
}

FakeScreenSaver::FakeScreenSaver(QDBusConnection bus)
    : bus_(std::move(bus))
{
    bus_.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this,
                        QDBusConnection::ExportAllSlots);
    bus_.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
}

uint FakeScreenSaver::Inhibit(const QString& application, const QString& reason)
{
    Q_UNUSED(application)
    const uint cookie = ++lastCookie_;
    reasons.append(reason);
    held.insert(cookie, reason);
    setDelayedReply(true);
    replies.answer(bus_, message().createReply(QVariant::fromValue(cookie)));
    return 0;
}

void FakeScreenSaver::UnInhibit(uint cookie)
{
    held.remove(cookie);
}

void FakeScreenSaver::sendActiveChanged(bool active)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                     QStringLiteral("org.freedesktop.ScreenSaver"),
                                                     QStringLiteral("ActiveChanged"));
    signal << active;
    bus_.send(signal);
}

FakeLogin1::FakeLogin1(QDBusConnection bus)
    : bus_(std::move(bus))
{
    bus_.registerObject(QStringLiteral("/org/freedesktop/login1"), this, QDBusConnection::ExportAllSlots);
    bus_.registerService(QStringLiteral("org.freedesktop.login1"));
}

FakeLogin1::~FakeLogin1()
{
    for (const Inhibitor& inhibitor : inhibitors)
        ::close(inhibitor.readEnd);
}

QDBusUnixFileDescriptor FakeLogin1::Inhibit(const QString& what, const QString& who, const QString& why,
                                            const QString& mode)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("no pipe"));
        return {};
    }
    inhibitors.push_back({what, who, why, mode, ends[0]});
    // The descriptor copies the write end; the reply carries it, and nothing else keeps one.
    const QDBusUnixFileDescriptor lock(ends[1]);
    ::close(ends[1]);
    setDelayedReply(true);
    replies.answer(bus_, message().createReply(QVariant::fromValue(lock)));
    return {};
}

QDBusObjectPath FakeLogin1::GetSessionByPID(uint pid)
{
    Q_UNUSED(pid)
    if (sessionByProcessFails) {
        sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSessionForPID"),
                       QStringLiteral("PID does not belong to any known session"));
        return {};
    }
    return QDBusObjectPath(QString::fromLatin1(sessionPath));
}

QDBusObjectPath FakeLogin1::GetSession(const QString& id)
{
    if (id != QStringLiteral("auto")) {
        sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"), id);
        return {};
    }
    return QDBusObjectPath(QString::fromLatin1(sessionPath));
}

bool FakeLogin1::released(const Inhibitor& inhibitor) const
{
    pollfd watched{inhibitor.readEnd, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLHUP);
}

int FakeLogin1::heldFor(const QString& why) const
{
    int count = 0;
    for (const Inhibitor& inhibitor : inhibitors)
        count += inhibitor.why == why && !released(inhibitor) ? 1 : 0;
    return count;
}

int FakeLogin1::heldCount() const
{
    int count = 0;
    for (const Inhibitor& inhibitor : inhibitors)
        count += released(inhibitor) ? 0 : 1;
    return count;
}

void FakeLogin1::sendPrepareForSleep(bool sleeping)
{
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    bus_.send(signal);
}

void FakeLogin1::sendUnlock()
{
    bus_.send(QDBusMessage::createSignal(QString::fromLatin1(sessionPath),
                                         QStringLiteral("org.freedesktop.login1.Session"),
                                         QStringLiteral("Unlock")));
}

void FakeLogin1::sendSessionChanged(const QVariantMap& properties)
{
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(sessionPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.freedesktop.login1.Session") << properties << QStringList();
    bus_.send(signal);
}

FakePortal::FakePortal(QDBusConnection bus)
    : bus_(std::move(bus))
{
    bus_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                        QDBusConnection::ExportAllSlots);
    bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

QDBusObjectPath FakePortal::Inhibit(const QString& window, uint flags, const QVariantMap& options)
{
    Q_UNUSED(window)
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/kc%1")
                             .arg(requests.size() + 1);
    requests.push_back({flags, options.value(QStringLiteral("reason")).toString(), path, false});
    requestObjects_.push_back(std::make_unique<FakePortalRequest>(*this, path));
    bus_.registerObject(path, requestObjects_.back().get(), QDBusConnection::ExportAllSlots);
    setDelayedReply(true);
    replies.answer(bus_, message().createReply(QVariant::fromValue(QDBusObjectPath(path))));
    return {};
}

void FakePortal::close(const QString& path)
{
    for (Request& request : requests) {
        if (request.path == path)
            request.closed = true;
    }
}

int FakePortal::heldFor(const QString& reason) const
{
    int count = 0;
    for (const Request& request : requests)
        count += request.reason == reason && !request.closed ? 1 : 0;
    return count;
}

int FakePortal::heldCount() const
{
    int count = 0;
    for (const Request& request : requests)
        count += request.closed ? 0 : 1;
    return count;
}

FakePortalRequest::FakePortalRequest(FakePortal& portal, QString path)
    : portal_(portal)
    , path_(std::move(path))
{
}

void FakePortalRequest::Close()
{
    portal_.close(path_);
}

FakeDesktopServices::FakeDesktopServices(PrivateBus& bus, Present present)
    : bus_(bus.connect())
{
    if (present.portal) {
        portal = std::make_unique<FakePortal>(bus_);
        names_.append(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    if (present.screenSaver) {
        screenSaver = std::make_unique<FakeScreenSaver>(bus_);
        names_.append(QStringLiteral("org.freedesktop.ScreenSaver"));
    }
    if (present.login1) {
        login1 = std::make_unique<FakeLogin1>(bus_);
        names_.append(QStringLiteral("org.freedesktop.login1"));
    }
}

FakeDesktopServices::~FakeDesktopServices()
{
    for (const QString& name : std::as_const(names_))
        bus_.unregisterService(name);
}

void FakeDesktopServices::holdReplies()
{
    for (HeldReplies* replies : {portal ? &portal->replies : nullptr,
                                 screenSaver ? &screenSaver->replies : nullptr,
                                 login1 ? &login1->replies : nullptr}) {
        if (replies)
            replies->holding = true;
    }
}

void FakeDesktopServices::releaseReplies()
{
    if (portal)
        portal->replies.release(bus_);
    if (screenSaver)
        screenSaver->replies.release(bus_);
    if (login1)
        login1->replies.release(bus_);
}

} // namespace kc::test
