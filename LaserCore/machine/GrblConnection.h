#pragma once

#include "LaserCore/base/Clock.h"
#include "LaserCore/machine/ByteTransport.h"
#include "LaserCore/machine/GrblError.h"
#include "LaserCore/machine/GrblEvent.h"
#include "LaserCore/machine/GrblSettings.h"
#include "LaserCore/machine/GrblStatus.h"
#include "LaserCore/machine/WorkOffsets.h"

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QTimer;

namespace kc {

// The clock and the fixed waits of a connection; tests shorten them.
struct GrblConnectionTiming {
    Clock* clock = &Clock::system();
    // The pause between the "?" requests of awaitStatus.
    double statusAskInterval = 0.25;
    // How long opening a TCP link may take.
    double tcpOpenTimeout = 4.0;
    // How long commands sent after a soft reset wait for the controller's reset banner before
    // they fail with GrblError::timeout.
    double resetBannerWait = 2.0;
    // The longest a waiting time-out goes without looking at the clock again, so that it also
    // follows a clock that is not the system's.
    double clockCheckInterval = 0.25;
};

// One open link to a GRBL 1.1 controller.
//
// The connection owns one thread, its queue ("grbl.connection"). Everything it keeps (the
// answer queue, the line buffer, the time stamps, the transport, the timers) lives there. The
// public operations may be called from any thread:
// - posting ones return at once, with a QFuture when there is a reply to wait for;
// - waiting ones (open, close, silenceLimit, forgetUnanswered, …) block the caller until the
//   queue has done the work, and must never be called from the queue itself (from the event
//   handler, for instance).
// Commands are answered strictly in order, so the commands waiting for an answer form a queue:
// an "ok" or "error:" always belongs to the oldest one.
//
// After a soft reset the controller still sends the answers that were on their way, then its
// "Grbl …" banner; until the banner, every answer is dropped and new commands are held back, so
// none is credited with an answer it never got.
//
// A controller in a feed hold (its own, the owner's pause, or an "M0" it reached) or stopped by its
// safety door answers no line until it resumes, and a stream writes it no further line meanwhile.
// While it reports Hold or Door, and while the owner has paused, the time-outs of a job's lines
// stand still, and each starts again in full when the controller runs again. A
// question that is no part of a job (the ping, "$I", "$$" of a connect) keeps its own time limit
// instead, so that a controller held for ever cannot hold its asker for ever; one stopped by its
// door ("[MSG:Check Door]") fails the questions waiting at once, with the door's sentence.
class GrblConnection {
public:
    using Timing = GrblConnectionTiming;

    // The receive-buffer sizes a build information may set; anything outside is taken as a
    // misreport and clamped, so a bogus "[OPT:" line can never make character counting
    // overflow the controller by much or stall it completely.
    static constexpr int smallestReceiveBuffer = 32;
    static constexpr int largestReceiveBuffer = 4096;

    // A serial device ("/dev/ttyUSB0") at a speed in bits per second.
    struct Serial {
        QString path;
        int baud;
    };
    // The laser's own access point ("192.168.4.1", 8080).
    struct Network {
        QString host;
        quint16 port;
    };

    // The endpoint kinds are spelled out, so that a host and a port number can never be taken
    // for a device path and a speed.
    explicit GrblConnection(const Serial& serial, Timing timing = {});
    explicit GrblConnection(const Network& network, Timing timing = {});
    // Over any transport; `path` names the endpoint in messages.
    GrblConnection(std::unique_ptr<ByteTransport> transport, const QString& path, bool isNetwork,
                   Timing timing = {});
    // A device path ("/dev/ttyUSB0") or "host:port" (a port 0…65535 after the last ':').
    static std::unique_ptr<GrblConnection> forEndpoint(const QString& endpoint, int baud, Timing timing = {});

    // Closes the link without telling the event handler, fails what is still waiting with
    // "disconnected", and ends the queue.
    ~GrblConnection();

    GrblConnection(const GrblConnection&) = delete;
    GrblConnection& operator=(const GrblConnection&) = delete;

    const QString& path() const { return path_; }
    bool isNetwork() const { return isNetwork_; }

