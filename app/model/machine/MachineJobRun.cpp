#include "app/model/machine/MachineControl.h"

#include "LaserCore/base/UserError.h"
#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/GrblError.h"
#include "LaserCore/machine/GrblStreamer.h"
#include "LaserCore/machine/LaserReport.h"
#include "LaserCore/machine/OnboardJob.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/ErrorSentence.h"
#include "app/model/core/FormatDuration.h"
#include "app/model/core/ModelHooks.h"
#include "app/model/core/Sleeper.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/machine/LaserChoice.h"
#include "app/model/machine/LostTouchWithLaser.h"
#include "app/model/machine/Sound.h"

#include <QStringList>

#include <cstdint>
#include <exception>
#include <stop_token>

namespace kc {

namespace {

// `text` ending as a sentence does.
QString asSentence(QString text)
{
    if (!text.endsWith(u'.') && !text.endsWith(u'…') && !text.endsWith(u'!') && !text.endsWith(u'?'))
        text += u'.';
    return text;
}

// The lost link's sentence, by what the watchdog did to it and whether the laser homes.
LostTouchWithLaser lostTouch(const AppModel& model, const GrblConnection& connection)
{
    using Reset = LostTouchWithLaser::Reset;
    const std::optional<GrblConnection::SilentEnd> silent = connection.silentEnd();
    const Reset reset = !silent ? Reset::none : silent->resetDelivered ? Reset::delivered : Reset::unconfirmed;
    return LostTouchWithLaser(reset, model.profile().supportsHoming && !model.rotaryOn());
}

// A card job that never showed itself running may never have started: silence is not success.
class CardJobNotStarted : public UserError {
public:
    CardJobNotStarted()
        : UserError(QStringLiteral("The laser stayed idle after the job reached its SD card, so it may not have "
                                   "started. Check the laser, then try again."))
    {
    }
};

// The link's silence limit for the length of a job: a controller that stops answering, status
// reports included, ends the link and with it the job.
class SilenceWatch {
public:
    explicit SilenceWatch(std::shared_ptr<GrblConnection> connection)
        : connection_(std::move(connection))
    {
        if (!connection_->isNetwork())
            connection_->setSilenceLimit(MachineControl::silenceLimit);
    }
    ~SilenceWatch()
    {
        // A USB link stays without one while idle: a long homing sends nothing either.
        if (!connection_->isNetwork())
            connection_->setSilenceLimit(0);
    }
    SilenceWatch(const SilenceWatch&) = delete;
    SilenceWatch& operator=(const SilenceWatch&) = delete;

private:
    std::shared_ptr<GrblConnection> connection_;
};

// Hands a job's cancellation on to work of the core, which is told to stop through a
// std::stop_token, for as long as this lives.
class StopOnCancel {
public:
    explicit StopOnCancel(const CancelToken& token)
        : token_(token),
          wake_(token.whenCancelled([source = source_]() mutable { source.request_stop(); }))
    {
    }
    ~StopOnCancel() { token_.forget(wake_); }
    StopOnCancel(const StopOnCancel&) = delete;
    StopOnCancel& operator=(const StopOnCancel&) = delete;

