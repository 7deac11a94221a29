#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/vector/ClipperAdapter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

namespace kc {

class AppModel;
class CancelToken;

// The shape operations whose cost grows with the design (weld, subtract, intersect, break apart,
// simplify, stencils, cut lines) run here, one at a time, the way an SVG import runs: the work
// computes on copies of the items on the worker threads, within the shape operations' budget
// (PathOps::operationLimits), while the window keeps answering; the design changes once when it
// ends, so one undo step. An operation still running after `announceDelay` says so in the console
// with the key that stops it; Escape (`cancel`) stops it and leaves the design as it was. The
// result is applied only while every item the operation read is still in the design as it was:
// an edit made meanwhile would make it wrong, so it is dropped and the console says why; an
// operation whose items were deleted or undone away stops at once without a word.
// An operation counts as running until its worker has returned, a stopped one included: the
// work that was stopped still finishes the step it is in, and a new operation started beside it
// would add its memory and processor time to the old one's.
// A child of the model, made on first use; going with the model, it stops the running work.
class ShapeJobs : public QObject {
    Q_OBJECT

public:
    // Seconds an operation runs before the console says that it is running.
    static constexpr double announceDelay = 0.5;

    // What a finished operation does to the model on the UI thread; empty when it has nothing to
    // change or say.
    using Apply = std::function<void(AppModel&)>;
    // The operation's work on the worker threads: it holds copies of what it needs, never the
    // model, and keeps within `budget`, whose stop it honours (throwing Cancelled).
    using Work = std::function<Apply(ClipperAdapter::SweepBudget& budget)>;

    struct Job {
        QString doing;       // what the console says is under way: "Welding"
        QString tooComplex;  // the sentence when the work would pass the budget
        std::vector<JobItem> inputs; // the items the work read, as they were
        Work work;
        // The result goes to whatever of `inputs` is still as it was, the Apply seeing to that
        // itself (packing leaves a piece the user changed meanwhile as the user left it): the
        // operation stops without a word only once none of them is left in the design.
        bool appliesToWhatIsLeft = false;
        // For an operation over more items than the window's thread can copy in one go: called on
        // the UI thread once at the start and then once a turn of the event loop until it returns
        // true, before the work starts, it copies what the work reads a slice at a time. The
        // operation runs (and Escape stops it) meanwhile. `inputs` then stays empty and
        // `inputIDs` names the items the work reads.
        std::function<bool(AppModel&)> gather = {};
        std::vector<QUuid> inputIDs = {};
    };

    static ShapeJobs& of(AppModel& model);
    ~ShapeJobs() override;

    // An operation runs (from its start until its result was applied, dropped or refused, or
    // until its worker returned after a stop).
    bool running() const { return running_; }
    // The running operation was asked to stop and its worker has not returned yet.
    bool stopping() const { return running_ && stop_.stop_requested(); }

    // UI thread: starts the job. While another runs it is refused (false) and the console says
    // which one runs and how to stop it, or that it is still stopping.
    bool start(Job job);

    // UI thread: stops the running operation; the design stays as it was. The console says
    // "Stopping…" at once and that it stopped once its worker has returned. Nothing happens
    // when none runs or it is stopping already.
    void cancel();
    // UI thread: `job` in place of the running operation, which stops without a word; `job`
    // starts once that one's worker has returned (a newer replacement taking its place
    // meanwhile). With none running it starts at once.
    void replace(Job job);

    // What the running operation is doing, as the console says it ("Welding").
    const QString& doing() const { return doing_; }

    // Any thread: workers of every model of the process that have not ended yet, stopped ones
    // included.
    static int runningWorkers();

signals:
    // The running operation ended: applied, dropped, refused, failed or stopped.
    void finished();

private:
    // How the running operation was stopped: what the console says once its worker returns.
    enum class Stop { none, said, quiet };

    explicit ShapeJobs(AppModel& model);
    static QCoro::Task<void> run(QPointer<AppModel> model, Job job, std::stop_token stop,
                                 std::shared_ptr<CancelToken> announcing);
    static QCoro::Task<void> announce(QPointer<AppModel> model, QString doing, std::shared_ptr<CancelToken> done);
    void requestStop(Stop how);
    // The worker of a stopped operation returned: says so when asked to, frees the model and
    // starts the replacement waiting for it.
    void stopped();
    // The design changed while an operation runs: one whose items are gone stops quietly.
    void stopWhenInputsGone();
    void end();

    bool running_ = false;
    QString doing_;
    Stop stopHow_ = Stop::none;
    std::stop_source stop_;                   // of the running operation
    std::shared_ptr<CancelToken> announcing_; // its console line, until it is said
    std::vector<QUuid> inputIDs_;             // the items the running operation read
    bool stopsWhenAllGone_ = false;           // rather than when any of them is gone
    std::optional<Job> next_;                 // starts once the stopped operation's worker returned
};

} // namespace kc
