#include "LaserCore/machine/GrblConnection.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/machine/GrblNumber.h"
#include "LaserCore/machine/SerialPort.h"
#include "LaserCore/machine/TCPTransport.h"

#include <QMetaObject>
#include <QPromise>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

namespace kc {

// A caller of awaitStatus: resolved when a report arrives or at its deadline.
struct GrblConnection::StatusWaiter {
    std::shared_ptr<QPromise<bool>> promise;
    Clock::TimePoint deadline;
    QTimer* timer = nullptr;
    // With `workPromise` (and no `promise`): waits for a report saying the controller is not
    // working, for as long as bytes keep coming (at most `silence` seconds without any) and, with
    // `hasDeadline`, until `deadline`; otherwise for the first report, until `deadline`.
    std::shared_ptr<QPromise<WorkWait>> workPromise;
    bool hasDeadline = false;
    double silence = 0;
    Clock::TimePoint since{};
};

namespace {

// A partial line longer than this (no line feed yet) is dropped: no controller line comes near
// it, and an endless stream without line feeds must not exhaust memory.
constexpr qsizetype longestLine = 16 * 1024;

// How long the watchdog waits for its soft reset to leave before it closes a silent link.
constexpr int lastResetMilliseconds = 250;

// Rounded up, so that a timer set for a deadline never fires before it.
int timerMilliseconds(double seconds)
{
    const auto duration = std::chrono::ceil<std::chrono::milliseconds>(Clock::fromSeconds(seconds));
    return static_cast<int>(std::min<long long>(duration.count(), std::numeric_limits<int>::max()));
}

// The line as the reader keeps it: UTF-8 with invalid sequences replaced, control characters,
// DEL and replacement characters removed, white space trimmed.
QString cleanLine(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || u == 0x7F || u == 0xFFFD;
    });
    return text.trimmed();
}

QString trimSpacesAndTabs(QStringView text)
{
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.mid(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text.toString();
}

// Whether the G-code line holds the program pause "M0" ("M00", "m0" and "M 0" too, as GRBL
// ignores spaces and case); text in parentheses is a comment, and "$" commands are no G-code.
bool isProgramPause(QStringView command)
{
    if (command.startsWith(u'$'))
        return false;
    bool inComment = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (inComment || c == u'(') {
            inComment = c != u')';
            continue;
        }
        if (c != u'M' && c != u'm')
            continue;
        QString value;
        qsizetype j = i + 1;
        for (; j < command.size() && (command[j].isDigit() || command[j] == u'.' || command[j] == u' '); ++j) {
            if (command[j] != u' ')
                value.append(command[j]);
        }
        bool readable = false;
        if (value.toDouble(&readable) == 0 && readable)
            return true;
        i = j - 1;
    }
    return false;
}

// The code after "error:" or "ALARM:"; -1 when it is empty or not an integer.
std::int64_t codeAfter(QStringView line, qsizetype prefixLength)
{
    return GrblNumber::parseInteger(line.mid(prefixLength)).value_or(-1);
}

template <typename T>
std::shared_ptr<QPromise<T>> startedPromise()
{
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    return promise;
}

template <typename T>
void fulfil(QPromise<T>& promise, T value)
{
    promise.addResult(std::move(value));
    promise.finish();
}

template <typename T>
void reject(QPromise<T>& promise, const GrblError& error)
{
    promise.setException(std::make_exception_ptr(error));
    promise.finish();
}

} // namespace

GrblConnection::GrblConnection(const Serial& serial, Timing timing)
    : GrblConnection(std::make_unique<SerialPort>(serial.path, serial.baud), serial.path, false, timing)
{
}

GrblConnection::GrblConnection(const Network& network, Timing timing)
    : GrblConnection(std::make_unique<TCPTransport>(network.host, network.port, timing.tcpOpenTimeout),
                     network.host + QStringLiteral(":") + QString::number(network.port), true, timing)
{
}

GrblConnection::GrblConnection(std::unique_ptr<ByteTransport> transport, const QString& path, bool isNetwork,
                               Timing timing)
    : path_(path), isNetwork_(isNetwork), timing_(timing), clock_(*timing.clock), transport_(std::move(transport))
{
    lastHeard_ = clock_.now();
    lastAnswer_ = lastHeard_;
    context_ = new QObject;
    context_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("grbl.connection"));
    thread_.start();
    // The transport's callbacks run on the queue; the connection outlives its transport, which
    // is destroyed on the queue before the connection goes.
    transport_->onData = [this](const QByteArray& chunk) { receive(chunk); };
    transport_->onClose = [this] { endOfLink(); };
}

std::unique_ptr<GrblConnection> GrblConnection::forEndpoint(const QString& endpoint, int baud, Timing timing)
{
    if (!endpoint.startsWith(u'/')) {
        const qsizetype colon = endpoint.lastIndexOf(u':');
        if (colon >= 0) {
            const auto port = GrblNumber::parseInteger(QStringView(endpoint).mid(colon + 1));
            if (port && *port >= 0 && *port <= 65535)
                return std::make_unique<GrblConnection>(Network{endpoint.left(colon), static_cast<quint16>(*port)},
                                                        timing);
        }
    }
    return std::make_unique<GrblConnection>(Serial{endpoint, baud}, timing);
}

