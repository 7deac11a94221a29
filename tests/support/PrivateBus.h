#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace kc::test {

// A message bus of the test's own: a dbus-daemon listening in a temporary folder, with no
// service files, so nothing on it is started on demand and the machine's buses are never
// reached. Stopped, with every connection made to it, when destroyed.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Whether the message bus daemon is installed at all (tests skip when it is not).
    static bool daemonInstalled();
    // A connection that never reached any bus, as when a machine has none.
    static QDBusConnection noBus();

    bool isRunning() const { return !address_.isEmpty(); }
    // A new connection to this bus, with a unique name of its own.
    QDBusConnection connect();

    // Waits until some connection's subscription containing `text` (for example
    // "member='Unlock'") has reached the bus, so that signals sent from now on are delivered.
    bool waitForMatchRule(const QString& text);
    // Waits until every answer the bus has given `connection` so far has been handed to its
    // receivers, and then again for the calls those made in turn, `rounds` times over.
    bool settle(const QDBusConnection& connection, int rounds = 3);

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QStringList connectionNames_;
};

} // namespace kc::test