    std::stop_token stopToken() const { return source_.get_token(); }

private:
    const CancelToken& token_;
    std::stop_source source_;
    std::uint64_t wake_;
};

bool isCancellation(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const Cancelled&) {
        return true;
    } catch (const GrblError& error) {
        return error.kind() == GrblError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

// The host of the laser's web server: the link's host, else the access point's address.
QString fileServerHost(const GrblConnection& connection, const QString& hotspot, std::optional<quint16> port)
{
    const QStringList pieces = connection.path().split(u':', Qt::SkipEmptyParts);
    QString host = pieces.isEmpty() ? hotspot : pieces.front();
    if (port)
        host += u':' + QString::number(*port);
    return host;
}

} // namespace

QCoro::Task<void> MachineControl::streamLines(std::shared_ptr<GrblConnection> connection, GCodeLines lines,
                                              GrblStreamer::Progress progress, JobTaskHandle job)
{
    const SilenceWatch watch(connection);
    // Counted while it runs, so that letting the link go stops it with a reset.
    const std::shared_ptr<int> streams = streams_;
    ++*streams;
    publishExitStop();
    const QPointer<AppModel> model(&model_);
    const auto counted = std::shared_ptr<void>(nullptr, [streams, model](void*) {
        --*streams;
        if (model)
            model->machine().publishExitStop();
    });
    GrblStreamer streamer(*connection, std::move(lines), std::nullopt, std::move(progress), access_.streamerTiming);
    // Stop cancels the stream in its own call, before it resets the controller, so no line is
    // queued between the reset and the stream's end.
    const CancelToken& token = job->token();
    const std::uint64_t wake = token.whenCancelled([&streamer] { streamer.cancel(); });
    std::exception_ptr failure;
    try {
        co_await awaitResult(streamer.future(), tokenOf(job));
    } catch (...) {
        failure = std::current_exception();
    }
    token.forget(wake);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> MachineControl::runJob(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection,
                                         GCodeLines lines, QString name, bool testRun, JobTaskHandle job)
{
    std::exception_ptr failure;
    try {
        if (connection->isNetwork())
            co_await runCardJob(model, connection, std::move(lines), job);
        else
            co_await streamLines(connection, std::move(lines), model_.tasks().reportStreamProgress(job), job);
    } catch (...) {
        failure = std::current_exception();
    }
    if (connection->isNetwork())
        connection->setSilenceLimit(silenceLimit);
    // A job that another has replaced leaves the model to it.
    if (!model || model->jobTask() != job)
        co_return;
    if (failure)
        model->machine().jobFailed(failure, job, testRun);
    else
        model->machine().finishJob(name, testRun);
}

QCoro::Task<void> MachineControl::runCardJob(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection,
                                             GCodeLines lines, JobTaskHandle job)
{
    const CancelToken& token = job->token();
    const std::shared_ptr<Sleeper> sleeper = model_.tasks().sharedSleeper();
    const QString host =
        fileServerHost(*connection, LaserAccess::hotspotAddress(model_.defaults()), access_.fileServerPort);

    // The upload writes over the file the laser may be running: it starts only through the gate.
    if (const std::optional<GrblError> refused = connection->whyNotReady(GrblConnection::Needs::idle))
        throw *refused;
    model_.log(QStringLiteral("Sending the job to the laser's SD card…"));
    // The upload's long silence on the link is not a lost laser.
    connection->setSilenceLimit(0);
    // Until the job is on the card the laser burns nothing: the toolbar says it is being sent.
    model_.setSendingJob(true);
    std::exception_ptr uploadFailure;
    {
        // Stop ends the upload at once: the request is aborted, not waited out.
        const StopOnCancel stopping(token);
        QCoro::Task<void> uploading = OnboardJob::upload(host, std::move(lines), OnboardJob::defaultFileName,
                                                         model_.network(), access_.cardUploadLimits,
                                                         stopping.stopToken());
        try {
            co_await std::move(uploading);
        } catch (...) {
            uploadFailure = std::current_exception();
        }
    }
    if (model)
        model->setSendingJob(false);
    // A stop during the upload must never let the job start.
    token.throwIfCancelled();
    if (!model)
        co_return;
    if (uploadFailure) {
        // The alert shows it; the console keeps it, as a sentence.
        if (!isCancellation(uploadFailure))
            model->log(asSentence(errorSentence(uploadFailure)));
        std::rethrow_exception(uploadFailure);
    }
    connection->setSilenceLimit(silenceLimit);
    // A laser held meanwhile (its door opened during the upload) is written nothing: the job starts
    // once it has been resumed.
    while (model->laserHold() != LaserHold::none) {
        co_await sleeper->sleep(cardLookInterval, tokenOf(job));
        token.throwIfCancelled();
        if (!model)
            co_return;
        if (model->connection() != connection)
            throw lostTouch(*model, *connection);
    }
    co_await OnboardJob::start(*connection, OnboardJob::defaultFileName);
    token.throwIfCancelled();
    if (!model)
        co_return;
    model->log(QStringLiteral("Running from the laser's SD card."));

    const Clock& clock = model->clock();
    const Clock::TimePoint started = clock.now();
    bool seenRunning = false;
    for (;;) {
        co_await sleeper->sleep(cardLookInterval, tokenOf(job));
        token.throwIfCancelled();
        if (!model)
            co_return;
        if (model->connection() != connection)
            throw lostTouch(*model, *connection);
        const std::optional<GrblStatus>& status = model->status();
        if (!status)
            continue;
        if (status->sdProgress) {
            if (model->jobTask() == job) {
                // Held by its door or a pause of its own, the job stays shown paused, at the progress
                // the card reports.
                const JobState progress = JobState::card(*status->sdProgress);
                const bool heldByLaser = status->state == GrblStatus::State::door
                    || (status->state == GrblStatus::State::hold && model->laserPause());
                if (heldByLaser && model->jobState().kind == JobState::Kind::paused)
                    model->setPausedProgress(progress);
                else
                    model->setJobState(progress);
            }
            seenRunning = true;
        } else if (status->state == GrblStatus::State::run || status->state == GrblStatus::State::hold) {
            seenRunning = true;
        } else if (status->state == GrblStatus::State::idle) {
            if (seenRunning)
                co_return;
            if (clock.now() - started > Clock::fromSeconds(cardStartGrace))
                throw CardJobNotStarted();
        }
        // Alarm, door and the other states wait, without a limit, for the user to act.
    }
}

void MachineControl::finishJob(const QString& name, bool testRun)
{
    AppModel& model = model_;
    const double seconds =
        model.jobStarted() ? Clock::toSeconds(model.clock().now() - *model.jobStarted()) : 0.0;
    model.log(name + QStringLiteral(" finished in ") + formatDuration(seconds) + u'.');
    if (!testRun) {
        if (LaserChoice* choice = laserChoice())
            choice->sendLaserReport(LaserReport::Event::burned);
        if (sound_ && model.tasks().burnShoutEnabled())
            sound_->playFinishShout();
        model.hooks().burnFinished(model);
    }
    model.setJobState(JobState::idle());
}

void MachineControl::jobFailed(std::exception_ptr failure, const JobTaskHandle& job, bool testRun)
{
    AppModel& model = model_;
    model.report(failure, &job->token());
    if (!testRun && !job->isCancelled() && !isCancellation(failure)) {
        if (LaserChoice* choice = laserChoice())
            choice->sendLaserReport(LaserReport::Event::burnFailed, errorSentence(failure));
    }
    model.setJobState(JobState::idle());
}

} // namespace kc
