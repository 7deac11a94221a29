#include "app/model/machine/MachineControl.h"

#include "LaserCore/base/NumberText.h"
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
    // on it is stopped rather than left burning with nobody following it.
    if (model.connection()) {
        if (isSomethingRunning() || !model.status())
            stop();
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

    std::optional<DetectedMachine> found;
    for (int attempt = 0; attempt < attempts && !found; ++attempt) {
        if (attempt > 0)
            co_await sleeper->sleep(searchPause, nullptr);
        // Named, not a temporary of the await: this compiler destroys such a temporary twice.
        auto probe = [access, address, attempt]() -> std::optional<DetectedMachine> {
            const QStringList ports = pathsOf(access.candidates());
            if (auto serial = access.detectSerial(ports, attemptTimeout(attempt)))
                return serial;
            return access.detectOnNetwork(access.hotspotEndpoints(address));
        };
        found = co_await runWorker(std::move(probe));
        if (!model)
            co_return;
    }
    if (!found) {
        auto listPorts = [access] { return access.candidates(); };
        const LaserAccess::Candidates candidates = co_await runWorker(std::move(listPorts));
        if (model)
            giveUpSearch(candidates);
        co_return;
    }
    if (!co_await openAndAdopt(model, *found) || !model)
        co_return;
    co_await clearLeftoverOffsets(model, model->connection());
}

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

QCoro::Task<bool> MachineControl::openAndAdopt(QPointer<AppModel> model, DetectedMachine found)
{
    const LaserAccess access = access_;
    std::shared_ptr<GrblConnection> connection =
        uiThreadShared(GrblConnection::forEndpoint(found.port, found.baud, access.connectionTiming));
    connection->setEventHandler(model_.tasks().forwardConnectionEvent(connection));

    std::exception_ptr failure;
    try {
        auto open = [connection] { connection->open(); };
        co_await runWorker(std::move(open));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        closeQuietly(connection);
        if (model)
            model->setConnectionState(ConnectionState::failed(errorSentence(failure)));
        co_return false;
    }

    // The handshake; every wait is the connection's own.
    const bool namedItself = !found.buildInfo.isEmpty();
    co_await awaitResult(connection->awaitStatus(access.statusWait));
    const Leftover leftover = co_await settleLeftoverWork(model, connection, access.leftoverRunWait);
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
        co_await awaitResult(connection->send(QString(), access.pingTimeout));
    } catch (...) {
    }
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
    QString listing;
    try {
        const QStringList lines = co_await awaitResult(connection->send(QStringLiteral("$$"), access.settingsTimeout));
        listing = lines.join(u'\n');
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        connection->forgetUnanswered();
        // A controller that named itself should have answered; one that did not may still burn.
        // A laser already connected while it worked stays connected.
        if (namedItself && leftover == Leftover::none) {
            closeQuietly(connection);
            if (model)
                model->setConnectionState(ConnectionState::failed(errorSentence(failure)));
            co_return false;
        }
    }
    if (!model) {
        if (leftover == Leftover::none)
            closeQuietly(connection);
        co_return false;
    }
    if (leftover != Leftover::none && model->connection() != connection)
        co_return false;
    model->machine().adopt(connection, found, GrblSettings::parse(listing), leftover == Leftover::none);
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
                                                                        double runWait)
{
    // A controller that is still running, holding or jogging is working through lines an earlier
    // link sent (a program that was closed or lost the link mid-job): it answers those lines
    // first, so nothing may be asked of it until it is done.
    const std::optional<GrblStatus> report = connection->lastStatus();
    if (!report || !GrblConnection::isWorking(report->state))
        co_return Leftover::none;
    const QString state = report->stateText.section(u':', 0, 0);
    if (!connection->isNetwork()) {
        // Over USB nothing runs from the laser's card: this job's sender is gone, and nobody
        // would watch the rest of it burn.
        if (model)
            model->log(QStringLiteral("The laser was still running a job from before (it reported ") + state
                       + QStringLiteral("). Stopped it with a reset, so it doesn't burn with nobody watching."));
        connection->softReset();
        co_return Leftover::none;
    }
    // Over Wi-Fi the laser may be running a job from its SD card, which is meant to go on. A
    // held job waits for a person, so it is not waited for; a running one gets a short while to end.
    if (report->state == GrblStatus::State::hold)
        co_return Leftover::stillWorking;
    if (model)
        model->log(QStringLiteral("The laser is busy (it reported ") + state
                   + QStringLiteral("), perhaps running a job from its SD card. Waiting until it's idle before "
                                    "reading its settings…"));
    switch (co_await awaitResult(connection->awaitNotWorking(silenceLimit, runWait))) {
    case GrblConnection::WorkWait::notWorking:
        if (model)
            model->log(QStringLiteral("The laser is idle now."));
        co_return Leftover::none;
    case GrblConnection::WorkWait::stillWorking:
        co_return Leftover::stillWorking;
    case GrblConnection::WorkWait::linkLost:
        break;
    }
    co_return Leftover::lost;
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