GrblConnection::~GrblConnection()
{
    runOnQueue([this] {
        eventHandler_ = nullptr;
        closeOnQueue();
        for (const auto& waiter : std::vector(statusWaiters_))
            finishStatusWaiter(waiter, heardStatus_ && !waiter->workPromise);
        failHeld([](const QString&) { return GrblError::disconnected(); });
        failResetWatches(GrblError::disconnected());
        // Timers belong to the queue's thread and must go there, before it ends.
        const QObjectList children = context_->children();
        qDeleteAll(children);
        pollTimer_ = nullptr;
        deadlineTimer_ = nullptr;
        transport_.reset();
    });
    thread_.quit();
    thread_.wait();
    delete context_;
}

// Queue plumbing

void GrblConnection::post(std::function<void()> work) const
{
    QMetaObject::invokeMethod(context_, std::move(work), Qt::QueuedConnection);
}

void GrblConnection::runOnQueue(const std::function<void()>& work) const
{
    if (QThread::currentThread() == &thread_) {
        // Waiting for the queue from the queue would dead-lock; callers must not do it.
        Q_ASSERT_X(false, "GrblConnection", "a waiting operation was called on the connection's own queue");
        work();
        return;
    }
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        context_,
        [&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void GrblConnection::emitEvent(const GrblEvent& event)
{
    if (eventHandler_)
        eventHandler_(event);
}

void GrblConnection::notifyAnswers()
{
    {
        std::lock_guard lock(answersMutex_);
        ++answerGeneration_;
    }
    answersChanged_.notify_all();
}

std::uint64_t GrblConnection::answerGeneration() const
{
    std::lock_guard lock(answersMutex_);
    return answerGeneration_;
}

void GrblConnection::waitForAnswers(std::uint64_t seen, Clock::Duration longest) const
{
    Q_ASSERT(QThread::currentThread() != &thread_);
    std::unique_lock lock(answersMutex_);
    answersChanged_.wait_for(lock, longest, [&] { return answerGeneration_ != seen; });
}

// The link

void GrblConnection::setEventHandler(std::function<void(const GrblEvent&)> handler)
{
    runOnQueue([&] { eventHandler_ = std::move(handler); });
}

void GrblConnection::open()
{
    runOnQueue([this] {
        try {
            transport_->open();
        } catch (...) {
            std::lock_guard lock(reasonMutex_);
            disconnectReason_ = transport_->lastError();
            throw;
        }
        connected_ = transport_->isOpen();
        lastHeard_ = clock_.now();
        lastAnswer_ = lastHeard_;
    });
}

void GrblConnection::close()
{
    runOnQueue([this] { closeOnQueue(); });
}

void GrblConnection::closeOnQueue()
{
    if (pollTimer_) {
        pollTimer_->stop();
        pollTimer_->deleteLater();
        pollTimer_ = nullptr;
    }
    if (transport_)
        transport_->close();
}

std::optional<QString> GrblConnection::disconnectReason() const
{
    std::lock_guard lock(reasonMutex_);
    return disconnectReason_;
}

void GrblConnection::endOfLink()
{
    connected_ = false;
    {
        std::lock_guard lock(reasonMutex_);
        disconnectReason_ = transport_->lastError();
    }
    if (pollTimer_) {
        pollTimer_->stop();
        pollTimer_->deleteLater();
        pollTimer_ = nullptr;
    }
    settlingUntil_.reset();
    bannerArrived_ = false;
    restartReported_ = false;
    questionsUnanswered_ = 0;
    setPaused(false, false);
    failAll(GrblError::disconnected());
    failHeld([](const QString&) { return GrblError::disconnected(); });
    failResetWatches(GrblError::disconnected());
    emitEvent(GrblEvents::Disconnected{});
}

// Receiving

void GrblConnection::receive(const QByteArray& chunk)
{
    lastHeard_ = clock_.now();
    lineBuffer_.append(chunk);
    qsizetype start = 0;
    for (qsizetype end = lineBuffer_.indexOf('\n'); end >= 0; end = lineBuffer_.indexOf('\n', start)) {
        const QByteArray bytes = lineBuffer_.mid(start, end - start);
        start = end + 1;
        if (discardingLongLine_) {
            // The tail of a line whose beginning was dropped is no line either.
            discardingLongLine_ = false;
            continue;
        }
        const QString line = cleanLine(bytes);
        if (!line.isEmpty())
            handleLine(line);
    }
    lineBuffer_.remove(0, start);
    if (lineBuffer_.size() > longestLine) {
        lineBuffer_.clear();
        discardingLongLine_ = true;
    }
    // Held commands go out once the whole chunk with the report after the banner is read: the lines
    // GRBL prints right after its banner belong to the reset, not to the first command written
    // after it, and the report tells the gate the state the controller restarted in.
    if (bannerArrived_ && restartReported_)
        endSettling();
}

void GrblConnection::handleLine(const QString& line)
{
    if (const auto report = GrblStatus::parse(line)) {
        heardStatus_ = true;
        lastStatus_ = *report;
        if (report->state == GrblStatus::State::idle)
            lastIdle_ = clock_.now();
        GrblEvents::Status event{*report};
        // GRBL answers an "M0" only once resumed, and everything before it has been answered when
        // it holds there: a hold with an "M0" first in the answer queue is that pause.
        if (report->state == GrblStatus::State::hold && !pending_.empty() && pending_.front()->programPause)
            event.programPause = pending_.front()->programPauseNumber;
        emitEvent(event);
        noteResetReport(report->state);
        questionsUnanswered_ = std::max(0, questionsUnanswered_ - 1);
        noteGateState(report->state);
        // The state the controller restarted in: what was held for the reset may now pass the gate.
        if (settlingUntil_ && bannerArrived_)
            restartReported_ = true;
        statusArrived(*report);
        for (const auto& waiter : std::vector(statusWaiters_)) {
            if (!waiter->workPromise || !isWorking(report->state))
                finishStatusWaiter(waiter, true);
        }
        return;
    }
    // A report glued to other text ("ok" printed on the same line) is split off, so that the
    // answer beside it still reaches its command.
    const qsizetype open = line.indexOf(u'<');
    if (open >= 0) {
        const qsizetype close = line.indexOf(u'>', open + 1);
        if (close >= 0) {
            const QString candidate = line.mid(open, close - open + 1);
            if (GrblStatus::parse(candidate)) {
                const QString before = trimSpacesAndTabs(QStringView(line).left(open));
                const QString after = trimSpacesAndTabs(QStringView(line).mid(close + 1));
                if (!before.isEmpty())
                    handleLine(before);
                handleLine(candidate);
                if (!after.isEmpty())
                    handleLine(after);
                return;
            }
        }
    }
    emitEvent(GrblEvents::Console{line, false});
    handleAnswer(line);
}

void GrblConnection::handleAnswer(const QString& line)
{
    noteResetSign(line);
    if (settlingUntil_) {
        // Until the banner, answers belong to lines the reset threw away, and an alarm is the one
        // the reset raised: the owner hears of it, no command fails by it.
        if (line.startsWith(u"ALARM:")) {
            emitEvent(GrblEvents::Alarm{codeAfter(line, 6)});
        } else if (line.startsWith(u"Grbl ")) {
            bannerArrived_ = true;
            restartReported_ = false;
            // The report asked for at the banner normally comes at once; a link that stalls now
            // gets the same wait again.
            settlingUntil_ = clock_.now() + Clock::fromSeconds(timing_.resetBannerWait);
            armDeadlines();
            emitEvent(GrblEvents::Message{line});
        } else if (line.startsWith(u"[MSG:")) {
            emitEvent(GrblEvents::Message{line});
        }
        return;
    }
    if (line == u"ok" || line.startsWith(u"error:")) {
        if (pending_.empty())
            return;
        const auto entry = pending_.front();
        pending_.pop_front();
        lastAnswer_ = clock_.now();
        if (line == u"ok")
            noteAnswered(entry->command);
        notifyAnswers();
        if (!entry->completion)
            return;
        if (line == u"ok")
            entry->completion({entry->lines, std::nullopt});
        else
            entry->completion({{}, GrblError::machineError(codeAfter(line, 6), entry->command)});
        return;
    }
    if (line.startsWith(u"ALARM:")) {
        const std::int64_t code = codeAfter(line, 6);
        emitEvent(GrblEvents::Alarm{code});
        failAll(GrblError::alarm(code));
        return;
    }
    if (line.startsWith(u"Grbl ")) {
        // The controller reset itself: whatever hold it was in is over.
        setPaused(false, false);
        failAll(GrblError::cancelled());
        emitEvent(GrblEvents::Message{line});
        return;
    }
    if (line.startsWith(u"[MSG:")) {
        // Said as the safety door opens: the controller stops and answers no line until the door
        // is closed and it is resumed. Its next report tells more; until then the gate takes it in
        // Door, and the questions waiting for an answer fail now with the door's sentence.
        if (line == u"[MSG:Check Door]") {
            noteGateState(GrblStatus::State::door);
            failQuestions(GrblError::notReady(GrblStatus::State::door));
        }
        emitEvent(GrblEvents::Message{line});
    }
    if (!pending_.empty())
        keepReplyLine(*pending_.front(), line);
}

void GrblConnection::keepReplyLine(Pending& entry, const QString& line)
{
    if (entry.lines.size() < mostReplyLines && entry.characters + line.size() <= mostReplyCharacters) {
        entry.lines.append(line);
        entry.characters += line.size();
        return;
    }
    if (std::exchange(entry.replyCut, true))
        return;
    const QString command = entry.command.isEmpty() ? QStringLiteral("an empty line") : entry.command;
    emitEvent(GrblEvents::Message{QStringLiteral("Kestrelcut: the laser sent more lines than an answer to ") + command
                                  + QStringLiteral(" can hold; dropped the rest")});
}

void GrblConnection::hold(const QString& command, std::function<void()> release, Completion completion)
{
    held_.push_back({command, command.toUtf8().size() + 1, std::move(release), std::move(completion)});
}

void GrblConnection::failHeld(const std::function<GrblError(const QString& command)>& error)
{
    std::deque<HeldCommand> taken;
    taken.swap(held_);
    fail(taken, error);
}

void GrblConnection::fail(const std::deque<HeldCommand>& commands,
                          const std::function<GrblError(const QString& command)>& error)
{
    if (commands.empty())
        return;
    notifyAnswers();
    for (const auto& command : commands) {
        if (command.completion)
            command.completion({{}, error(command.command)});
    }
}

void GrblConnection::settleReset(Clock::TimePoint resetAt)
{
    setPaused(false, false);
    // Commands held for an earlier reset's banner are stopped by this one too; commands sent in
    // answer to the failures wait for this reset's banner.
    std::deque<HeldCommand> stopped;
    stopped.swap(held_);
    if (transport_ && transport_->isOpen()) {
        settlingUntil_ = resetAt + Clock::fromSeconds(timing_.resetBannerWait);
        bannerArrived_ = false;
    }
    failAll(GrblError::cancelled());
    fail(stopped, [](const QString&) { return GrblError::cancelled(); });
    armDeadlines();
}

void GrblConnection::endSettling()
{
    settlingUntil_.reset();
    bannerArrived_ = false;
    restartReported_ = false;
    std::deque<HeldCommand> released;
    released.swap(held_);
    for (const auto& command : released)
        command.release();
    notifyAnswers();
    armDeadlines();
}

void GrblConnection::failAll(const GrblError& error)
{
    std::deque<std::shared_ptr<Pending>> taken;
    taken.swap(pending_);
    if (!failure_)
        failure_ = error;
    notifyAnswers();
    for (const auto& entry : taken) {
        if (entry->completion)
            entry->completion({{}, error});
    }
}

// Commands

bool GrblConnection::isSendable(QStringView command)
{
    // One command is one line: a line break would make two commands of it and shift every later
    // answer. GRBL acts on "?", "!", "~", 0x18 and every byte from 0x80 up wherever they appear,
    // so neither may ride inside a command either (non-ASCII text is made of such bytes).
    for (QChar c : command) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u >= 0x7F || u == u'?' || u == u'!' || u == u'~')
            return false;
    }
    return true;
}

