#pragma once

#include "LaserCore/geometry/Point2.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/gcode/GCodeLines.h"
#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/GrblEvent.h"
#include "LaserCore/machine/GrblStatus.h"
#include "LaserCore/machine/GrblStreamer.h"
#include "app/model/core/JobTask.h"
#include "app/model/core/Tasks.h"
#include "app/model/machine/LaserAccess.h"
#include "app/model/machine/LaserExitStop.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace kc {

class AppModel;
class GrblConnection;
class GrblSettings;
class LaserChoice;
class RunningCount;
class Sleeper;
class Sound;

// The model's operations on the laser: connecting and the connection's events, homing, jogging
// and focus moves, the rotary, burns and frames with the jobs that run them, pause, resume and
// stop. One per model (`AppModel::machine()`), on the UI thread. Its operations are spread over
// files by concern: MachineConnect, MachineLeftoverJob, MachineEvents, MachineHold, MachineHoming,
// MachineRotary, MachineBurn, MachineFrameRun, MachineJobRun and MachineStop, with framing and
// jogging here.
//
// Homing, the frame run and the event handling are virtual, so that tests can put a recording
// double in their place.
//
// The model owns this object, so a member coroutine must not touch `this` after a wait unless
// the model (held through a QPointer) still exists.
class MachineControl {
public:
    // How long a link may stay silent while a job runs before it counts as lost; a Wi-Fi link
    // keeps it all the time.
    static constexpr double silenceLimit = 10;
    // Between the status reports the model asks for.
    static constexpr double pollInterval = 0.25;
    // Between two attempts of the laser search.
    static constexpr double searchPause = 1.5;
    // Between two looks at a job running from the laser's SD card.
    static constexpr double cardLookInterval = 1;
    // How long a card job may stay idle after its start before it counts as not started.
    static constexpr double cardStartGrace = 20;
    // How long homing may take.
    static constexpr double homingTimeout = 60;
    // How long a stop waits for the laser to show that it took the reset before saying it hasn't.
    static constexpr double stopConfirmWait = 3;
    // How long the soft reset written before a link is let go may wait for the link to take it.
    static constexpr int lastWordMilliseconds = 250;

    explicit MachineControl(AppModel& model);
    virtual ~MachineControl();

    MachineControl(const MachineControl&) = delete;
    MachineControl& operator=(const MachineControl&) = delete;

    // --- What the machine control is given ---

    const LaserAccess& access() const { return access_; }
    void setAccess(LaserAccess access) { access_ = std::move(access); }
    // The finish sound; none plays nothing.
    void setSound(std::shared_ptr<Sound> sound) { sound_ = std::move(sound); }

    // --- Connecting (MachineConnect.cpp) ---

    // Starts the search unless one runs. A link already held is closed first as Disconnect
    // closes it, after a Stop when something runs on it.
    void connect();
    // The search, the opening of the model's own connection, the handshake and the adoption of
    // the laser; every outcome shows in the connection state, the model's fields and the console.
    QCoro::Task<void> findAndConnect();
    // Clears the work offsets another program left on the controller and says so.
    static QCoro::Task<void> clearLeftoverOffsets(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection);
    // Emergency Stop while searching: ends the search; a link the handshake holds to the laser found
    // gets a soft reset first. The connection state becomes disconnected and the console says which.
    void stopSearch();
    static const QString searchStopped;
    static const QString searchStoppedWithReset;
    static const QString searchStoppedResetUnconfirmed;
    // Waits at most `limit` until no search probes a candidate on a worker thread (the model going
    // ends its search at the probe's next look); false when one still does.
    static bool waitForSearches(std::chrono::milliseconds limit);

    // --- Events and disconnecting (MachineEvents.cpp) ---