    // Set before open(). Called on the queue, once per event in the order they arise; it must
    // return promptly and hand the event to the owner's own thread.
    void setEventHandler(std::function<void(const GrblEvent&)> handler);

    // Waiting. Opens the transport; throws SerialError. A TCP open blocks for up to its time-out.
    void open();
    // Waiting. Stops polling and closes the transport: every waiting command fails with
    // "disconnected" and the event handler receives Disconnected. Nothing when already closed.
    void close();
    bool isConnected() const { return connected_.load(); }
    // Why the link ended, as the transport noted it ("the laser closed the connection").
    std::optional<QString> disconnectReason() const;

    // Whether a command's time-out stands still while the machine is held (see above).
    enum class WhileHeld {
        waits,     // a job's line: answered once the job goes on, however long the hold lasts
        keepsTime, // a question: it fails with timeout at its time whatever the controller does
    };

    // The gate every command passes before it is written: what the controller's latest report
    // must say for the command to start. A command refused fails with GrblError::notReady (the
    // sentence says what the controller is doing) and nothing is written. No command starts while
    // a soft reset awaits the controller's word (see softReset); one sent while the reset settles
    // is held until the controller has shown the state it restarted in, then passes the gate. Until
    // the first report ever heard (the connect's questions) every command passes.
    enum class Needs {
        idle,        // new work: a G-code line, a job's first line, a card run
        idleOrJog,   // a jog ("$J="), which may follow one still under way
        idleOrAlarm, // the "$" commands GRBL takes while locked ("$X", "$H", "$$", "$#", "$I", "$n=v")
    };
    // What `command` needs: a jog Idle or Jog, a card run Idle, any other "$" command (and the empty
    // line, answered in any state GRBL reads lines in) Idle or Alarm, G-code Idle.
    static Needs needsOf(QStringView command);
    // Whether a report in `state` lets a command that needs `needs` start.
    static bool admits(Needs needs, GrblStatus::State state);
    // Waiting. Why new work that needs `needs` would be refused now, a reset still settling
    // included; nothing when it would start. For work that begins elsewhere and ends in a command
    // (a card job's upload before its run): the command still passes the gate itself.
    std::optional<GrblError> whyNotReady(Needs needs) const;

    // Writes one command line and gives the lines the controller printed before its "ok".
    // Fails with GrblError: notConnected, notReady (the gate), timeout, machineError, alarm, cancelled
    // (a soft reset or the reset banner), disconnected, or invalidCommand for a text that is not one line of
    // plain ASCII without real-time characters. A command whose wait timed out keeps its place
    // in the answer queue so that its late answer is still matched to it. The time-out counts
    // from the write and stands still while the machine is paused (see above); an "M0" has none
    // once the controller reports the hold it makes. Sent while a soft reset settles, the command
    // is written after the reset banner, or fails with timeout when no banner came in time.
    QFuture<QStringList> send(const QString& command, double timeoutSeconds, WhileHeld whileHeld = WhileHeld::waits);
    // Writes a command whose answer nobody waits for ("$X", "M5", "G92.1"); it still holds its
    // place, and its bytes count as in flight, until answered. Throws GrblError::invalidCommand; a
    // command the gate refuses is dropped unwritten.
    void sendWithoutWaiting(const QString& command);
    static bool isSendable(QStringView command);

    // Real-time bytes: never entered in the answer queue, never waiting behind queued writes.
    void requestStatus(); // "?"
    // "!": the owner's pause. Time-outs stand still from here until resume().
    void feedHold();
    // "~": the owner's resume; time-outs run again, each from its start, unless the controller
    // still reports Hold or Door. A controller its door stopped counts as held until a report
    // says it is out of Door.
    void resume();
    // 0x18: drops the bytes not yet handed to the link, stops the machine, fails every waiting
    // command with "Stopped." and holds later commands until the reset banner. Ends a pause.
    // The future tells when the controller has shown that it took the reset, with the state it is
    // in then, by what it can say only after taking it: "ALARM:3" (reset while moving), its
    // "Grbl …" banner followed by the next report (asked for at once), or a report in Idle, Alarm or
    // Door answering a "?" written after the reset. Handing the byte to the link proves nothing: a
    // stalled link can hold it for seconds while the machine runs on, and the reports and alarms
    // already on their way were made before the controller read it. Fails with
    // GrblError::notConnected on a closed link and GrblError::disconnected when the link ends first.
    QFuture<GrblStatus::State> softReset();
    // Waiting. The last word before letting a link go: drops the bytes not yet handed to the
    // link, writes a soft reset, waits at most `milliseconds` for the laser's end of the link to
    // have it (ByteTransport::sendLastWord), then closes the link as close() does. True only when
    // the link showed the byte delivered in time; false means it may never have arrived.
    bool resetAndClose(int milliseconds);

