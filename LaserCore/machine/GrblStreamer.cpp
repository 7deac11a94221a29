#include "LaserCore/machine/GrblStreamer.h"

#include "LaserCore/base/UserError.h"
#include "LaserCore/machine/MotionClock.h"

#include <QPromise>

#include <algorithm>
#include <exception>

namespace kc {

namespace {

// Silence after which the stall check asks for a status report, and after which a controller
// seen idle is taken to have finished everything it was sent.
constexpr double stallAskAfter = 2.0;
constexpr double stallRecoverAfter = 3.0;
constexpr double stallAskInterval = 0.5;

std::string_view preparedLine(std::string_view line)
{
    line = line.substr(0, line.find(';'));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

// The byte form of GrblConnection::isSendable: printable ASCII without the real-time characters.
bool isSendable(std::string_view line)
{
    return std::ranges::all_of(line, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F && c != '?' && c != '!' && c != '~';
    });
}

bool isGarbledLine(const GrblError& error)
{
    return error.kind() == GrblError::Kind::machineError && error.code() >= 1 && error.code() <= 3;
}

} // namespace

// One stream over one connection; reaches the connection's queue state as its friend.
class GrblStreamer::Run {
public:
    Run(GrblConnection& connection, const Progress& progress, std::stop_token stop, const Timing& timing)
        : c_(connection), progress_(progress), stop_(std::move(stop)), timing_(timing)
    {
    }

    void buffered(const GCodeLines& job);
    void lineByLine(const GCodeLines& job, int retries);

    // A job is new work: it starts only through the connection's gate (the controller idle, no
    // stop awaiting its word, and no reset settling), and a refused job writes nothing, so there
    // is nothing of its own to reset either. Its later lines go on while the controller runs it.
    void begin()
    {
        std::optional<GrblError> refused;
        c_.runOnQueue([&] {
            refused = c_.stopUnconfirmed() ? std::optional(GrblError::stopUnconfirmed())
                                           : c_.refusal(GrblConnection::Needs::idle);
            if (refused)
                return;
            c_.failure_.reset();
            c_.lastAnswer_ = c_.clock_.now();
        });
        if (refused)
            throw *refused;
    }

private:
    [[noreturn]] void fail(const GrblError& error)
    {
        if (error.kind() != GrblError::Kind::cancelled)
            c_.softReset();
        throw error;
    }

    void throwIfCancelled() const
    {
        if (stop_.stop_requested())
            throw Cancelled();
    }

    // Sleeps until an answer, a failure or the end of the link changes the answer queue, a
    // cancellation, or the longest nap.
    void nap(std::uint64_t seen) const
    {
        c_.waitForAnswers(seen, Clock::fromSeconds(timing_.longestNapSeconds));
        throwIfCancelled();
    }

    // Writes the line in one step on the queue, unless the stream was stopped by then: an
    // owner's soft reset that follows its cancellation must never be followed by another line.
    // While the controller is held the line waits for the resume.
    QFuture<QStringList> sendUnlessStopped(const QString& command, double timeout)
    {
        std::optional<QFuture<QStringList>> answer;
        while (true) {
            const std::uint64_t seen = c_.answerGeneration();
            bool held = false;
            c_.runOnQueue([&] {
                if (stop_.stop_requested())
                    return;
                held = c_.isPaused();
                if (held)
                    return;
                answer = queue(command, timeout);
            });
            if (!held)
                break;
            nap(seen);
        }
        if (!answer)
            throw Cancelled();
        return *answer;
    }

    // Queue only. Writes the line now and gives its answer to come.
    QFuture<QStringList> queue(const QString& command, double timeout)
    {
        auto promise = std::make_shared<QPromise<QStringList>>();
        promise->start();
        c_.sendOnQueue(
            command, timeout,
            [promise](const GrblConnection::Answer& reply) {
                if (reply.error)
                    promise->setException(std::make_exception_ptr(*reply.error));
                else
                    promise->addResult(reply.lines);
                promise->finish();
            },
            GrblConnection::WhileHeld::waits, false);
        return promise->future();
    }

    void report(qint64 done, qint64 total) const
    {
        if (progress_)
            progress_(done, total);
    }