void GrblConnection::submit(const QString& command, Completion completion)
{
    if (settlingUntil_) {
        hold(command, [this, command, completion] { submit(command, completion); }, completion);
        return;
    }
    enqueue(command, std::move(completion));
}

std::shared_ptr<GrblConnection::Pending> GrblConnection::enqueue(const QString& command, Completion completion)
{
    if (!isSendable(command)) {
        // Checked here as well as at the public door, so no caller on the queue (streaming)
        // can put a second line or a real-time byte on the wire either.
        auto refused = std::make_shared<Pending>();
        refused->command = command;
        if (completion)
            completion({{}, GrblError::invalidCommand()});
        return refused;
    }
    QByteArray bytes = command.toUtf8();
    bytes.append('\n');
    auto entry = std::make_shared<Pending>();
    entry->command = command;
    entry->bytes = bytes.size();
    entry->completion = std::move(completion);
    if (isProgramPause(command)) {
        entry->programPause = true;
        entry->programPauseNumber = ++programPausesWritten_;
    }
    // In the queue before the write, so that even the quickest answer finds it.
    pending_.push_back(entry);
    try {
        transport_->write(bytes);
    } catch (const std::exception&) {
        // Whatever part of the command a transport still holds would go out with a later write
        // and shift every answer after it, so a failed write ends the link, as any transport
        // failure does; the end of the link fails this command with the others.
        if (transport_->isOpen()) {
            transport_->discardUnsent();
            transport_->close();
        }
        const auto found = std::find(pending_.begin(), pending_.end(), entry);
        if (found != pending_.end()) {
            pending_.erase(found);
            notifyAnswers();
            if (entry->completion)
                entry->completion({{}, GrblError::disconnected()});
        }
        return entry;
    }
    emitEvent(GrblEvents::Console{command, true});
    return entry;
}