    // Seconds without any received byte after which a poll tick treats the link as lost and
    // closes it; 0 switches the watchdog off. The getter waits; the setter posts and restarts
    // the silence count.
    double silenceLimit() const;
    void setSilenceLimit(double seconds);
    // Asks for a status report at once and then every `intervalSeconds`; replaces a running poll.
    void startPolling(double intervalSeconds);
    // True as soon as a status report has been heard on this connection (ever), false when none
    // came by the deadline. Asks with "?" every Timing::statusAskInterval meanwhile.
    QFuture<bool> awaitStatus(double timeoutSeconds);
    // Waiting. The last status report heard on this connection, if any.
    std::optional<GrblStatus> lastStatus() const;
    // Whether a report in this state says the controller is working through lines or holds them
    // (running, holding, jogging, or stopped by its safety door): it answers no new line before it
    // has answered the lines written before, by whoever wrote them, and a held one answers none
    // until it is resumed.
    static bool isWorking(GrblStatus::State state);
    // Whether a report in this state says the controller holds its motion (a pause or an open door).
    static bool isHeld(GrblStatus::State state);
    // How a wait for the controller to stop working ended.
    enum class WorkWait {
        notWorking,   // a status report said it is not working (see isWorking)
        stillWorking, // it kept reporting that it works until the wait's deadline
        linkLost,     // the link ended, or nothing at all arrived for the silence allowed
    };
    // Waits until a status report says the controller is not working, asking with "?" every
    // Timing::statusAskInterval, for as long as it keeps reporting and at most `deadlineSeconds`
    // (none: as long as it keeps reporting). Nothing at all for `silenceSeconds` ends the wait.
    QFuture<WorkWait> awaitNotWorking(double silenceSeconds,
                                      double deadlineSeconds = std::numeric_limits<double>::infinity());

    // How the watchdog ended a silent link: the whole seconds of silence, and whether the soft
    // reset it sends first was delivered (as resetAndClose tells). Nothing unless the watchdog
    // ended it.
    struct SilentEnd {
        std::int64_t seconds = 0;
        bool resetDelivered = false;
    };
    std::optional<SilentEnd> silentEnd() const;

    // At most this much of a command's reply is kept (lines before its "ok"); the rest is dropped,
    // so that a controller chattering while a command waits cannot fill memory.
    static constexpr int mostReplyLines = 500;
    static constexpr qsizetype mostReplyCharacters = 256 * 1024;

    // Bytes the controller's receive buffer holds (128 until a build information says otherwise).
    int rxBufferSize() const { return rxBufferSize_.load(); }
    // The largest receive buffer used on a network link (64).
    int networkWindow() const { return networkWindow_.load(); }
    void setNetworkWindow(int bytes) { networkWindow_.store(bytes); }

    // "$I": the reply lines joined with line feeds; adopts the receive-buffer size of its
    // "[OPT:" line. A question: its time-out runs while the machine is held.
    QFuture<QString> buildInfo(double timeoutSeconds);
    // "$$", parsed. A question: its time-out runs while the machine is held.
    QFuture<GrblSettings> settings(double timeoutSeconds);
    // Waiting. Drops the commands whose wait timed out from the answer queue.
    void forgetUnanswered();
    // Reads "$#" and clears the G54 and G92 offsets another program left; gives the offsets found
    // and cleared, or nothing when there was nothing to clear or a step failed. Never fails.
    QFuture<std::optional<WorkOffsets>> clearLeftoverWorkOffsets(double stepTimeoutSeconds = 10.0);

private:
    // A result handed to a command's completion: the reply lines, or the failure.
    struct Answer {
        QStringList lines;
        std::optional<GrblError> error;
    };
    using Completion = std::function<void(const Answer&)>;

