// kestrelcut-fake-laser: the tests' fake GRBL controller on a pseudo-terminal, for trying the
// application's connection and burns by hand without a laser. It prints the device's path; start
// Kestrelcut with KESTRELCUT_EXTRA_PORTS set to that path and press Connect. Never installed.
//
//     kestrelcut-fake-laser [--baud 460800] [--build-name "DX V3"] [--setting 32=0 ...] [--log]
//                           [--line-time 0.5] [--leftover-job 40] [--hold] [--door | --door-open]
//                           [--tcp-port 8080]
//
// --setting 22=0 makes a laser without homing: "$H" is refused with "error:5". --line-time makes
// the laser work on every line a while (so a job is still running when its sender goes away);
// --leftover-job starts as if a program that has gone had left a job of that many lines running;
// --hold starts it paused, as the pause button on the machine leaves it. --door starts it stopped by
// its safety door ("Door:0": the door was opened and closed again, or the real-time byte 0x84 came),
// and --door-open with the door still open ("Door:1"; "~" is refused until SIGUSR2 closes it); in
// Door it answers no line, only status requests and real-time bytes, with or without a job.
// --tcp-port also serves the laser on 127.0.0.1 at that port, as a laser on its own Wi-Fi does:
// set Kestrelcut's "hotspotAddress" preference to 127.0.0.1 and use port 8080 (or 23).
// SIGUSR1 sends it into alarm as a tripped limit switch would ("ALARM:1"); SIGUSR2 opens its safety
// door while it is connected, at rest or mid-job ("Door:1", "[MSG:Check Door]"), and closes it again
// ("Door:0" until "~"); --log writes to stderr
// every line and real-time command (hold, resume, reset) that arrives, in order, so that a stop
// can be seen to have reached the laser.
#include "tests/support/FakeGrbl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

constexpr char quitByte = 'q';
constexpr char alarmByte = 'a';
constexpr char doorByte = 'd';

