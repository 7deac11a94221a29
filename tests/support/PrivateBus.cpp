#include "tests/support/PrivateBus.h"

#include "tests/support/WaitUntil.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDeadlineTimer>
#include <QFile>
#include <QMap>
#include <QStandardPaths>

#include <csignal>

#include <sys/prctl.h>

namespace kc::test {

namespace {

constexpr int startLimitMs = 30000;

QString daemonProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
}

// Anyone may own any name and send anything: the test plays the desktop's services itself.
QByteArray configuration(const QString& folder)
{
    return QByteArrayLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>session</type>\n"
               "  <listen>unix:dir=")
        + folder.toUtf8()
        + QByteArrayLiteral(
               "</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\"/>\n"
               "    <allow receive_sender=\"*\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n");
}

} // namespace

bool PrivateBus::daemonInstalled()
{
    return !daemonProgram().isEmpty();
}

QDBusConnection PrivateBus::noBus()
{
    return QDBusConnection(QStringLiteral("kc-test-no-bus"));
}

PrivateBus::PrivateBus()
{
    const QString program = daemonProgram();
    if (program.isEmpty() || !folder_.isValid())
        return;
    const QString configPath = folder_.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) || config.write(configuration(folder_.path())) < 0)
        return;
    config.close();

    daemon_.setProgram(program);
    daemon_.setArguments({QStringLiteral("--config-file=") + configPath,
                          QStringLiteral("--print-address"), QStringLiteral("--nofork")});
    // It complains about limits it may not raise as an ordinary process; nothing a test needs.
    daemon_.setStandardErrorFile(QProcess::nullDevice());
    // A test that crashes must not leave its bus running.
    daemon_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon_.start();
    if (!daemon_.waitForStarted(startLimitMs))
        return;
    const QDeadlineTimer deadline(startLimitMs);
    while (!daemon_.canReadLine() && !deadline.hasExpired()
           && daemon_.state() == QProcess::Running)
        daemon_.waitForReadyRead(100);
    if (daemon_.canReadLine())
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
}

PrivateBus::~PrivateBus()
{
    for (const QString& name : std::as_const(connectionNames_))
        QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(startLimitMs)) {
            daemon_.kill();
            daemon_.waitForFinished(startLimitMs);
        }
    }
}

QDBusConnection PrivateBus::connect()
{
    static int made = 0;
    const QString name = QStringLiteral("kc-test-bus-%1").arg(++made);
    connectionNames_.append(name);
    return QDBusConnection::connectToBus(address_, name);
}

bool PrivateBus::waitForMatchRule(const QString& text)
{
    QDBusConnection observer = connect();
    return waitUntil([&] {
        const QDBusMessage reply = observer.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Debug.Stats"), QStringLiteral("GetAllMatchRules")));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return false;
        const auto rules = qdbus_cast<QMap<QString, QStringList>>(reply.arguments().constFirst());
        for (const QStringList& ofOneConnection : rules) {
            for (const QString& rule : ofOneConnection) {
                if (rule.contains(text))
                    return true;
            }
        }
        return false;
    });
}

bool PrivateBus::settle(const QDBusConnection& connection, int rounds)
{
    // The bus answers one connection's calls in order, and the answers reach their receivers in
    // order: once the answer to a ping has been handed out, so have the ones before it.
    for (int round = 0; round < rounds; ++round) {
        QDBusConnection bus = connection;
        QDBusPendingCallWatcher watcher(bus.asyncCall(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"))));
        bool answered = false;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
        if (!waitUntil([&] { return answered; }))
            return false;
    }
    return true;
}

} // namespace kc::test