    // One command written and not yet answered.
    struct Pending {
        QString command;
        qint64 bytes = 0; // UTF-8 length plus the line feed
        QStringList lines;
        Completion completion; // empty for fire-and-forget commands and after a time-out
        bool timedOut = false;
        // The caller's time-out in seconds; none when the answer is waited for without one.
        std::optional<double> timeoutSeconds;
        // When the time-out ends; none while the machine is paused, unless it keeps its time.
        std::optional<Clock::TimePoint> deadline;
        bool keepsTime = false; // WhileHeld::keepsTime
        // "M0": the controller answers it only when the job is resumed.
        bool programPause = false;
        std::uint64_t programPauseNumber = 0; // its place among the "M0" written on this link, from 1
        qsizetype characters = 0; // of `lines`
        bool replyCut = false;    // lines were dropped beyond the reply's bounds
    };

    // A command sent while a soft reset settles, written once the reset banner arrived.
    struct HeldCommand {
        QString command;
        qint64 bytes = 0;
        std::function<void()> release;
        Completion completion;
    };

    struct StatusWaiter;

    // Streaming (a later feature) runs in its own task and steps onto the queue; it reaches the
    // answer queue and the time stamps below through runOnQueue, enqueue and waitForAnswers.
    friend class GrblStreamer;

    void post(std::function<void()> work) const;
    // Runs `work` on the queue and waits for it; exceptions reach the caller.
    void runOnQueue(const std::function<void()>& work) const;

    // Queue only.
    void receive(const QByteArray& chunk);
    void handleLine(const QString& line);
    void handleAnswer(const QString& line);
    // Writes the command now, or holds it while a soft reset settles.
    void submit(const QString& command, Completion completion);
    std::shared_ptr<Pending> enqueue(const QString& command, Completion completion);
    // `gated`: the command starts work and passes the gate; a job's later lines go on unchecked.
    void sendOnQueue(const QString& command, double timeoutSeconds, Completion done,
                     WhileHeld whileHeld = WhileHeld::waits, bool gated = true);
    // Queue only. Why new work that needs `needs` can't start now; nothing when it can. While a
    // soft reset settles nothing is refused for the reset's sake: commands are held until it has.
    std::optional<GrblError> refusal(Needs needs) const;
    // Queue only. Whether a soft reset awaits the controller's word.
    bool stopUnconfirmed() const { return !resetWatches_.empty(); }
    // Queue only. Keeps what a report or an answer says of the controller's state for the gate.
    void noteGateState(GrblStatus::State state) { gateState_ = state; }
    void noteAnswered(const QString& command);
    void failAll(const GrblError& error);
    void hold(const QString& command, std::function<void()> release, Completion completion);
    void failHeld(const std::function<GrblError(const QString& command)>& error);
    void fail(const std::deque<HeldCommand>& commands, const std::function<GrblError(const QString& command)>& error);
    void settleReset(Clock::TimePoint resetAt);
    void endSettling();
    void statusArrived(const GrblStatus& report);
    void setPaused(bool byOwner, bool byController);
    bool isPaused() const { return ownerPaused_ || controllerHeld_; }
    void keepReplyLine(Pending& entry, const QString& line);
    // Queue only. A line after a soft reset that may show the controller took it.
    void noteResetSign(const QString& line);
    void noteResetReport(GrblStatus::State state);
    // Queue only. The controller showed that it took every reset written so far.
    void confirmResets(GrblStatus::State state);
    // Queue only. sendWithoutWaiting's command: held while a reset settles, dropped if refused.
    void submitGated(const QString& command);
    void failResetWatches(const GrblError& error);
    // Queue only. Writes a soft reset to a link about to be closed as silent, waiting a little at
    // most for it to be delivered; true when it was.
    bool resetBeforeClosing();
    // Time spent paused since the connection was made, the pause under way included.
    Clock::Duration pausedTime() const;
    void checkDeadlines();
    // Queue only. Fails every question waiting for its answer (WhileHeld::keepsTime) with `error`;
    // each keeps its place for its late answer.
    void failQuestions(const GrblError& error);
    void expireSettling();
    void armDeadlines();
    void endOfLink();
    void pollTick();
    void startStatusWaiter(const std::shared_ptr<StatusWaiter>& waiter);
    void askUnlessPolling();
    void askForStatus(const std::shared_ptr<StatusWaiter>& waiter);
    // `heard`: a report came (for a work waiter: one that says not working); `stillWorking`: a
    // work waiter's deadline passed while the controller worked.
    void finishStatusWaiter(const std::shared_ptr<StatusWaiter>& waiter, bool heard, bool stillWorking = false);
    void adoptReceiveBuffer(const QStringList& buildInfoLines);
    void emitEvent(const GrblEvent& event);
    void writeRealtime(char byte);
    void closeOnQueue();
    qint64 bytesInFlight() const;