void noteSignal(int signal)
{
    const char byte = signal == SIGUSR1 ? alarmByte : signal == SIGUSR2 ? doorByte : quitByte;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// What a real-time byte asks for, or nothing for the status poll and ordinary text.
const char* realTimeName(unsigned char byte)
{
    switch (byte) {
    case '!':
        return "feed hold";
    case '~':
        return "resume";
    case 0x18:
        return "reset (Ctrl-X)";
    case 0x84:
        return "safety door";
    case 0x85:
        return "jog cancel";
    default:
        return nullptr;
    }
}

// Writes what arrived since the last look, in the order it came: command lines, and real-time
// commands between them.
class ArrivalLog {
public:
    explicit ArrivalLog(const kc::test::FakeGrbl& laser) : laser_(laser) {}

    void look()
    {
        const QByteArray received = laser_.snapshot().received;
        for (qsizetype index = bytesSeen_; index < received.size(); ++index) {
            const auto byte = static_cast<unsigned char>(received.at(index));
            if (const char* name = realTimeName(byte)) {
                std::fprintf(stderr, "<%s>\n", name);
            } else if (byte == '\n') {
                std::fprintf(stderr, "> %s\n", line_.constData());
                line_.clear();
            } else if (byte != '\r' && byte != '?' && byte < 0x80) {
                line_.append(char(byte));
            }
        }
        bytesSeen_ = received.size();
        std::fflush(stderr);
    }

private:
    const kc::test::FakeGrbl& laser_;
    qsizetype bytesSeen_ = 0;
    QByteArray line_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kestrelcut-fake-laser"));

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("A fake GRBL laser on a pseudo-terminal, for trying Kestrelcut."));
    options.addHelpOption();
    const QCommandLineOption baud(QStringLiteral("baud"),
                                  QStringLiteral("Answer only at this serial speed (115200 or 460800)."),
                                  QStringLiteral("speed"));
    const QCommandLineOption buildName(QStringLiteral("build-name"),
                                       QStringLiteral("The name \"$I\" reports, e.g. \"DX V3\" for a known laser."),
                                       QStringLiteral("name"));
    const QCommandLineOption setting(QStringLiteral("setting"),
                                     QStringLiteral("A \"$$\" setting to report instead of the default, e.g. 32=0 "
                                                    "(laser mode off). May be given more than once."),
                                     QStringLiteral("number=value"));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Write every line and every hold, resume and reset that arrives "
                                                "to stderr, in order."));
    const QCommandLineOption lineTime(QStringLiteral("line-time"),
                                      QStringLiteral("Seconds the laser works on each line before answering it."),
                                      QStringLiteral("seconds"));
    const QCommandLineOption leftoverJob(QStringLiteral("leftover-job"),
                                         QStringLiteral("Start with a job of this many lines still running, as if "
                                                        "left by a program that has gone (each takes --line-time, "
                                                        "0.5 s when not given)."),
                                         QStringLiteral("lines"));
    const QCommandLineOption hold(QStringLiteral("hold"),
                                  QStringLiteral("Start paused (feed hold), as the pause button on "
                                                 "the machine leaves a job; \"~\" resumes it."));
    const QCommandLineOption door(QStringLiteral("door"),
                                  QStringLiteral("Start stopped by the safety door (Door:0: opened and closed "
                                                 "again); only \"~\" gets it going, job or not."));
    const QCommandLineOption doorOpen(QStringLiteral("door-open"),
                                      QStringLiteral("Start with the safety door open (Door:1); SIGUSR2 closes it."));
    bool doorIsOpen = false;
    const QCommandLineOption tcpPort(QStringLiteral("tcp-port"),
                                     QStringLiteral("Also serve the laser on 127.0.0.1 at this port, as over Wi-Fi."),
                                     QStringLiteral("port"));
    options.addOption(lineTime);
    options.addOption(leftoverJob);
    options.addOption(hold);
    options.addOption(door);
    options.addOption(doorOpen);
    options.addOption(tcpPort);
    options.addOption(baud);
    options.addOption(buildName);
    options.addOption(setting);
    options.addOption(log);
    options.process(application);

    kc::test::FakeGrbl laser;
    // A 400 × 400 mm laser in laser mode with full power at S1000, homing on.
    QMap<QString, QString> settings{{"22", "1"},    {"30", "1000"}, {"31", "0"},    {"32", "1"},   {"110", "6000"},
                                    {"111", "6000"}, {"120", "1000"}, {"121", "1000"}, {"130", "400"}, {"131", "400"}};
    for (const QString& pair : options.values(setting)) {
        const qsizetype equals = pair.indexOf(u'=');
        if (equals <= 0) {
            std::fprintf(stderr, "--setting takes number=value, e.g. 32=0; not \"%s\".\n", qPrintable(pair));
            return 2;
        }
        settings.insert(pair.left(equals).remove(u'$'), pair.mid(equals + 1));
    }
    laser.setSettings(settings);
    if (options.isSet(buildName))
        laser.setBuildName(options.value(buildName));
    if (options.isSet(baud))
        laser.setRequiredBaud(options.value(baud).toInt());
    // The controller takes about as long as a 115200-baud line would to read each line.
    laser.setReadPace(kc::test::FakeGrbl::bytesPerSecondAt115200);
    if (options.isSet(lineTime))
        laser.setLineDelay(options.value(lineTime).toDouble());
    const QString path = laser.openPty();
    if (options.isSet(tcpPort)) {
        bool valid = false;
        const uint wanted = options.value(tcpPort).toUInt(&valid);
        if (!valid || wanted == 0 || wanted > 65535 || laser.listenTcp(quint16(wanted)) == 0) {
            std::fprintf(stderr, "Can't listen on 127.0.0.1 port \"%s\".\n", qPrintable(options.value(tcpPort)));
            return 2;
        }
        std::fprintf(stderr, "Also listening on 127.0.0.1:%u.\n", wanted);
    }
    if (options.isSet(leftoverJob)) {
        const double seconds = options.isSet(lineTime) ? options.value(lineTime).toDouble() : 0.5;
        laser.startLeftoverJob(options.value(leftoverJob).toInt(), seconds);
    }
    if (options.isSet(hold))
        laser.feedHold();
    if (options.isSet(door) || options.isSet(doorOpen))
        laser.openDoor();
    doorIsOpen = options.isSet(doorOpen);
    if (options.isSet(door))
        laser.closeDoor();
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
    std::fprintf(stderr,
                 "Fake laser listening on %s. Start Kestrelcut with KESTRELCUT_EXTRA_PORTS=%s; Ctrl+C ends, "
                 "kill -USR1 %d raises an alarm, kill -USR2 %d opens or closes the door.\n",
                 qPrintable(path), qPrintable(path), int(::getpid()), int(::getpid()));

    ArrivalLog arrivals(laser);
    QTimer looking;
    if (options.isSet(log)) {
        QObject::connect(&looking, &QTimer::timeout, &application, [&arrivals] { arrivals.look(); });
        looking.start(50);
    }

    // Ctrl+C and SIGTERM end the event loop, so the fake closes its device on the way out.
    if (::pipe(signalPipe) != 0)
        return 1;
    std::signal(SIGINT, noteSignal);
    std::signal(SIGTERM, noteSignal);
    std::signal(SIGUSR1, noteSignal);
    std::signal(SIGUSR2, noteSignal);
    QSocketNotifier signalled(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, &application, [&] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) != 1)
            return;
        if (byte == alarmByte) {
            std::fprintf(stderr, "Alarm: limit switch tripped.\n");
            laser.raiseAlarm(1);
        } else if (byte == doorByte) {
            doorIsOpen = !doorIsOpen;
            std::fprintf(stderr, doorIsOpen ? "Door opened.\n" : "Door closed.\n");
            if (doorIsOpen)
                laser.openDoor();
            else
                laser.closeDoor();
        } else {
            QCoreApplication::quit();
        }
    });
    const int status = application.exec();
    if (options.isSet(log))
        arrivals.look();
    return status;
}