void GrblConnection::sendOnQueue(const QString& command, double timeoutSeconds, Completion done, WhileHeld whileHeld,
                                 bool gated)
{
    if (!transport_->isOpen()) {
        done({{}, GrblError::notConnected()});
        return;
    }
    expireSettling();
    if (settlingUntil_) {
        // The time-out counts from the write, after the banner.
        hold(command,
             [this, command, timeoutSeconds, done, whileHeld, gated] {
                 sendOnQueue(command, timeoutSeconds, done, whileHeld, gated);
             },
             done);
        return;
    }
    if (gated) {
        if (const std::optional<GrblError> refused = refusal(needsOf(command))) {
            done({{}, *refused});
            return;
        }
    }
    // Read before the write, so that the wait never starts after the answer could have come.
    const auto writtenAt = clock_.now();
    const auto entry = enqueue(command, std::move(done));
    if (std::find(pending_.rbegin(), pending_.rend(), entry) == pending_.rend())
        return; // refused or not written: already failed
    entry->timeoutSeconds = timeoutSeconds;
    entry->keepsTime = whileHeld == WhileHeld::keepsTime;
    entry->programPause = entry->programPause && !entry->keepsTime;
    if (!isPaused() || entry->keepsTime)
        entry->deadline = writtenAt + Clock::fromSeconds(timeoutSeconds);
    armDeadlines();
}

// Time-outs and pauses

void GrblConnection::checkDeadlines()
{
    const auto now = clock_.now();
    if (settlingUntil_ && now >= *settlingUntil_) {
        // No banner, or no report after it: the controller's state is unknown, so nothing held is
        // sent into it.
        settlingUntil_.reset();
        bannerArrived_ = false;
        restartReported_ = false;
        failHeld([](const QString& command) { return GrblError::timeout(command); });
    }
    std::vector<std::shared_ptr<Pending>> expired;
    for (const auto& entry : pending_) {
        if (entry->completion && entry->deadline && now >= *entry->deadline)
            expired.push_back(entry);
    }
    for (const auto& entry : expired) {
        if (!entry->completion || std::find(pending_.begin(), pending_.end(), entry) == pending_.end())
            continue;
        // The entry stays queued: its late answer must be consumed by it, not by the next command.
        const Completion completion = std::move(entry->completion);
        entry->completion = nullptr;
        entry->timedOut = true;
        entry->deadline.reset();
        completion({{}, GrblError::timeout(entry->command)});
    }
    armDeadlines();
}