    // Queue only. A controller that dropped an "ok" would hold character counting forever: when
    // it reports Idle well after its last answer, it has run everything it was sent, so the lines
    // still counted as in flight are taken as answered.
    void checkStall()
    {
        const auto now = c_.clock_.now();
        if (c_.pending_.empty()) {
            c_.lastAnswer_ = now;
            return;
        }
        const double silence = Clock::toSeconds(now - c_.lastAnswer_);
        if (silence <= stallAskAfter)
            return;
        if (Clock::toSeconds(now - c_.lastStallAsk_) > stallAskInterval) {
            c_.lastStallAsk_ = now;
            try {
                c_.writeRealtime('?');
            } catch (const std::exception&) {
                // Only a hint; the link's own end is reported by the transport.
            }
        }
        if (silence <= stallRecoverAfter || !c_.lastIdle_
            || *c_.lastIdle_ <= c_.lastAnswer_ + Clock::fromSeconds(stallAskAfter))
            return;
        std::deque<std::shared_ptr<GrblConnection::Pending>> taken;
        taken.swap(c_.pending_);
        c_.lastAnswer_ = now;
        c_.notifyAnswers();
        const auto count = static_cast<qint64>(taken.size());
        c_.emitEvent(GrblEvents::Message{QStringLiteral("Kestrelcut: the laser finished ") + QString::number(count)
                                         + QStringLiteral(" line") + (count == 1 ? QString() : QStringLiteral("s"))
                                         + QStringLiteral(" without answering; carried on")});
        for (const auto& entry : taken) {
            if (entry->completion)
                entry->completion({entry->lines, std::nullopt});
        }
    }

