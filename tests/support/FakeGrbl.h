#pragma once

#include "LaserCore/machine/ByteTransport.h"
#include "LaserCore/machine/WorkOffsets.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QThread>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace kc::test {

// A scriptable GRBL 1.1 controller for tests, running on a thread of its own.
//
// It is reached over a real pseudo-terminal (openPty), over loopback TCP (listenTcp) or
// in-process (inProcessTransport); one link is active at a time. It answers "?" with a status
// report, the empty line and motion lines with "ok", "$I", "$$", "$#", "$H" (after a delay),
// "$X", "G10 L2 P1 …" and "G92.1"; models the serial receive buffer (bytes of lines received and
// not yet answered; what does not fit is lost and counted) and records every byte and line it
// receives. Scripts replace the answer to chosen lines: garbled ("error:1/2/3"), a dropped "ok",
// "ALARM:n", going silent, closing the link, or any raw reply.
//
// Like GRBL 1.1 it answers no line during a feed hold ("!" until "~"), and it holds at an "M0"
// (reporting Hold) and answers it when resumed. A reset (0x18) still answers the lines it had
// received, reports "ALARM:3" when it was working on a line and not held by a pause ("ALARM:6"
// when homing, and stays alarmed), throws away what arrives while it restarts, and sends its
// "Grbl …" banner a little later.
//
// Every method may be called from the test's thread; it waits for the fake's thread.
class FakeGrbl {
public:
    // What the controller does with a received command line instead of its normal answer.
    struct Action {
        enum class Kind { error, dropAnswer, alarm, goSilent, closeLink, reply, openDoor };
        Kind kind = Kind::dropAnswer;
        int code = 0;
        QByteArray text;

        static Action error(int code) { return {Kind::error, code, {}}; }
        static Action dropAnswer() { return {Kind::dropAnswer, 0, {}}; }
        static Action alarm(int code) { return {Kind::alarm, code, {}}; }
        static Action goSilent() { return {Kind::goSilent, 0, {}}; }
        static Action closeLink() { return {Kind::closeLink, 0, {}}; }
        // Raw bytes sent instead of the answer (include the line ends).
        static Action reply(QByteArray bytes) { return {Kind::reply, 0, std::move(bytes)}; }
        // The safety door opens as the line is read (see openDoor): the line is answered after the
        // resume.
        static Action openDoor() { return {Kind::openDoor, 0, {}}; }
    };

    struct Snapshot {
        QStringList lines;       // every command line taken in, in order, without its line end
        QByteArray received;     // every byte received, real-time bytes included
        QByteArray sent;         // every byte written to the link, in order
        int statusRequests = 0;  // "?" bytes received
        int resets = 0;          // 0x18 bytes received
        int inFlight = 0;        // bytes of lines received and not yet answered
        int maxInFlight = 0;     // the most the sender ever had in flight (a byte that did not fit counts)
        int overflowBytes = 0;   // bytes that arrived while the receive buffer was full
        int links = 0;           // links made so far
        bool linkOpen = false;
        // Over TCP: bytes that reached its system and that it has not read (see pauseReading).
        int unreadBytes = 0;
        // Over TCP: it has read everything the other end delivered, up to that end's close or
        // reset; nothing more will arrive on this link.
        bool readToEnd = false;
        QStringList discardedLines; // lines that arrived while a reset was under way
        // For every command line taken in (as `lines`): whether a job left from an earlier link
        // was still running when it arrived.
        QList<bool> arrivedDuringLeftoverJob;
    };

    // About what a 115200-baud serial link carries per second (10 bits a byte).
    static constexpr int bytesPerSecondAt115200 = 11520;

    FakeGrbl();
    ~FakeGrbl();

    FakeGrbl(const FakeGrbl&) = delete;
    FakeGrbl& operator=(const FakeGrbl&) = delete;

