#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QMap>
#include <QObject>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace kc::test {

class PrivateBus;

// Replies a fake holds back until the test lets them go, to play a service that answers late.
class HeldReplies {
public:
    bool holding = false;

    // Sends `reply` now, or keeps it while holding.
    void answer(QDBusConnection& bus, QDBusMessage reply);
    void release(QDBusConnection& bus);

private:
    std::vector<QDBusMessage> replies_;
};

// org.freedesktop.ScreenSaver: cookies for inhibitors, and its ActiveChanged signal.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit FakeScreenSaver(QDBusConnection bus);

    QStringList reasons;        // of every Inhibit call, in order
    QMap<uint, QString> held;   // cookie → reason, until UnInhibit
    HeldReplies replies;

    void sendActiveChanged(bool active);

public Q_SLOTS:
    uint Inhibit(const QString& application, const QString& reason);
    void UnInhibit(uint cookie);

private:
    QDBusConnection bus_;
    uint lastCookie_ = 1000;
};

// logind's manager: "idle" inhibitors as the write end of a pipe (released when every copy is
// closed), the login session of the caller, PrepareForSleep, and the session's own signals.
class FakeLogin1 : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    static constexpr const char* sessionPath = "/org/freedesktop/login1/session/_31";

    struct Inhibitor {
        QString what, who, why, mode;
        int readEnd = -1;
    };

    explicit FakeLogin1(QDBusConnection bus);
    ~FakeLogin1() override;

    std::vector<Inhibitor> inhibitors;  // every Inhibit call, in order
    HeldReplies replies;
    // Plays a process started outside any login session.
    bool sessionByProcessFails = false;

    // Whether the inhibitor's descriptor has been closed by everyone holding it.
    bool released(const Inhibitor& inhibitor) const;
    // How many inhibitors with that reason are still held.
    int heldFor(const QString& why) const;
    int heldCount() const;

    void sendPrepareForSleep(bool sleeping);
    void sendUnlock();
    void sendSessionChanged(const QVariantMap& properties);

public Q_SLOTS:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode);
    QDBusObjectPath GetSessionByPID(uint pid);
    QDBusObjectPath GetSession(const QString& id);

private:
    QDBusConnection bus_;
};

class FakePortalRequest;

// The desktop portal's Inhibit: each inhibitor is a request object released by its Close.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

public:
    struct Request {
        uint flags = 0;
        QString reason;
        QString path;
        bool closed = false;
    };

    explicit FakePortal(QDBusConnection bus);

    std::vector<Request> requests;  // every Inhibit call, in order
    HeldReplies replies;

    int heldFor(const QString& reason) const;
    int heldCount() const;
    void close(const QString& path);

public Q_SLOTS:
    QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options);

private:
    QDBusConnection bus_;
    std::vector<std::unique_ptr<FakePortalRequest>> requestObjects_;
};

class FakePortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    FakePortalRequest(FakePortal& portal, QString path);

public Q_SLOTS:
    void Close();

private:
    FakePortal& portal_;
    QString path_;
};

// The desktop services a test asks for, under their real names on a private bus. They share one
// connection, so the signals they send arrive in the order they were sent.
class FakeDesktopServices {
public:
    struct Present {
        bool portal = false;
        bool screenSaver = false;
        bool login1 = false;
    };

    FakeDesktopServices(PrivateBus& bus, Present present);
    // Gives the names up, so that the next services a test makes can take them.
    ~FakeDesktopServices();

    std::unique_ptr<FakePortal> portal;
    std::unique_ptr<FakeScreenSaver> screenSaver;
    std::unique_ptr<FakeLogin1> login1;

    // Holds back (or lets go of) the answers to every inhibit call.
    void holdReplies();
    void releaseReplies();

private:
    QDBusConnection bus_;
    QStringList names_;
};

} // namespace kc::test
