// kestrelcut-fake-laser: the tests' fake GRBL controller on a pseudo-terminal, for trying the
// application's connection and burns by hand without a laser. It prints the device's path; start
// Kestrelcut with KESTRELCUT_EXTRA_PORTS set to that path and press Connect. Never installed.
//
//     kestrelcut-fake-laser [--baud 460800] [--build-name "DX V3"] [--setting 32=0 ...] [--log]
//                           [--line-time 0.5] [--homing-time 2] [--leftover-job 40] [--hold]
//                           [--door | --door-open] [--tcp-port 8080]
//
// --setting 22=0 makes a laser without homing: "$H" is refused with "error:5". --line-time makes
// the laser work on every line a while (so a job is still running when its sender goes away), and
// --homing-time on every homing cycle (reporting Home meanwhile); --leftover-job starts as if a program that has gone had left a job of that many lines running;
// --hold starts it paused, as the pause button on the machine leaves it. --door starts it stopped by
// its safety door ("Door:0": the door was opened and closed again, or the real-time byte 0x84 came),
// and --door-open with the door still open ("Door:1"; "~" is refused until SIGUSR2 closes it); in
// Door it answers no line, only status requests and real-time bytes, with or without a job.
// --tcp-port also serves the laser on 127.0.0.1 at that port, as a laser on its own Wi-Fi does:
// set Kestrelcut's "hotspotAddress" preference to 127.0.0.1 and use port 8080 (or 23).
// SIGUSR1 sends it into alarm as a tripped limit switch would ("ALARM:1"); SIGUSR2 opens its safety
// door while it is connected, at rest or mid-job ("Door:1", "[MSG:Check Door]"), and closes it again
// ("Door:0" until "~"); --log writes to stderr, each with the time, every line and real-time
// command (status request, hold, resume, reset) that arrives and every line the laser sends, in
// order, so that a stop can be seen to have reached the laser. Commands typed on stdin ("help"
// lists them) stall the link, silence the laser, start a job of its own or press its pause button.
#include "tests/support/FakeGrbl.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTime>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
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

// The wall-clock time to the millisecond, to line the log up with what the window shows.
QByteArray clockStamp()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
}

// Writes what crossed the link since the last look, each with the time it was seen: command lines
// and real-time commands that arrived ("> G21", "<reset (Ctrl-X)>", "?" for status requests, a
// run of them counted), and lines the laser sent ("< ok").
class ArrivalLog {
public:
    explicit ArrivalLog(const kc::test::FakeGrbl& laser) : laser_(laser) {}

    void look()
    {
        const kc::test::FakeGrbl::Snapshot snapshot = laser_.snapshot();
        const QByteArray stamp = clockStamp();
        const QByteArray& received = snapshot.received;
        for (qsizetype index = bytesSeen_; index < received.size(); ++index) {
            const auto byte = static_cast<unsigned char>(received.at(index));
            if (byte == '?') {
                ++statusRequests_;
                continue;
            }
            noteStatusRequests(stamp);
            if (const char* name = realTimeName(byte)) {
                std::fprintf(stderr, "%s <%s>\n", stamp.constData(), name);
            } else if (byte == '\n') {
                std::fprintf(stderr, "%s > %s\n", stamp.constData(), line_.constData());
                line_.clear();
            } else if (byte >= 0x80) {
                std::fprintf(stderr, "%s <real-time 0x%02X>\n", stamp.constData(), unsigned(byte));
            } else if (byte != '\r') {
                line_.append(char(byte));
            }
        }
        noteStatusRequests(stamp);
        bytesSeen_ = received.size();
        const QByteArray& sent = snapshot.sent;
        for (qsizetype index = sentSeen_; index < sent.size(); ++index) {
            const char byte = sent.at(index);
            if (byte == '\n') {
                if (!sentLine_.isEmpty())
                    std::fprintf(stderr, "%s     < %s\n", stamp.constData(), sentLine_.constData());
                sentLine_.clear();
            } else if (byte != '\r') {
                sentLine_.append(byte);
            }
        }
        sentSeen_ = sent.size();
        std::fflush(stderr);
    }

private:
    void noteStatusRequests(const QByteArray& stamp)
    {
        if (statusRequests_ == 1)
            std::fprintf(stderr, "%s ?\n", stamp.constData());
        else if (statusRequests_ > 1)
            std::fprintf(stderr, "%s ? ×%d\n", stamp.constData(), statusRequests_);
        statusRequests_ = 0;
    }