void GrblConnection::failQuestions(const GrblError& error)
{
    std::vector<std::shared_ptr<Pending>> questions;
    for (const auto& entry : pending_) {
        if (entry->completion && entry->keepsTime)
            questions.push_back(entry);
    }
    for (const auto& entry : questions) {
        // Queued still, as after a time-out: its late answer is its own.
        const Completion completion = std::move(entry->completion);
        entry->completion = nullptr;
        entry->timedOut = true;
        entry->deadline.reset();
        completion({{}, error});
    }
    if (!questions.empty())
        armDeadlines();
}

void GrblConnection::expireSettling()
{
    // The deadline timer looks at the clock only now and then: a command must not be held for a
    // settling whose time is already up.
    if (settlingUntil_ && clock_.now() >= *settlingUntil_)
        checkDeadlines();
}

void GrblConnection::armDeadlines()
{
    std::optional<Clock::TimePoint> soonest;
    if (settlingUntil_)
        soonest = settlingUntil_;
    for (const auto& entry : pending_) {
        if (entry->completion && entry->deadline && (!soonest || *entry->deadline < *soonest))
            soonest = entry->deadline;
    }
    if (!deadlineTimer_) {
        deadlineTimer_ = new QTimer(context_);
        deadlineTimer_->setSingleShot(true);
        // A coarse timer may fire up to 5 % early; a command must get its whole time to answer.
        deadlineTimer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(deadlineTimer_, &QTimer::timeout, context_, [this] { checkDeadlines(); });
    }
    if (!soonest) {
        deadlineTimer_->stop();
        return;
    }
    const auto wait = std::clamp(*soonest - clock_.now(), Clock::Duration::zero(),
                                 Clock::fromSeconds(timing_.clockCheckInterval));
    deadlineTimer_->start(timerMilliseconds(Clock::toSeconds(wait)));
}

void GrblConnection::statusArrived(const GrblStatus& report)
{
    using State = GrblStatus::State;
    if (report.state == State::hold) {
        // An "M0" is answered only when the job is resumed, however long that takes.
        for (const auto& entry : pending_) {
            if (entry->programPause && entry->completion) {
                entry->timeoutSeconds.reset();
                entry->deadline.reset();
            }
        }
    }
    setPaused(ownerPaused_, isHeld(report.state));
}

void GrblConnection::setPaused(bool byOwner, bool byController)
{
    const bool wasPaused = isPaused();
    ownerPaused_ = byOwner;
    controllerHeld_ = byController;
    if (isPaused() == wasPaused)
        return;
    const auto now = clock_.now();
    if (isPaused()) {
        pausedSince_ = now;
        for (const auto& entry : pending_) {
            if (!entry->keepsTime)
                entry->deadline.reset();
        }
    } else {
        if (pausedSince_)
            pausedBefore_ += now - *pausedSince_;
        pausedSince_.reset();
        // A held controller answers nothing, so each wait starts again in full.
        for (const auto& entry : pending_) {
            if (entry->completion && entry->timeoutSeconds && !entry->keepsTime)
                entry->deadline = now + Clock::fromSeconds(*entry->timeoutSeconds);
        }
    }
    armDeadlines();
}

Clock::Duration GrblConnection::pausedTime() const
{
    return pausedBefore_ + (pausedSince_ ? clock_.now() - *pausedSince_ : Clock::Duration::zero());
}

QFuture<QStringList> GrblConnection::send(const QString& command, double timeoutSeconds, WhileHeld whileHeld)
{
    auto promise = startedPromise<QStringList>();
    if (!isSendable(command)) {
        reject(*promise, GrblError::invalidCommand());
        return promise->future();
    }
    post([this, command, timeoutSeconds, whileHeld, promise] {
        sendOnQueue(
            command, timeoutSeconds,
            [promise](const Answer& answer) {
                if (answer.error)
                    reject(*promise, *answer.error);
                else
                    fulfil(*promise, answer.lines);
            },
            whileHeld);
    });
    return promise->future();
}

void GrblConnection::sendWithoutWaiting(const QString& command)
{
    if (!isSendable(command))
        throw GrblError::invalidCommand();
    post([this, command] { submitGated(command); });
}

void GrblConnection::submitGated(const QString& command)
{
    expireSettling();
    if (settlingUntil_) {
        hold(command, [this, command] { submitGated(command); }, nullptr);
        return;
    }
    if (refusal(needsOf(command))) {
        emitEvent(GrblEvents::Message{QStringLiteral("Kestrelcut: didn't send ") + command
                                      + QStringLiteral(" — the laser can't take it now")});
        return;
    }
    enqueue(command, nullptr);
}

GrblConnection::Needs GrblConnection::needsOf(QStringView command)
{
    if (command.startsWith(u"$J=", Qt::CaseInsensitive))
        return Needs::idleOrJog;
    // A card run starts a job.
    if (command.startsWith(u"$SD/Run", Qt::CaseInsensitive))
        return Needs::idle;
    if (command.isEmpty() || command.startsWith(u'$'))
        return Needs::idleOrAlarm;
    return Needs::idle;
}

bool GrblConnection::admits(Needs needs, GrblStatus::State state)
{
    using State = GrblStatus::State;
    switch (needs) {
    case Needs::idle: return state == State::idle;
    case Needs::idleOrJog: return state == State::idle || state == State::jog;
    case Needs::idleOrAlarm: return state == State::idle || state == State::alarm;
    }
    return false;
}