    GrblConnection& c_;
    const Progress& progress_;
    std::stop_token stop_;
    Timing timing_;
};

void GrblStreamer::Run::buffered(const GCodeLines& job)
{
    GrblConnection& c = c_;
    const auto total = static_cast<qint64>(job.size());
    // Only the first failure counts: the soft reset that follows fails every later line too.
    const GrblConnection::Completion recordFailure = [&c](const GrblConnection::Answer& answer) {
        if (answer.error && !c.failure_)
            c.failure_ = answer.error;
    };
    for (qint64 index = 0; index < total; ++index) {
        const std::string_view line = job[static_cast<std::size_t>(index)];
        const QString command = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        const auto bytes = static_cast<qint64>(line.size()) + 1;
        while (true) {
            throwIfCancelled();
            const std::uint64_t seen = c.answerGeneration();
            std::optional<GrblError> failure;
            bool queued = false;
            bool stopped = false;
            c.runOnQueue([&] {
                // Looked at again on the queue: an owner's soft reset that follows its
                // cancellation must never be followed by another line.
                stopped = stop_.stop_requested();
                if (stopped)
                    return;
                checkStall();
                failure = c.failure_;
                if (failure)
                    return;
                // A held controller (paused, or stopped by its door) runs nothing: the rest of the
                // job waits here until it is resumed, as GRBL expects, instead of in its buffer.
                if (c.isPaused())
                    return;
                // Every command waiting for an answer counts, whoever sent it; one byte of the
                // receive buffer stays free.
                const qint64 inFlight = c.bytesInFlight();
                if (inFlight == 0 || inFlight + bytes <= c.rxBufferSize() - 1) {
                    c.submit(command, recordFailure);
                    queued = true;
                }
            });
            if (stopped)
                throw Cancelled();
            if (failure)
                fail(*failure);
            if (queued)
                break;
            nap(seen);
        }
        report(index + 1, total);
    }
    while (true) {
        throwIfCancelled();
        const std::uint64_t seen = c.answerGeneration();
        std::optional<GrblError> failure;
        bool answered = false;
        c.runOnQueue([&] {
            checkStall();
            failure = c.failure_;
            answered = c.pending_.empty() && c.held_.empty();
        });
        if (failure)
            fail(*failure);
        if (answered)
            return;
        nap(seen);
    }
}

void GrblStreamer::Run::lineByLine(const GCodeLines& job, int retries)
{
    const int maximumResends = std::max(retries, 0);
    const auto total = static_cast<qint64>(job.size());
    MotionClock motion(c_.clock_.now());
    Clock::Duration pausedSeen{};
    c_.runOnQueue([&] { pausedSeen = c_.pausedTime(); });
    for (qint64 index = 0; index < total; ++index) {
        throwIfCancelled();
        const std::string_view line = job[static_cast<std::size_t>(index)];
        const QString command = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        double timeout = 0;
        c_.runOnQueue([&] {
            // The machine stood still while it was paused: the motion sent before still lies ahead.
            const Clock::Duration paused = c_.pausedTime();
            motion.busyUntil += paused - pausedSeen;
            pausedSeen = paused;
            timeout = motion.timeoutFor(line, c_.clock_.now(), timing_.lineMarginSeconds);
        });
        int resends = 0;
        while (true) {
            try {
                // The line in flight is waited for even when the task is cancelled meanwhile.
                sendUnlessStopped(command, timeout).result();
                break;
            } catch (const GrblError& error) {
                if (error.kind() == GrblError::Kind::cancelled)
                    throw;
                if (!isGarbledLine(error) || resends >= maximumResends)
                    fail(error);
                const QString note = QStringLiteral("Kestrelcut: resent a garbled line (") + command
                    + QStringLiteral(", try ") + QString::number(resends + 2) + QStringLiteral(")");
                c_.runOnQueue([&] { c_.emitEvent(GrblEvents::Message{note}); });
                ++resends;
            }
        }
        report(index + 1, total);
    }
}

// MARK: GrblStreamer

GrblStreamer::StreamMode GrblStreamer::defaultMode(const GrblConnection& connection)
{
    return connection.isNetwork() ? StreamMode::lineByLine(3) : StreamMode::buffered();
}

GCodeLines GrblStreamer::prepared(const GCodeLines& lines)
{
    GCodeLines job;
    job.reserve(lines.size(), lines.byteCount());
    for (const std::string_view line : lines) {
        const std::string_view kept = preparedLine(line);
        if (!kept.empty())
            job.append(kept);
    }
    return job;
}

GCodeLines GrblStreamer::prepared(const QStringList& lines)
{
    GCodeLines job;
    for (const QString& line : lines) {
        const QByteArray bytes = line.toUtf8();
        const std::string_view kept = preparedLine(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        if (!kept.empty())
            job.append(kept);
    }
    return job;
}

void GrblStreamer::stream(GrblConnection& connection, const GCodeLines& lines, std::optional<StreamMode> mode,
                          const Progress& progress, std::stop_token stop, Timing timing)
{
    const GCodeLines job = prepared(lines);
    if (!std::ranges::all_of(job, [](std::string_view line) { return isSendable(line); }))
        throw GrblError::invalidCommand();
    const StreamMode chosen = mode.value_or(defaultMode(connection));

    // A cancellation wakes the stream at once from its wait for answers.
    std::stop_callback wake(stop, [&connection] { connection.notifyAnswers(); });
    Run run(connection, progress, stop, timing);
    run.begin();
    if (chosen.kind == StreamMode::Kind::buffered)
        run.buffered(job);
    else
        run.lineByLine(job, chosen.retries);
}

GrblStreamer::GrblStreamer(GrblConnection& connection, GCodeLines lines, std::optional<StreamMode> mode,
                           Progress progress, Timing timing)
    : connection_(connection)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    future_ = promise->future();
    thread_ = std::jthread([&connection, lines = std::move(lines), mode, progress = std::move(progress), timing,
                            promise, ended = ended_](std::stop_token stop) {
        try {
            stream(connection, lines, mode, progress, stop, timing);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        ended->store(true);
        promise->finish();
    });
}

GrblStreamer::~GrblStreamer()
{
    if (!ended_->load() && !cancelledByOwner_.load()) {
        // Stopped first, so that the stream sends nothing after the reset; the reset also ends a
        // wait for the line in flight at once.
        thread_.request_stop();
        connection_.softReset();
    }
    cancel();
}

void GrblStreamer::cancel()
{
    cancelledByOwner_.store(true);
    thread_.request_stop();
}

} // namespace kc