    // The device path of a new pseudo-terminal whose other side is this controller.
    QString openPty();
    // The port on 127.0.0.1 where this controller accepts a connection: `wanted`, or any free
    // one for 0; 0 when it cannot listen there.
    quint16 listenTcp(quint16 wanted = 0);
    // A transport that talks to this controller without any device or socket.
    std::unique_ptr<ByteTransport> inProcessTransport();

    // What "$I" reports: [VER:1.1h.20190825:<buildName>] and [OPT:<options>].
    void setBuildName(const QString& name);
    void setOptions(const QString& options); // e.g. "VL,15,128"
    // The "$$" listing, setting number → value. "$n=v" commands change it.
    void setSettings(const QMap<QString, QString>& settings);
    void setWorkOffsets(const WorkOffsets& offsets);
    WorkOffsets workOffsets() const;
    // The report between the angle brackets; empty gives the default built from the state.
    void setStatusBody(const QString& body);
    void setHomingDelay(double seconds);
    // Empty: the controller restarts without a banner.
    void setResetBanner(const QString& banner);
    // How long after a reset the banner comes.
    void setResetBannerDelay(double seconds);
    void setRxBufferSize(int bytes);
    // Whether bytes arriving at a full receive buffer are lost, as on a real controller (the
    // default), or kept so that a test can still read the lines.
    void setDropsOverflow(bool drops);
    // Time the controller takes for every command line before answering it.
    void setLineDelay(double seconds);
    // A job still running from a link that has gone: `lines` motion lines ("G1 X<n> F600") taken
    // in before, each worked on for `secondsPerLine` and answered with "ok" on whatever link is
    // open then. The controller reports Run until the last one is done; a reset throws the rest
    // away (answering what it had, and raising "ALARM:3" as for any reset while moving). A new
    // link does not end it.
    void startLeftoverJob(int lines, double secondsPerLine);
    // Holds the job as the pause button on the machine does (as "!" would), until "~" comes.
    void feedHold();
    // The safety door switch opens, at rest or with a job, on a link or before one: like GRBL 1.1
    // the controller stops (a job holds), sends "[MSG:Check Door]", reports "Door:1" and runs no
    // line: lines that arrive are taken into its receive buffer and answered only after the
    // resume; status requests and real-time bytes act at once, and "~" is refused while the door is
    // open. A reset while it is open restarts the controller into the same state.
    void openDoor();
    // The door closes: it reports "Door:0" until "~" resumes it (a job goes on, a controller at rest
    // becomes idle). The real-time byte 0x84 leaves it in this state too, as it does GRBL.
    void closeDoor();
    // Holds every answer (the lines stay in the receive buffer) until released.
    void holdAnswers(bool hold);
    void setAnswersStatus(bool answers);
    // Status reports are made when "?" is read and delivered this much later, as over a slow link
    // back (0: at once).
    void setStatusReplyDelay(double seconds);
    // Reads and records, but sends nothing at all.
    void setSilent(bool silent);
    // Over a pseudo-terminal, understands only bytes sent at this speed (0: any speed); at any
    // other speed it records what arrives but, like a controller hearing noise, answers nothing.
    void setRequiredBaud(int baud);

    // The next `times` lines equal to `line` (any line when it is empty) get `action`.
    void script(const QString& line, const Action& action, int times = 1);
    void sendRaw(const QByteArray& bytes);
    // Goes into alarm now, as a tripped limit switch does: the line being worked on is abandoned,
    // "ALARM:<code>" is sent, and until "$X" or "$H" every line is refused with "error:9".
    void raiseAlarm(int code);
    void closeLink();
    // Stops taking bytes from the link (the link's buffers fill up and the writer stalls). Over TCP
    // nothing is read ahead: what arrives meanwhile stays in the system's buffer, and once that is
    // full the sender's bytes wait unacknowledged on its side. Sending (sendRaw, the answers to
    // what it read before) goes on. Resumed, it reads everything its system acknowledged, even
    // after the other end has closed or reset the link.
    void pauseReading(bool paused);
    // Over TCP, holds only about this many bytes it has not read (the system's buffer, which keeps
    // a minimum of about 2 KB), as a small controller does: once it stops reading, what is sent to
    // it soon waits unacknowledged. Set before listenTcp, every link starts with it; set later, it
    // shrinks the link open now as far as the system still can and applies to the links to come.
    void setTcpReceiveLimit(int bytes);
    // Takes at most this many bytes a second from the link; 0 takes them as they come.
    void setReadPace(int bytesPerSecond);