std::optional<GrblError> GrblConnection::refusal(Needs needs) const
{
    if (stopUnconfirmed() && !settlingUntil_)
        return GrblError::stopUnconfirmed();
    if (gateState_ && !admits(needs, *gateState_))
        return GrblError::notReady(*gateState_);
    return std::nullopt;
}

std::optional<GrblError> GrblConnection::whyNotReady(Needs needs) const
{
    std::optional<GrblError> refused;
    runOnQueue([&] {
        refused = stopUnconfirmed() ? std::optional(GrblError::stopUnconfirmed()) : refusal(needs);
    });
    return refused;
}

void GrblConnection::noteAnswered(const QString& command)
{
    // GRBL answers "$X" once unlocked and "$H" once the homing cycle has ended at rest; the report
    // that says so may still be on its way.
    const bool unlock = command.compare(u"$X", Qt::CaseInsensitive) == 0;
    const bool home = command.compare(u"$H", Qt::CaseInsensitive) == 0;
    if (gateState_ && ((unlock && *gateState_ == GrblStatus::State::alarm) || home))
        gateState_ = GrblStatus::State::idle;
}

void GrblConnection::writeRealtime(char byte)
{
    if (transport_ && transport_->isOpen()) {
        transport_->writeUrgent(byte);
        if (byte == '?')
            ++questionsUnanswered_;
    }
}

void GrblConnection::requestStatus()
{
    post([this] { writeRealtime('?'); });
}

void GrblConnection::feedHold()
{
    post([this] {
        writeRealtime('!');
        setPaused(true, controllerHeld_);
    });
}

void GrblConnection::resume()
{
    post([this] {
        writeRealtime('~');
        // A feed hold ends with the "~". A door's hold ends only when the controller says so: with
        // the door still open it refuses the "~", and a closed one restores before it runs again.
        const bool door = lastStatus_ && lastStatus_->state == GrblStatus::State::door;
        setPaused(false, controllerHeld_ && door);
    });
}

QFuture<GrblStatus::State> GrblConnection::softReset()
{
    auto promise = startedPromise<GrblStatus::State>();
    post([this, promise] {
        // Lines still waiting to go out would reach a controller that has just been reset and
        // run them as new commands.
        if (transport_)
            transport_->discardUnsent();
        const auto resetAt = clock_.now();
        writeRealtime('\x18');
        if (transport_ && transport_->isOpen())
            resetWatches_.push_back({promise, false, questionsUnanswered_});
        else
            reject(*promise, GrblError::notConnected());
        settleReset(resetAt);
    });
    return promise->future();
}

bool GrblConnection::resetAndClose(int milliseconds)
{
    bool delivered = false;
    runOnQueue([&] {
        if (transport_ && transport_->isOpen()) {
            // Lines not yet handed to the link must not follow the reset.
            transport_->discardUnsent();
            delivered = transport_->sendLastWord('\x18', milliseconds);
        }
        closeOnQueue();
    });
    return delivered;
}

void GrblConnection::noteResetSign(const QString& line)
{
    if (line.startsWith(u"Grbl ")) {
        // A restarted controller has forgotten the questions it had not answered.
        questionsUnanswered_ = 0;
        for (ResetWatch& watch : resetWatches_)
            watch.bannerSeen = true;
        // The state it restarted in comes with the next report.
        writeRealtime('?');
        return;
    }
    // The alarm a reset raises when it stops the machine moving; any other alarm may have been
    // raised before the controller read the reset.
    if (line == u"ALARM:3")
        confirmResets(GrblStatus::State::alarm);
}

void GrblConnection::noteResetReport(GrblStatus::State state)
{
    using State = GrblStatus::State;
    // A report answering a "?" written before the reset was made before the controller read it,
    // whatever it says. One answering a later "?" shows the controller after the reset: at rest,
    // locked or still stopped by its door (never Run or Hold, which a report of a job the
    // controller went on with, or started, would say).
    const bool atRest = state == State::idle || state == State::alarm || state == State::door;
    std::vector<ResetWatch> shown;
    for (auto watch = resetWatches_.begin(); watch != resetWatches_.end();) {
        if (watch->bannerSeen || (watch->staleReports == 0 && atRest)) {
            shown.push_back(*watch);
            watch = resetWatches_.erase(watch);
            continue;
        }
        if (watch->staleReports > 0)
            --watch->staleReports;
        ++watch;
    }
    for (const ResetWatch& watch : shown)
        fulfil(*watch.promise, state);
}

void GrblConnection::confirmResets(GrblStatus::State state)
{
    std::vector<ResetWatch> shown;
    shown.swap(resetWatches_);
    for (const ResetWatch& watch : shown)
        fulfil(*watch.promise, state);
}

void GrblConnection::failResetWatches(const GrblError& error)
{
    std::vector<ResetWatch> failed;
    failed.swap(resetWatches_);
    for (const ResetWatch& watch : failed)
        reject(*watch.promise, error);
}

qint64 GrblConnection::bytesInFlight() const
{
    qint64 total = 0;
    for (const auto& entry : pending_)
        total += entry->bytes;
    for (const auto& command : held_)
        total += command.bytes;
    return total;
}

// Polling and the silence watchdog

double GrblConnection::silenceLimit() const
{
    double limit = 0;
    runOnQueue([&] { limit = silenceLimit_; });
    return limit;
}