    // One event of the model's connection, on the UI thread.
    virtual void handleConnectionEvent(const GrblEvent& event);
    // The user's Disconnect: cancels the job, stops work the window streams (see
    // `stopStreamedWork`), closes the link without a disconnection event.
    void disconnect();
    // Whether the window itself feeds the laser line by line: a stream under way (a USB burn, a
    // frame, the roller check, the aiming cross), a job state only a stream has (anything but a job
    // the laser runs from its card or was found running), or a jog the laser reports.
    bool streamsToLaser() const;
    // How a link was let go: without a reset, or with one as its last word that the laser's end
    // of the link took (delivered) or may never have had (unconfirmed).
    enum class LastReset { none, delivered, unconfirmed };
    // Before the link is let go (Quit, a termination signal, Disconnect): when the window streams
    // to the laser, cancels the job and closes the link with a soft reset as its last word, given
    // `lastWordMilliseconds` at most to be delivered. A job the laser runs by itself goes on. Gives
    // how the link was let go; nothing is logged.
    LastReset stopStreamedWork();
    // Cancels the job and closes the model's link with a soft reset as its last word, as above,
    // whatever runs on it. The model keeps the connection until it is cleared.
    LastReset resetAndLetGo();
    // The console's sentence for a last reset before disconnecting: "sent" only when delivered.
    void sayLastReset(LastReset reset);
    static const QString resetBeforeDisconnect;
    static const QString resetBeforeDisconnectUnconfirmed;
    // The link `stopStreamedWork` would reset, kept up to date for a stop from another thread
    // (a termination signal while the window's thread is busy).
    std::shared_ptr<LaserExitStop> exitStop() const { return exitStop_; }
    // The connection state's text after the watchdog ended a link that went silent (the other
    // ends of a link say "The laser was disconnected.").
    static const QString stoppedAnswering;
    // The lock as a status report in alarm shows it, by how this laser gets out of it.
    QString lockedText() const;
    // The sentence of an "ALARM:" code on this laser: Home only where homing is a way out.
    QString alarmSentence(std::int64_t code) const;

    // --- Homing, jogging and focus moves (MachineHoming.cpp, and jogging here) ---

    // Homes ("$H") and gives whether the machine is homed; with `offerFocusGuide` the focus
    // guide opens after the first homing ever. Without a link, or while a homing runs, gives
    // whether it is homed at once.
    virtual QCoro::Task<bool> home(bool offerFocusGuide);
    // The machine can home, has not homed since it was switched on, reconnected, stopped or
    // alarmed, and the rotary is off.
    bool needsHomingFirst() const;

    // With a connection and nothing busy, sends the jog as a command task (not a job: jogs may
    // follow each other while the previous one still runs).
    void jog(double dx, double dy, double feed);
    static QCoro::Task<void> runJogTask(std::shared_ptr<GrblConnection> connection, double dx, double dy,
                                        double feed, double timeoutSeconds = ModelTasks::replyTimeout);

    // Connected, and a Z axis by the user's choice or, in automatic mode, by the settings.
    bool hasZAxis() const;
    // Moves the head up (positive) or down by `dz` mm, when connected, idle, not homing and with
    // a Z axis.
    void moveFocus(double dz);
    static QCoro::Task<void> runFocusMoveTask(std::shared_ptr<GrblConnection> connection, QString line);

    // --- Rotary (MachineRotary.cpp) ---

    // The reactions to the rotary fields, silent while a laser's values are being loaded.
    void rotaryOnAssigned(bool previous);
    void rotaryDiameterAssigned();
    void rotaryLengthAssigned();
    void rotaryScanAroundAssigned();

    struct TooTall {
        double height;  // mm, of what would burn
        double oneTurn; // mm around the item
        bool operator==(const TooTall&) const = default;
    };
    // With the rotary on: the design's height when it exceeds one turn of the item.
    std::optional<TooTall> rotaryTooTall() const;
    // `lines` shifted so that the middle of the item's surface is where the head is parked,
    // measured on `extentLines`; a burn drops the return to the middle. Nothing after putting the
    // reason in `lastError`.
    std::optional<GCodeLines> placeOnRotary(const GCodeLines& extentLines, const GCodeLines& lines, bool burn);
    // Asks to draw a faint line `distance` mm along the roller and back (confirmed every time).
    void checkRollerStraight(double distance);
    void runRollerCheck(double distance);

    // --- Burning (MachineBurn.cpp) ---