    // Answers changed: bumped whenever the answer queue shrinks, a failure is recorded or the link
    // ends, so a streaming task waiting for room wakes at once instead of polling.
    void notifyAnswers();
    std::uint64_t answerGeneration() const;
    // Blocks the calling thread (never the queue) until the generation moves past `seen` or
    // `longest` has passed.
    void waitForAnswers(std::uint64_t seen, Clock::Duration longest) const;

    const QString path_;
    const bool isNetwork_;
    Timing timing_;
    Clock& clock_;

    mutable QThread thread_;
    QObject* context_ = nullptr; // lives on thread_; every queued call and timer is bound to it

    // Queue state.
    std::unique_ptr<ByteTransport> transport_;
    std::function<void(const GrblEvent&)> eventHandler_;
    QByteArray lineBuffer_;
    bool discardingLongLine_ = false;
    std::deque<std::shared_ptr<Pending>> pending_;
    QTimer* pollTimer_ = nullptr;
    std::vector<std::shared_ptr<StatusWaiter>> statusWaiters_;
    std::optional<GrblError> failure_; // the first failure since the last stream started
    Clock::TimePoint lastHeard_;
    double silenceLimit_ = 0;
    bool heardStatus_ = false;
    std::optional<GrblStatus> lastStatus_;
    Clock::TimePoint lastAnswer_;
    std::optional<Clock::TimePoint> lastIdle_;
    Clock::TimePoint lastStallAsk_{};
    QTimer* deadlineTimer_ = nullptr;
    // From a soft reset until its banner arrives or the wait for it ends.
    std::optional<Clock::TimePoint> settlingUntil_;
    bool bannerArrived_ = false;
    // A report came after the banner: the state the controller restarted in is known.
    bool restartReported_ = false;
    std::deque<HeldCommand> held_;
    // Soft resets whose effect the controller has not shown yet; `bannerSeen`: its banner came and
    // the next report will tell the state it restarted in.
    // `staleReports`: the reports still owed for "?" written before the reset; they were made
    // before the controller read it and prove nothing.
    struct ResetWatch {
        std::shared_ptr<QPromise<GrblStatus::State>> promise;
        bool bannerSeen = false;
        int staleReports = 0;
    };
    // "?" written and not yet answered by a report. GRBL may answer several with one report, so
    // this can only overstate what is owed, which makes a report prove a reset later, never sooner.
    int questionsUnanswered_ = 0;
    // The controller's state for the gate: the latest report's, as the answers since have changed
    // it (an "ok" to "$X" unlocks, to "$H" ends homing at rest); none before the first report.
    std::optional<GrblStatus::State> gateState_;
    std::vector<ResetWatch> resetWatches_;
    std::uint64_t programPausesWritten_ = 0;
    bool ownerPaused_ = false;
    bool controllerHeld_ = false; // the last status report said Hold or Door
    Clock::Duration pausedBefore_{};
    std::optional<Clock::TimePoint> pausedSince_;

    // Read from any thread.
    std::atomic<bool> connected_{false};
    std::atomic<int> rxBufferSize_{128};
    std::atomic<int> networkWindow_{64};
    mutable std::mutex reasonMutex_;
    std::optional<QString> disconnectReason_;
    std::optional<SilentEnd> silentEnd_;

    mutable std::mutex answersMutex_;
    mutable std::condition_variable answersChanged_;
    std::uint64_t answerGeneration_ = 0;
};

} // namespace kc