void GrblConnection::setSilenceLimit(double seconds)
{
    post([this, seconds] {
        silenceLimit_ = seconds;
        lastHeard_ = clock_.now();
    });
}

void GrblConnection::startPolling(double intervalSeconds)
{
    post([this, intervalSeconds] {
        if (pollTimer_) {
            pollTimer_->stop();
            pollTimer_->deleteLater();
        }
        lastHeard_ = clock_.now();
        pollTimer_ = new QTimer(context_);
        pollTimer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(pollTimer_, &QTimer::timeout, context_, [this] { pollTick(); });
        pollTimer_->start(timerMilliseconds(intervalSeconds));
        pollTick();
    });
}

void GrblConnection::pollTick()
{
    const double silence = Clock::toSeconds(clock_.now() - lastHeard_);
    if (silenceLimit_ > 0 && silence > silenceLimit_) {
        const auto wholeSeconds = checkedTruncate<std::int64_t>(silence).value_or(0);
        emitEvent(GrblEvents::Message{QStringLiteral("Kestrelcut: the laser stopped answering for ")
                                      + QString::number(wholeSeconds)
                                      + QStringLiteral(" s — treating the link as lost")});
        // A controller that is only stalled (a frozen hub, a paused process) would otherwise run
        // the rest of its buffer alone, firing, once it wakes: it is told to stop first.
        const bool resetDelivered = resetBeforeClosing();
        {
            std::lock_guard lock(reasonMutex_);
            silentEnd_ = SilentEnd{wholeSeconds, resetDelivered};
        }
        emitEvent(GrblEvents::Message{resetDelivered
                                          ? QStringLiteral("Kestrelcut: sent a soft reset (Ctrl-X) before closing the link")
                                          : QStringLiteral("Kestrelcut: a soft reset (Ctrl-X) sent before closing the "
                                                           "link may not have arrived")});
        closeOnQueue();
        return;
    }
    writeRealtime('?');
}

bool GrblConnection::resetBeforeClosing()
{
    if (!transport_ || !transport_->isOpen())
        return false;
    // Lines not yet handed to the link must not follow the reset.
    transport_->discardUnsent();
    return transport_->sendLastWord('\x18', lastResetMilliseconds);
}

std::optional<GrblConnection::SilentEnd> GrblConnection::silentEnd() const
{
    std::lock_guard lock(reasonMutex_);
    return silentEnd_;
}

std::optional<GrblStatus> GrblConnection::lastStatus() const
{
    std::optional<GrblStatus> report;
    runOnQueue([&] { report = lastStatus_; });
    return report;
}

bool GrblConnection::isWorking(GrblStatus::State state)
{
    using State = GrblStatus::State;
    return state == State::run || state == State::hold || state == State::jog || state == State::door;
}

bool GrblConnection::isHeld(GrblStatus::State state)
{
    return state == GrblStatus::State::hold || state == GrblStatus::State::door;
}

QFuture<GrblConnection::WorkWait> GrblConnection::awaitNotWorking(double silenceSeconds, double deadlineSeconds)
{
    auto promise = startedPromise<WorkWait>();
    post([this, promise, silenceSeconds, deadlineSeconds] {
        if (lastStatus_ && !isWorking(lastStatus_->state)) {
            fulfil(*promise, WorkWait::notWorking);
            return;
        }
        if (!transport_ || !transport_->isOpen()) {
            fulfil(*promise, WorkWait::linkLost);
            return;
        }
        auto waiter = std::make_shared<StatusWaiter>();
        waiter->workPromise = promise;
        waiter->silence = silenceSeconds;
        waiter->since = clock_.now();
        // A wait of more than a year is a wait without a deadline (and no time point overflows).
        if (std::isfinite(deadlineSeconds) && deadlineSeconds < 366.0 * 24 * 3600) {
            waiter->hasDeadline = true;
            waiter->deadline = waiter->since + Clock::fromSeconds(std::max(0.0, deadlineSeconds));
        }
        startStatusWaiter(waiter);
    });
    return promise->future();
}

QFuture<bool> GrblConnection::awaitStatus(double timeoutSeconds)
{
    auto promise = startedPromise<bool>();
    post([this, promise, timeoutSeconds] {
        if (heardStatus_) {
            fulfil(*promise, true);
            return;
        }
        auto waiter = std::make_shared<StatusWaiter>();
        waiter->promise = promise;
        waiter->deadline = clock_.now() + Clock::fromSeconds(timeoutSeconds);
        startStatusWaiter(waiter);
    });
    return promise->future();
}

// Queue thread: keeps the waiter, with its own timer for the next status request, and asks now.
void GrblConnection::startStatusWaiter(const std::shared_ptr<StatusWaiter>& waiter)
{
    waiter->timer = new QTimer(context_);
    waiter->timer->setSingleShot(true);
    waiter->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(waiter->timer, &QTimer::timeout, context_, [this, waiter] { askForStatus(waiter); });
    statusWaiters_.push_back(waiter);
    askForStatus(waiter);
}

// While the status is polled, the poll's own "?" brings the waiters their reports: a second
// asker would only double the traffic for as long as they wait (a job's whole length).
void GrblConnection::askUnlessPolling()
{
    if (!pollTimer_)
        writeRealtime('?');
}