    // The generator of every burn, frame and estimate: the current profile, 2.5 mm overscan,
    // picture lines along X, 6000 mm/min rapid feed.
    GCodeGenerator makeGenerator() const;
    GCodeGenerator frameGenerator() const { return makeGenerator(); }
    // Generates the design as burned and starts it as the model's job; a test run burns with
    // the laser off. Never homes.
    void startBurn(bool testRun);
    // The burn button's entry: homes first when needed and burns only once homed.
    QCoro::Task<void> startBurnHomingFirst();
    // The refusal a burn or a frame with the beam on meets on this controller, if any.
    std::optional<QString> beamRefusal() const;
    // The refusal a burn, a test run or a frame meets while the laser reports that it is locked
    // (alarm); `what` is the verb ("burn", "frame").
    std::optional<QString> lockedRefusal(const QString& what) const;

    // --- Framing (here and MachineFrameRun.cpp) ---

    // Frames now, or first raises the not-connected alert, asks for the infrared glasses
    // warning (faint only) or homes; does nothing while busy; puts a design problem in
    // `lastError`. The frame runs as a job task with `jobState` framing.
    void frame(bool faint);
    // The faint frame with its confirmations: the infrared glasses warning, then the faint-laser
    // question once per run (unless the user chose to skip it).
    void frameWithFaintLine();
    // The locked laser's refusal of a frame that would not home first, if any.
    std::optional<QString> lockRefusingFrame() const;
    // The frame's job body, with the generator validated, the faint flag and the connection.
    virtual QCoro::Task<void> runFrameTask(QPointer<AppModel> model, GCodeGenerator generator, bool faint,
                                           std::shared_ptr<GrblConnection> connection, JobTaskHandle job);

    // --- Running the job (MachineJobRun.cpp) ---

    // The burn's job body: streams over USB, runs from the SD card over Wi-Fi, then the finish
    // steps or the failure steps.
    QCoro::Task<void> runJob(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection, GCodeLines lines,
                             QString name, bool testRun, JobTaskHandle job);
    // Streams `lines` on the job's link, stopped synchronously when the job is cancelled. While it
    // runs the link has a silence limit, so a controller that freezes ends it.
    QCoro::Task<void> streamLines(std::shared_ptr<GrblConnection> connection, GCodeLines lines,
                                  GrblStreamer::Progress progress, JobTaskHandle job);

    // --- Pause, resume and stop (MachineStop.cpp) ---

    void pause();
    void resume();
    // The emergency stop: acts at once and never waits. What it says follows the laser: that the
    // stop was sent, then "laser off" once the laser shows it took the reset (`stopConfirmWait` at
    // most), or that it hasn't confirmed it.
    void stop();
    static const QString stopSent;
    static const QString stopUnconfirmed;
    // What Quit says first while a stop still awaits the laser's word; nothing otherwise.
    std::optional<QString> quitWarning() const;
    static const QString quitWithStopUnconfirmed;
    // The stop confirmed by a laser that restarted still stopped by its open door.
    static const QString stoppedAtOpenDoor;
    static const QString unlockNotConnected;
    // Busy, homing, or the controller reports something other than idle or alarm.
    bool isSomethingRunning() const;
    // The alarm's Unlock ("$X"): offered when the laser can't home (no homing, or the rotary on).
    // Says that it was sent and waits for the laser's word: its "[MSG:Caution: Unlocked]" (or the
    // "ok" of a laser that was not locked), then a report out of Alarm. Only then does the alarm
    // message go and the console say that it is unlocked and that the position may be off. A laser
    // that hasn't answered within the command's time limit is said not to have confirmed it; its
    // late word still counts.
    void unlock();
    // Whether the alarm is cleared by Unlock rather than by homing.
    bool unlocksInsteadOfHoming() const;
    static const QString unlockSent;
    static const QString unlockUnconfirmed;
    static const QString unlockedWithRotary;
    static const QString unlockedWithoutHoming;