    const kc::test::FakeGrbl& laser_;
    qsizetype bytesSeen_ = 0;
    qsizetype sentSeen_ = 0;
    int statusRequests_ = 0;
    QByteArray line_;
    QByteArray sentLine_;
};

constexpr const char* consoleHelp =
    "Commands (one a line on stdin):\n"
    "  stall         stop reading what the computer sends (its writes back up in the link)\n"
    "  flow          read again, taking in everything that waited\n"
    "  silent        go on reading, but answer nothing: no \"ok\", no report, no sign of a reset\n"
    "  speak         answer again (the next status request is answered)\n"
    "  job N [S]     start a job of its own now, N lines of S seconds each (0.5 when not given),\n"
    "                as from its SD card or its own panel\n"
    "  hold          press the laser's pause button (\"~\" resumes)\n"
    "  alarm         trip a limit switch (as SIGUSR1)\n"
    "  door          open or close the safety door (as SIGUSR2)\n"
    "  help          this list\n";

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
    const QCommandLineOption homingTime(QStringLiteral("homing-time"),
                                        QStringLiteral("Seconds a homing cycle (\"$H\") takes; 0.05 when not given."),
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
    options.addOption(homingTime);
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
    if (options.isSet(homingTime))
        laser.setHomingDelay(options.value(homingTime).toDouble());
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
                 "kill -USR1 %d raises an alarm, kill -USR2 %d opens or closes the door; type help for more.\n",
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
    const auto tripAlarm = [&laser] {
        std::fprintf(stderr, "%s Alarm: limit switch tripped.\n", clockStamp().constData());
        laser.raiseAlarm(1);
    };
    const auto toggleDoor = [&laser, &doorIsOpen] {
        doorIsOpen = !doorIsOpen;
        std::fprintf(stderr, doorIsOpen ? "%s Door opened.\n" : "%s Door closed.\n", clockStamp().constData());
        if (doorIsOpen)
            laser.openDoor();
        else
            laser.closeDoor();
    };
    QSocketNotifier signalled(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, &application, [&] {
        char byte = 0;
        if (::read(signalPipe[0], &byte, 1) != 1)
            return;
        if (byte == alarmByte)
            tripAlarm();
        else if (byte == doorByte)
            toggleDoor();
        else
            QCoreApplication::quit();
    });

    // Commands on stdin play what a trial needs from the laser while the application is connected.
    QByteArray typed;
    QSocketNotifier console(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&console, &QSocketNotifier::activated, &application, [&] {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            console.setEnabled(false); // stdin ended: signals still work
            return;
        }
        typed.append(buffer, count);
        qsizetype end = 0;
        while ((end = typed.indexOf('\n')) >= 0) {
            const QStringList words = QString::fromUtf8(typed.left(end)).simplified().split(u' ', Qt::SkipEmptyParts);
            typed.remove(0, end + 1);
            if (words.isEmpty())
                continue;
            const QString& command = words.first();
            const QByteArray stamp = clockStamp();
            if (command == QStringLiteral("stall")) {
                laser.pauseReading(true);
                std::fprintf(stderr, "%s Stalled: reading nothing from the link.\n", stamp.constData());
            } else if (command == QStringLiteral("flow")) {
                laser.pauseReading(false);
                std::fprintf(stderr, "%s Reading the link again.\n", stamp.constData());
            } else if (command == QStringLiteral("silent")) {
                laser.setSilent(true);
                std::fprintf(stderr, "%s Silent: reading, answering nothing.\n", stamp.constData());
            } else if (command == QStringLiteral("speak")) {
                laser.setSilent(false);
                std::fprintf(stderr, "%s Answering again.\n", stamp.constData());
            } else if (command == QStringLiteral("job") && words.size() >= 2 && words.at(1).toInt() > 0) {
                const int lines = words.at(1).toInt();
                const double seconds = words.size() >= 3 ? words.at(2).toDouble() : 0.5;
                laser.startLeftoverJob(lines, seconds > 0 ? seconds : 0.5);
                std::fprintf(stderr, "%s Started a job of its own: %d lines.\n", stamp.constData(), lines);
            } else if (command == QStringLiteral("hold")) {
                laser.feedHold();
                std::fprintf(stderr, "%s Pause button pressed.\n", stamp.constData());
            } else if (command == QStringLiteral("alarm")) {
                tripAlarm();
            } else if (command == QStringLiteral("door")) {
                toggleDoor();
            } else {
                std::fputs(consoleHelp, stderr);
            }
            std::fflush(stderr);
        }
    });
    const int status = application.exec();
    if (options.isSet(log))
        arrivals.look();
    return status;
}
