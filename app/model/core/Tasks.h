#pragma once

#include "LaserCore/machine/GrblEvent.h"
#include "app/model/core/CancelToken.h"
#include "app/model/core/JobTask.h"

#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace kc {

class AppModel;
class GrblConnection;
class HandBack;
class Sleeper;

// The model's tasks: how they start, how their failures reach the error report, how callbacks
// from other threads come back to the model, and the tasks that belong to no feature of their
// own (the setup fix, the offset clear after a stop). One per model (`AppModel::tasks()`).
//
// Tasks are QCoro coroutines on the UI thread. QCoro cannot cancel them, and one that nobody
// awaits keeps running but swallows its exception; so every task is started through
// `startCommand` or `startJob`, which await it and hand a failure to `AppModel::report` with
// the task's token. A task holds the model through a QPointer and ends quietly once the model
// is gone. A job task checks its token whenever it resumes (`awaitResult`, a sleep) and ends
// quietly once Stop has cancelled it.
class ModelTasks {
public:
    // The reply limit of jog, focus and setup-fix lines and of "$$".
    static constexpr double replyTimeout = 10.0;
    // How long after a stop with the rotary on the work offset is cleared.
    static constexpr double offsetClearDelay = 1.5;
    // Between two looks at a held laser that an offset clear waits for.
    static constexpr double heldLookInterval = 0.25;

    explicit ModelTasks(AppModel& model);
    // Before the model goes: nothing handed back runs any more, the connection's event handler
    // is cleared, and a waiting offset clear is cancelled.
    ~ModelTasks();

    ModelTasks(const ModelTasks&) = delete;
    ModelTasks& operator=(const ModelTasks&) = delete;

    // --- The sleeper port (a timer on the event loop unless replaced) ---

    Sleeper& sleeper() const { return *sleeper_; }
    // For a task that may outlive the model while it sleeps.
    std::shared_ptr<Sleeper> sharedSleeper() const { return sleeper_; }
    void setSleeper(std::shared_ptr<Sleeper> sleeper);

    // --- Starting tasks ---

    // A command task: awaits `body` and reports its failure unless `token` was cancelled.
    void startCommand(QCoro::Task<void> body, std::shared_ptr<const CancelToken> token = nullptr);
    // A job task. Settles a waiting offset clear first (its "G92.1" goes out now, ahead of the
    // job's lines, and the delayed one is dropped), makes a new handle the model's `jobTask`,
    // and runs `body` with it. A failure is reported first; then, while the handle is still
    // the model's `jobTask`, `jobState` returns to idle. A job that Stop cancelled and another
    // job replaced leaves the new job's state alone.
    JobTaskHandle startJob(const std::function<QCoro::Task<void>(JobTaskHandle)>& body);

    // --- Hand-back from other threads ---

    // Any thread: runs `call` with the model on the UI thread, in posting order; dropped once
    // the model is gone.
    void handBack(std::function<void(AppModel&)> call) const;
    // The same as a function any thread may keep and call, even after the model is gone (its
    // calls are then dropped); for callbacks handed to work that outlives a task.
    std::function<void(std::function<void(AppModel&)>)> handBackFromAnyThread() const;
    // The event handler given to each connection the model opens (on the connection's queue).
    // Each event carries the connection it came from and is dropped once that connection is no
    // longer the model's: a late "disconnected" of a replaced link must not close the new one.
    std::function<void(const GrblEvent&)> forwardConnectionEvent(std::weak_ptr<GrblConnection> from) const;
    // The progress callback a job hands to streaming (on the streaming thread). A stream reports
    // every line; only the newest report waiting for the UI thread is applied, in the place of
    // the first one not yet applied.
    std::function<void(qint64 sent, qint64 total)> reportStreamProgress(JobTaskHandle job) const;

    // UI thread: one event of `from`, to the machine control's handler while `from` is the
    // model's connection.
    void deliverConnectionEvent(const GrblEvent& event, const std::weak_ptr<GrblConnection>& from);
    // UI thread: a progress report of `job`. Applied only while `job` is the model's `jobTask`
    // and `jobState` is running, so a report that arrives after Pause or Stop, or from a job
    // another has replaced, changes nothing.
    void applyStreamProgress(const JobTaskHandle& job, qint64 sent, qint64 total);

    // --- Setup fix ---

    // With a connection and a fix command, starts `applySetupFix` on that connection.
    void fixSetupProblem(const std::optional<QString>& fix, double timeoutSeconds = replyTimeout);
    // Sends the fix, reads "$$", and stores the settings, the profile fitted to them and their
    // problems, then logs "Fixed: " and the fix. Applied only while `connection` is still the
    // model's: after a reconnect the old laser's settings (work area, full-power S value) would
    // make the next job burn at the wrong size or power. Throws the send's failure (dropped when
    // the connection was replaced meanwhile).
    static QCoro::Task<void> applySetupFix(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection,
                                           QString fix, double timeoutSeconds = replyTimeout);

    // --- Offset clear after a stop ---

    // What a stop with the rotary on starts: `offsetClearDelay` later, "G92.1" goes to the
    // connection that was stopped, when it is still the model's, once the laser is not held. A newer stop replaces it; the
    // next job settles it at its start.
    void startOffsetClearAfterStop();
    bool offsetClearPending() const { return pendingClear_.has_value(); }
    static QCoro::Task<void> clearOffsetAfterStop(QPointer<AppModel> model, std::shared_ptr<Sleeper> sleeper,
                                                  std::shared_ptr<const CancelToken> token,
                                                  std::weak_ptr<GrblConnection> stopped);

    // --- Settings read by the tasks ---

    // The finish sound of a burn: the Bool stored under "burnShout", true when none is stored.
    bool burnShoutEnabled() const;

private:
    struct PendingOffsetClear {
        std::shared_ptr<CancelToken> token;
        std::weak_ptr<GrblConnection> connection;
    };

    void settleOffsetClear();

    AppModel& model_;
    std::shared_ptr<HandBack> handBack_;
    std::shared_ptr<Sleeper> sleeper_;
    std::optional<PendingOffsetClear> pendingClear_;
};

} // namespace kc
