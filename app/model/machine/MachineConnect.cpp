#include "app/model/machine/MachineControl.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/RunningCount.h"
#include "LaserCore/base/UserError.h"
#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/GrblSettings.h"
#include "LaserCore/machine/LaserReport.h"
#include "LaserCore/machine/ProfileFitting.h"
#include "LaserCore/machine/SerialError.h"
#include "LaserCore/profiles/MachineCatalogue.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/ErrorSentence.h"
#include "app/model/core/Sleeper.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/core/UiThreadShared.h"
#include "app/model/machine/LaserChoice.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <utility>

namespace kc {

namespace {

constexpr int attempts = 3;

// The serial probe's answer time-out: short on the first attempt, longer on the retries.
double attemptTimeout(int attempt)
{
    return attempt == 0 ? 2.0 : 4.0;
}

QStringList pathsOf(const LaserAccess::Candidates& candidates)
{
    QStringList paths;
    for (const SerialPort::Candidate& candidate : candidates)
        paths.append(candidate.path);
    return paths;
}

QString oneDecimal(double value)
{
    return NumberText::toQString(NumberText::exactly(value, 1));
}

const QString pluggedInButSilent = QStringLiteral(
    "The laser is plugged in but didn't answer. If another Kestrelcut window, LightBurn, Etchmoor or LaserGRBL is "
    "connected to it, disconnect or quit that app (Ctrl+Q): only one app can talk to the laser at a time. Otherwise "
    "switch the laser off and on, then click Connect.");
const QString busyAndSilent = QStringLiteral(
    "The laser stopped answering while it was busy with a job. Wait until it has finished (or switch it off and on), "
    "then click Connect.");
const QString noLaserFound = QStringLiteral(
    "No laser found. Check the USB cable (or join the laser's Wi-Fi) and that the laser is switched on. On a laptop "
    "with only USB-C ports, a USB-C to USB-C cable sometimes isn't seen: try a USB-C to USB-A adapter or a USB hub.");

} // namespace

void MachineControl::connect()
{
    AppModel& model = model_;
    if (model.connectionState().kind == ConnectionState::Kind::searching)
        return;
    // The old link holds the port and its events would still arrive: it goes first, and a job
    // on it is stopped rather than left burning with nobody following it (Disconnect itself resets
    // what the window streams).
    if (model.connection()) {
        // What the laser runs by itself (a card job, one it was found with) gets the reset as the
        // link's last word, said sent only once the laser's end of the link has it.
        if (!streamsToLaser() && (isSomethingRunning() || !model.status())) {
            sayPendingStop();
            model.setJobState(JobState::idle());
            model.setHomedThisSession(false);
            sayLastReset(resetAndLetGo());
        }
        disconnect();
    }
    model.setConnectionState(ConnectionState::searching());
    model.tasks().startCommand(findAndConnect());
}

QCoro::Task<void> MachineControl::findAndConnect()
{
    const QPointer<AppModel> model(&model_);
    const LaserAccess access = access_;
    const QString address = LaserAccess::hotspotAddress(model_.defaults());
    const std::shared_ptr<Sleeper> sleeper = model_.tasks().sharedSleeper();
    // Emergency Stop and the model going end the search; each search has its own.
    searchStop_ = std::stop_source();
    searchEmergency_ = std::stop_source();
    const std::stop_token stop = searchStop_.get_token();
    const std::stop_token emergency = searchEmergency_.get_token();

    std::optional<DetectedMachine> found;
    for (int attempt = 0; attempt < attempts && !found; ++attempt) {
        if (attempt > 0)
            co_await sleeper->sleep(searchPause, nullptr);
        if (!model || stop.stop_requested())
            co_return;
        // Named, not a temporary of the await: this compiler destroys such a temporary twice.
        auto probe = [access, address, attempt, stop, emergency]() -> std::optional<DetectedMachine> {
            const RunningCount::Scope probing(searches());
            const QStringList ports = pathsOf(access.candidates());
            if (auto serial = access.detectSerial(ports, attemptTimeout(attempt), stop, emergency))
                return serial;
            if (stop.stop_requested())
                return std::nullopt;
            return access.detectOnNetwork(access.hotspotEndpoints(address), stop, emergency);
        };
        found = co_await runWorker(std::move(probe));
        if (!model || stop.stop_requested())
            co_return;
    }
    if (!found) {
        auto listPorts = [access] { return access.candidates(); };
        const LaserAccess::Candidates candidates = co_await runWorker(std::move(listPorts));
        if (model && !stop.stop_requested())
            giveUpSearch(candidates);
        co_return;
    }
    if (!co_await openAndAdopt(model, *found, stop, emergency) || !model)
        co_return;
    co_await clearLeftoverOffsets(model, model->connection());
}

RunningCount& MachineControl::searches()
{
    static RunningCount* const all = new RunningCount; // never destroyed: see RunningCount
    return *all;
}

bool MachineControl::waitForSearches(std::chrono::milliseconds limit)
{
    return searches().waitUntilNone(limit);
}

void MachineControl::stopSearch()
{
    AppModel& model = model_;
    // Whatever link the search holds open to a laser is told to stop before it is let go: a probe's
    // (on its worker), or the handshake's, now when it is open, or as soon as its opening ends.
    searchEmergency_.request_stop();
    searchStop_.request_stop();
    const std::shared_ptr<GrblConnection> link = connecting_.lock();
    const bool reached = link && link->isConnected();
    bool delivered = false;
    if (reached) {
        connecting_.reset();
        // The handshake lets the link go as soon as it looks: the reset is its last word, and it
        // is said sent only once the laser's end of the link has it.
        link->setEventHandler(nullptr);
        delivered = link->resetAndClose(lastWordMilliseconds);
    }
    model.setConnectionState(ConnectionState::disconnected());
    model.log(!reached ? searchStopped : delivered ? searchStoppedWithReset : searchStoppedResetUnconfirmed);
}

const QString MachineControl::connectDoorOpened = QStringLiteral(
    "The laser's door was opened while connecting, so it's holding and didn't answer. Close the door, then click "
    "Connect again.");

const QString MachineControl::leftoverDoorReset = QStringLiteral(
    "The laser's door had stopped it, perhaps in the middle of a job from before. Kestrelcut sent it a reset "
    "(Ctrl-X), so that no job goes on with nobody watching.");

const QString MachineControl::searchStopped =
    QStringLiteral("Stopped looking for the laser. If it's still running, switch it off.");
const QString MachineControl::searchStoppedWithReset = QStringLiteral(
    "Stopped looking for the laser and sent it a reset (Ctrl-X). If it's still running, switch it off. Click Connect "
    "to try again.");
const QString MachineControl::searchStoppedResetUnconfirmed = QStringLiteral(
    "Stopped looking for the laser and sent it a reset (Ctrl-X), but it may not have arrived. If it's still running, "
    "switch it off. Click Connect to try again.");

void MachineControl::giveUpSearch(const LaserAccess::Candidates& candidates)
{
    if (!candidates.isEmpty()) {
        if (LaserChoice* choice = laserChoice())
            choice->sendNoAnswerReport(pathsOf(candidates));
    }
    // The probes pass over a port they cannot open; a refusal for lack of permission is the
    // one reason the user can mend, so it is named instead of "not found".
    for (const SerialPort::Candidate& candidate : candidates) {
        if (access_.accessError && access_.accessError(candidate.path) == EACCES) {
            model_.setConnectionState(ConnectionState::failed(SerialError::openFailed(candidate.path, EACCES).sentence()));
            return;
        }
    }
    const bool adapterPluggedIn = std::any_of(candidates.cbegin(), candidates.cend(), [](const auto& candidate) {
        return candidate.kind == SerialPort::AdapterKind::usbSerial
            || candidate.kind == SerialPort::AdapterKind::siliconLabs;
    });
    model_.setConnectionState(ConnectionState::failed(adapterPluggedIn ? pluggedInButSilent : noLaserFound));
}

QCoro::Task<bool> MachineControl::openAndAdopt(QPointer<AppModel> model, DetectedMachine found, std::stop_token stop,
                                               std::stop_token emergency)
{
    const LaserAccess access = access_;
    std::shared_ptr<GrblConnection> connection =
        uiThreadShared(GrblConnection::forEndpoint(found.port, found.baud, access.connectionTiming));
    connection->setEventHandler(model_.tasks().forwardConnectionEvent(connection));
    connecting_ = connection;
    // A search stopped while the handshake waited lets the link go. Emergency Stop has reset it if it
    // was open by then; one it found still opening is reset now.
    const auto stopped = [&stop, &emergency, &model, &connection] {
        if (model && !stop.stop_requested())
            return false;
        if (model && emergency.stop_requested() && model->machine().connecting_.lock() == connection
            && connection->isConnected())
            connection->softReset();
        closeQuietly(connection);
        return true;
    };

    std::exception_ptr failure;
    try {
        auto open = [connection] { connection->open(); };
        co_await runWorker(std::move(open));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        closeQuietly(connection);
        if (model && !stop.stop_requested())
            model->setConnectionState(ConnectionState::failed(errorSentence(failure)));
        co_return false;
    }
    if (stopped())
        co_return false;

    // The handshake; every wait is the connection's own, and the questions keep their time limits
    // whatever state the controller is in.
    using WhileHeld = GrblConnection::WhileHeld;
    const bool namedItself = !found.buildInfo.isEmpty();
    co_await awaitResult(connection->awaitStatus(access.statusWait));
    if (stopped())
        co_return false;
    const Leftover leftover = co_await settleLeftoverWork(model, connection, access);
    if (stopped())
        co_return false;
    if (leftover == Leftover::lost) {
        closeQuietly(connection);
        if (model)
            model->setConnectionState(ConnectionState::failed(busyAndSilent));
        co_return false;
    }
    if (leftover == Leftover::stillWorking) {
        // A laser holding or running a job is connected at once, with the job shown and Stop at
        // hand; it is asked nothing until it has stopped working, since it would take our lines
        // for the job's (and answer them after the job's own).
        if (!model) {
            closeQuietly(connection);
            co_return false;
        }
        model->machine().adopt(connection, found, GrblSettings::parse(QString()), true);
        model->machine().followLeftoverJob(connection);
        if (co_await awaitResult(connection->awaitNotWorking(silenceLimit)) != GrblConnection::WorkWait::notWorking)
            co_return false;
        // Disconnected or connected elsewhere meanwhile: this link is no longer the model's.
        if (!model || model->connection() != connection)
            co_return false;
    }
    try {
        co_await awaitResult(connection->send(QString(), access.pingTimeout, WhileHeld::keepsTime));
    } catch (...) {
    }
    if (stopped())
        co_return false;
    try {
        const QString reply = co_await awaitResult(connection->buildInfo(access.buildInfoTimeout));
        // A search that met the laser busy could not ask who it is; the answer comes from here.
        if (found.buildInfo.isEmpty() && reply.contains(QStringLiteral("VER:"))) {
            found.buildInfo = reply;
            if (std::optional<MachineProfile> matched = ProfileFitting::match(reply)) {
                found.profile = std::move(*matched);
                found.recognised = true;
            }
        }
    } catch (...) {
        // Forgiven; a late answer must not be taken for the next command's.
        connection->forgetUnanswered();
    }
    if (stopped())
        co_return false;
    QString listing;
    try {
        const QStringList lines =
            co_await awaitResult(connection->send(QStringLiteral("$$"), access.settingsTimeout, WhileHeld::keepsTime));
        listing = lines.join(u'\n');
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        connection->forgetUnanswered();
        // A controller that named itself should have answered; one that did not may still burn.
        // A laser already connected while it worked stays connected.
        if (namedItself && leftover == Leftover::none) {
            // Its door opened meanwhile ("[MSG:Check Door]", or a report in Door): that is why.
            const std::optional<GrblError> notReady = connection->whyNotReady(GrblConnection::Needs::idleOrAlarm);
            const bool doorOpen = notReady && notReady->kind() == GrblError::Kind::notReady
                && notReady->code() == static_cast<std::int64_t>(GrblStatus::State::door);
            closeQuietly(connection);
            if (model)
                model->setConnectionState(
                    ConnectionState::failed(doorOpen ? connectDoorOpened : errorSentence(failure)));
            co_return false;
        }
    }
    if (stopped())
        co_return false;
    if (leftover != Leftover::none && model->connection() != connection)
        co_return false;
    model->machine().adopt(connection, found, GrblSettings::parse(listing), leftover == Leftover::none);
    model->machine().sayPendingStop();
    co_return true;
}

void MachineControl::adopt(const std::shared_ptr<GrblConnection>& connection, const DetectedMachine& found,
                           const GrblSettings& settings, bool announce)
{
    AppModel& model = model_;
    {
        const AppModel::Batch batch(model);
        const bool unlockedBefore = unlocksInsteadOfHoming();
        model.setConnection(connection);
        model.setPortPath(found.port);
        model.setRecognised(found.recognised);
        model.setHideAddLaserBanner(false);
        model.setLaserSettings(settings);
        model.setLaserBuildInfo(found.buildInfo.isEmpty() ? std::nullopt : std::optional<QString>(found.buildInfo));

        MachineProfile profile = found.profile;
        const std::optional<QString>& chosen = model.chosenLaserID();
        if (!found.recognised && chosen) {
            if (std::optional<MachineProfile> picked = MachineCatalogue::pickable(*chosen))
                profile = std::move(*picked);
        }
        if (LaserChoice* choice = laserChoice())
            choice->applyProfile(profile);
        else
            model.setProfile(ProfileFitting::applying(profile, settings));
        model.setSetupWarnings(settings.setupProblems());
        model.setConnectionState(ConnectionState::connected());
        // A lock shown before the settings said whether the laser can home (a job it was found
        // with, stopped) names the way out these settings give.
        if (model.alarmMessage() && unlocksInsteadOfHoming() != unlockedBefore)
            model.setAlarmMessage(lockedText());
    }
    if (!announce)
        return;

    if (connection->isNetwork())
        connection->setSilenceLimit(silenceLimit);
    connection->startPolling(pollInterval);

    QString announcement = QStringLiteral("Connected: ") + model.profile().displayName + QStringLiteral(" on ")
        + found.port;
    if (found.baud != 115200)
        announcement += QStringLiteral(" at ") + QString::number(found.baud) + QStringLiteral(" baud");
    model.log(announcement);
    if (LaserChoice* choice = laserChoice())
        choice->sendLaserReport(LaserReport::Event::connected);
}

QCoro::Task<MachineControl::Leftover> MachineControl::settleLeftoverWork(QPointer<AppModel> model,
                                                                        std::shared_ptr<GrblConnection> connection,
                                                                        LaserAccess access)
{
    // A controller that is still running, holding or jogging is working through lines an earlier
    // link sent (a program that was closed or lost the link mid-job): it answers those lines
    // first, so nothing may be asked of it until it is done. One stopped by its safety door answers
    // nothing at all until it is resumed, job or not.
    const std::optional<GrblStatus> report = connection->lastStatus();
    if (!report || !GrblConnection::isWorking(report->state))
        co_return Leftover::none;
    // What a wait for the controller to stop working leaves to do.
    const auto leftoverAfter = [](GrblConnection::WorkWait wait) {
        switch (wait) {
        case GrblConnection::WorkWait::notWorking:
            return Leftover::none;
        case GrblConnection::WorkWait::stillWorking:
            return Leftover::stillWorking;
        case GrblConnection::WorkWait::linkLost:
            break;
        }
        return Leftover::lost;
    };
    const QString state = report->stateText.section(u':', 0, 0);
    if (!connection->isNetwork()) {
        // Over USB nothing runs from the laser's card: this job's sender is gone, and nobody
        // would watch the rest of it burn.
        if (model && report->state == GrblStatus::State::door)
            model->log(leftoverDoorReset);
        else if (model)
            model->log(QStringLiteral("The laser was still running a job from before (it reported ") + state
                       + QStringLiteral("). Kestrelcut sent it a reset (Ctrl-X), so it doesn't burn with nobody "
                                        "watching."));
        connection->softReset();
        // A door still open stops the controller again as soon as it has restarted: it is then
        // held with nothing to do, and connected as a held laser is, without a second reset.
        co_return leftoverAfter(co_await awaitResult(connection->awaitNotWorking(silenceLimit, access.statusWait)));
    }
    // Over Wi-Fi the laser may be running a job from its SD card, which is meant to go on. A
    // held job (paused, or stopped by the door) waits for a person, so it is not waited for; a
    // running one gets a short while to end.
    if (GrblConnection::isHeld(report->state))
        co_return Leftover::stillWorking;
    const double runWait = access.leftoverRunWait;
    if (model)
        model->log(QStringLiteral("The laser is busy (it reported ") + state
                   + QStringLiteral("), perhaps running a job from its SD card. Waiting until it's idle before "
                                    "reading its settings…"));
    const Leftover left = leftoverAfter(co_await awaitResult(connection->awaitNotWorking(silenceLimit, runWait)));
    if (left == Leftover::none && model)
        model->log(QStringLiteral("The laser is idle now."));
    co_return left;
}

QCoro::Task<void> MachineControl::clearLeftoverOffsets(QPointer<AppModel> model,
                                                       std::shared_ptr<GrblConnection> connection)
{
    if (!connection)
        co_return;
    const std::optional<WorkOffsets> cleared = co_await awaitResult(connection->clearLeftoverWorkOffsets());
    if (!cleared || !model)
        co_return;
    model->log(QStringLiteral("Cleared a work offset (X ") + oneDecimal(cleared->g54X + cleared->g92X)
               + QStringLiteral(" mm, Y ") + oneDecimal(cleared->g54Y + cleared->g92Y)
               + QStringLiteral(" mm) left on the laser by another program. It shifted every burn by that much; "
                                "burns now land where you place them."));
}

} // namespace kc