void GrblConnection::askForStatus(const std::shared_ptr<StatusWaiter>& waiter)
{
    const auto now = clock_.now();
    if (waiter->workPromise) {
        // The working controller keeps answering "?", so only a link that goes quiet ends this.
        if (!transport_ || !transport_->isOpen() || Clock::toSeconds(now - std::max(lastHeard_, waiter->since)) > waiter->silence) {
            finishStatusWaiter(waiter, false);
            return;
        }
        if (waiter->hasDeadline && now >= waiter->deadline) {
            finishStatusWaiter(waiter, false, true);
            return;
        }
        askUnlessPolling();
        waiter->timer->start(timerMilliseconds(timing_.statusAskInterval));
        return;
    }
    if (heardStatus_ || now >= waiter->deadline) {
        finishStatusWaiter(waiter, heardStatus_);
        return;
    }
    askUnlessPolling();
    const auto pause = std::min(Clock::fromSeconds(timing_.statusAskInterval), waiter->deadline - now);
    waiter->timer->start(timerMilliseconds(Clock::toSeconds(pause)));
}

void GrblConnection::finishStatusWaiter(const std::shared_ptr<StatusWaiter>& waiter, bool heard, bool stillWorking)
{
    const auto found = std::find(statusWaiters_.begin(), statusWaiters_.end(), waiter);
    if (found == statusWaiters_.end())
        return;
    statusWaiters_.erase(found);
    if (waiter->timer) {
        waiter->timer->stop();
        waiter->timer->deleteLater();
        waiter->timer = nullptr;
    }
    if (waiter->workPromise)
        fulfil(*waiter->workPromise, heard ? WorkWait::notWorking
                                     : stillWorking ? WorkWait::stillWorking
                                                    : WorkWait::linkLost);
    else
        fulfil(*waiter->promise, heard);
}

// Build information and settings

void GrblConnection::adoptReceiveBuffer(const QStringList& buildInfoLines)
{
    const auto options = std::find_if(buildInfoLines.begin(), buildInfoLines.end(),
                                      [](const QString& line) { return line.startsWith(u"[OPT:"); });
    if (options == buildInfoLines.end())
        return;
    // In GRBL 1.1 the fields are the option letters, the planner's block count and the receive
    // buffer's size in bytes; the closing bracket goes whatever it is.
    QStringView fields = QStringView(*options).mid(5);
    fields.chop(1);
    const auto parts = fields.split(u',', Qt::SkipEmptyParts);
    if (parts.size() < 3)
        return;
    const auto reported = GrblNumber::parseInteger(parts[2]);
    if (!reported)
        return;
    std::int64_t size = std::clamp<std::int64_t>(*reported, smallestReceiveBuffer, largestReceiveBuffer);
    if (isNetwork_)
        size = std::min<std::int64_t>(size, networkWindow_.load());
    rxBufferSize_ = static_cast<int>(size);
}

QFuture<QString> GrblConnection::buildInfo(double timeoutSeconds)
{
    auto promise = startedPromise<QString>();
    post([this, promise, timeoutSeconds] {
        sendOnQueue(
            QStringLiteral("$I"), timeoutSeconds,
            [this, promise](const Answer& answer) {
                if (answer.error) {
                    reject(*promise, *answer.error);
                    return;
                }
                adoptReceiveBuffer(answer.lines);
                fulfil(*promise, answer.lines.join(u'\n'));
            },
            WhileHeld::keepsTime);
    });
    return promise->future();
}

QFuture<GrblSettings> GrblConnection::settings(double timeoutSeconds)
{
    auto promise = startedPromise<GrblSettings>();
    post([this, promise, timeoutSeconds] {
        sendOnQueue(
            QStringLiteral("$$"), timeoutSeconds,
            [promise](const Answer& answer) {
                if (answer.error)
                    reject(*promise, *answer.error);
                else
                    fulfil(*promise, GrblSettings::parse(answer.lines.join(u'\n')));
            },
            WhileHeld::keepsTime);
    });
    return promise->future();
}

void GrblConnection::forgetUnanswered()
{
    runOnQueue([this] {
        const auto before = pending_.size();
        std::erase_if(pending_, [](const std::shared_ptr<Pending>& entry) { return entry->timedOut; });
        if (pending_.size() != before)
            notifyAnswers();
    });
}

QFuture<std::optional<WorkOffsets>> GrblConnection::clearLeftoverWorkOffsets(double stepTimeoutSeconds)
{
    using Result = std::optional<WorkOffsets>;
    auto promise = startedPromise<Result>();
    post([this, promise, stepTimeoutSeconds] {
        // Questions and fixes of the connect and of homing: each keeps its time while the laser holds.
        sendOnQueue(QStringLiteral("$#"), stepTimeoutSeconds, [=, this](const Answer& listing) {
            if (listing.error)
                return fulfil(*promise, Result{});
            const WorkOffsets found = WorkOffsets::parse(listing.lines);
            if (found.isZero())
                return fulfil(*promise, Result{});
            // G54's Z stays: only the X and Y a design is placed by are cleared.
            sendOnQueue(QStringLiteral("G10 L2 P1 X0 Y0"), stepTimeoutSeconds, [=, this](const Answer& g54) {
                if (g54.error)
                    return fulfil(*promise, Result{});
                sendOnQueue(QStringLiteral("G92.1"), stepTimeoutSeconds, [=](const Answer& g92) {
                    fulfil(*promise, g92.error ? Result{} : Result{found});
                }, WhileHeld::keepsTime);
            }, WhileHeld::keepsTime);
        }, WhileHeld::keepsTime);
    });
    return promise->future();
}

} // namespace kc