    // What the console and the banner say of a job the laser was already holding or running when
    // it was connected.
    static const QString leftoverJobPaused;
    static const QString leftoverJobRunning;
    static const QString leftoverJobEnded;
    // A laser found stopped by its safety door (with a job or without one) says `doorOpened`; over
    // USB it is reset.
    static const QString leftoverDoorReset;
    // A handshake whose settings read ("$$") failed because the laser's door opened during it.
    static const QString connectDoorOpened;
    // The end of following a laser found held that was never seen running (there may have been no job).
    static const QString leftoverHeldEnded;
    // The laser's settings are known (or never will be on this link): says the sentence of a stop
    // that waited for them, once the laser has confirmed the stop.
    void sayPendingStop();

    // --- A held laser (MachineHold.cpp) ---

    // The banner and console sentence of a laser its door stopped, and the banner of one paused
    // at rest (by its own button, or a "!" from elsewhere).
    static const QString doorOpened;
    static const QString pausedAtRest;
    // The sentence refusing `what` (a verb: "jog", "burn") while the laser holds (a pause, or its
    // door), if it does: a line written to a held controller runs, unasked, on the resume.
    std::optional<QString> heldRefusal(const QString& what) const;
    // Puts the refusal in `lastError` and says whether there was one: the hold's, else the gate's
    // for work that needs `needs` (see readinessRefusal).
    bool refusedWhileHeld(const QString& what,
                          GrblConnection::Needs needs = GrblConnection::Needs::idle);
    // What the connection's gate would say, as the model sees the laser: a stop still awaiting the
    // laser's word, or a report of work in progress (running, jogging, homing, checking, asleep).
    // The hold and the lock have their own sentences and ways out, and are left to them. Views grey
    // what this refuses; the connection refuses it in any case.
    std::optional<QString> readinessRefusal(GrblConnection::Needs needs = GrblConnection::Needs::idle) const;
    // The last report says the door is still open, so the laser refuses a resume.
    bool resumeRefusedByDoor() const;
    // Why a resume does nothing on a connected laser whose last report says its door is still open
    // (or it is still stopping for it); nothing otherwise.
    std::optional<QString> doorRefusingResume() const;

    // The 1 W infrared module (1064) is fitted on a machine that offers module choices.
    bool isInfraredModule() const;

protected:
    AppModel& model() const { return model_; }

private:
    // Publishes what `stopStreamedWork` would reset now (see `exitStop`).
    void publishExitStop();
    static QCoro::Task<void> homeThenFrameTask(QPointer<AppModel> model, bool faint);
    QCoro::Task<void> runCardJob(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection,
                                 GCodeLines lines, JobTaskHandle job);
    void finishJob(const QString& name, bool testRun);
    void jobFailed(std::exception_ptr failure, const JobTaskHandle& job, bool testRun);
    QCoro::Task<bool> openAndAdopt(QPointer<AppModel> model, DetectedMachine found, std::stop_token stop,
                                   std::stop_token emergency);
    // Makes `connection` the model's, with the laser found, its settings and the profile for
    // them; with `announce` also arms the link (polling, the Wi-Fi silence limit) and says so.
    void adopt(const std::shared_ptr<GrblConnection>& connection, const DetectedMachine& found,
               const GrblSettings& settings, bool announce);
    // What a controller found working at connect left to do.
    enum class Leftover {
        none,         // it was not working, or no longer is (reset over USB, or ended)
        stillWorking, // over Wi-Fi: holding a job, or running one longer than `runWait`
        lost,         // it went silent while waited for
    };
    // At connect, before anything is asked: a controller still working through an earlier link's
    // lines, or held, is reset over USB (and counts as held when its open door stops it again); over
    // Wi-Fi a held job is left as it is and a running one is given `leftoverRunWait` seconds to end.
    static QCoro::Task<Leftover> settleLeftoverWork(QPointer<AppModel> model,
                                                    std::shared_ptr<GrblConnection> connection, LaserAccess access);
    // The job a laser was holding or running when it was connected, shown as the model's job
    // until the laser stops working (MachineLeftoverJob.cpp).
    void followLeftoverJob(const std::shared_ptr<GrblConnection>& connection);
    QCoro::Task<void> runLeftoverJob(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection,
                                     bool foundAtDoor, JobTaskHandle job);
    void giveUpSearch(const LaserAccess::Candidates& candidates);
    static void closeQuietly(const std::shared_ptr<GrblConnection>& connection);
    LaserChoice* laserChoice() const;