    // How the connection set up the pseudo-terminal; nothing when the link is not one.
    struct LineSettings {
        int baud = 0;
        bool raw8N1 = false; // 8 data bits, no parity, 1 stop bit, no flow control, no line editing
    };
    std::optional<LineSettings> ptyLineSettings() const;

    Snapshot snapshot() const;
    bool waitUntil(const std::function<bool(const Snapshot&)>& condition, double seconds = 5.0) const;
    bool waitForLines(int count, double seconds = 5.0) const;

    class Link;

private:
    class PtyLink;
    class TcpLink;
    class TcpListener;
    class InProcessLink;
    struct Received {
        QString line;
        int bytes;
        bool leftover = false; // taken in on an earlier link
    };

    void runOnFake(const std::function<void()>& work) const;
    void attach(std::unique_ptr<Link> link);
    void readable();
    void consume(const QByteArray& bytes);
    void lineArrived(const QString& line, int bytes);
    void answerNext();
    void answer(const Received& received);
    void answerNormally(const QString& line);
    void resetController();
    void resumeFromHold();
    void doorOpens();
    void output(const QByteArray& bytes);
    QByteArray statusReport() const;
    QByteArray offsetListing() const;

    mutable QThread thread_;
    QObject* context_ = nullptr;

    // Fake-thread state.
    std::unique_ptr<Link> link_;
    std::unique_ptr<TcpListener> tcpListener_;
    QString buildName_ = QStringLiteral("Kestrel Test Laser");
    QString options_ = QStringLiteral("VL,15,128");
    QMap<QString, QString> settings_;
    WorkOffsets offsets_;
    QString statusBody_;
    double homingDelay_ = 0.05;
    QString banner_ = QStringLiteral("Grbl 1.1h ['$' for help]");
    double bannerDelay_ = 0.05;
    bool resetting_ = false;           // between a reset and its banner
    bool programPauseReached_ = false; // holding at an "M0"
    int rxBufferSize_ = 128;
    double lineDelay_ = 0;
    double leftoverDelay_ = 0;
    bool hold_ = false;
    bool answersStatus_ = true;
    double statusReplyDelay_ = 0;
    bool silent_ = false;
    int requiredBaud_ = 0;
    bool alarmed_ = false;
    bool homingEnabled() const; // "$22" is not 0
    bool homing_ = false;
    bool feedHeld_ = false;
    enum class Door { none, open, closed };
    Door door_ = Door::none;
    bool busy_ = false;            // a line is being worked on (delay or homing)
    unsigned resetGeneration_ = 0; // work started before a reset is abandoned
    unsigned workGeneration_ = 0;  // work stopped by the door is started again after the resume
    struct Rule {
        QString line;
        Action action;
        int remaining;
    };
    std::vector<Rule> rules_;
    QByteArray partialLine_;
    bool dropsOverflow_ = true;
    int partialBytes_ = 0; // bytes of the line being received, carriage returns included
    std::deque<Received> unanswered_;
    bool readingPaused_ = false;
    int tcpReceiveLimit_ = 0; // 0: the system's and Qt's defaults
    int readPace_ = 0;
    double paceCredit_ = 0;
    qint64 paceStamp_ = 0;
    QTimer* paceTimer_ = nullptr;
    Snapshot record_;
};

} // namespace kc::test