    // A status report seen against the one before: a door that opens (or is still open) holds the
    // model's own running job, shown paused until the laser runs again.
    void followHold(const std::optional<GrblStatus>& before, const GrblStatus& report);
    // A report seen against the one before: the laser, at rest with nothing of the window's under
    // way or lately written, started a job by itself (its SD card, its own panel), which is then
    // followed as one found at connect.
    bool startedByItself(const std::optional<GrblStatus>& before, const GrblStatus& report) const;
    // When the window last wrote a line to the laser (model clock); a report of Idle older than
    // this plus a margin may predate the line.
    std::optional<Clock::TimePoint> lastLineWritten_;
    bool restSinceLastLine_ = true;
    // A report against the one before: a hold the laser makes by itself during the model's own job
    // (a layer's "M0" it reached, its pause button) shows the job paused, with the reason in
    // `laserPause` and the console, until the laser runs again or Resume is clicked.
    void followLaserPause(const std::optional<GrblStatus>& before, const GrblEvents::Status& event);

    // An Unlock waiting for the laser's word. `answered`: the laser took the "$X" (its caution, or
    // its "ok"); the next report out of Alarm confirms it.
    struct PendingUnlock {
        bool answered = false;
    };
    static QCoro::Task<void> awaitUnlockAnswer(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection,
                                               std::shared_ptr<PendingUnlock> unlock);
    // In the event handling: the laser's answers to an Unlock under way.
    void noteUnlockAnswered(const std::shared_ptr<GrblConnection>& connection);
    void followUnlock(const GrblStatus& report);

    // A stop waiting for the laser to show that it took the reset.
    struct PendingStop {
        std::shared_ptr<CancelToken> token; // ends the wait once the laser has shown it
        std::optional<GrblStatus::State> shown; // the state the laser restarted in
        bool waitsForSettings = false;          // whether the laser homes is not known yet
        bool said = false;
    };
    void watchStop(QFuture<GrblStatus::State> shown, bool waitsForSettings);
    void noteStopShown(const std::shared_ptr<PendingStop>& stop, GrblStatus::State state);
    static QCoro::Task<void> awaitStopSilence(QPointer<AppModel> model, std::shared_ptr<Sleeper> sleeper,
                                              std::shared_ptr<PendingStop> stop);
    void sayStopIfKnown();
    // The stop sentence once the laser restarted in `shown`: closing the door and Resume where it
    // still holds for its door, Home where it homes, Unlock where it is locked and can't home, else
    // a look at where the head is.
    QString stopSentence(GrblStatus::State shown) const;
    // The searches probing on a worker thread.
    static RunningCount& searches();

    AppModel& model_;
    LaserAccess access_;
    std::shared_ptr<Sound> sound_;
    std::stop_source searchStop_;
    // Requested with `searchStop_` by Emergency Stop: the search's open links get a soft reset.
    std::stop_source searchEmergency_;
    // The link of a handshake under way, before it becomes the model's.
    std::weak_ptr<GrblConnection> connecting_;
    std::shared_ptr<PendingStop> pendingStop_;
    std::shared_ptr<PendingUnlock> pendingUnlock_;
    // Waits for the laser's answer to the newest stop; with it goes the answer's call.
    std::unique_ptr<QFutureWatcher<GrblStatus::State>> stopAnswer_;
    // Streams under way on this model's links; shared with the streaming tasks, which may end after
    // the model.
    std::shared_ptr<int> streams_ = std::make_shared<int>(0);
    std::shared_ptr<LaserExitStop> exitStop_ = std::make_shared<LaserExitStop>();
    QMetaObject::Connection exitStopWatch_;
    // The model's own job is shown paused because its laser's door stopped it.
    bool heldByDoor_ = false;
    // The names of the layers the running burn pauses after, in the order of its "M0" lines, and
    // the program pauses (by their number on the link) the laser has held at during it, in order.
    QStringList jobPauses_;
    std::vector<std::uint64_t> pausesReached_;
};

} // namespace kc
