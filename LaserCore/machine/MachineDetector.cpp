#include "LaserCore/machine/MachineDetector.h"

#include "LaserCore/machine/ProfileFitting.h"

#include <chrono>
#include <exception>
#include <memory>
#include <thread>

namespace kc::MachineDetector {

namespace {

// How often a probe waiting for its link looks whether it was asked to stop.
constexpr std::chrono::milliseconds stopLook{10};

// The future's value, or nothing when it failed or a stop was requested before it came.
template <typename T>
std::optional<T> resultOf(QFuture<T> future, const std::stop_token& stop)
{
    while (!future.isFinished()) {
        if (stop.stop_requested())
            return std::nullopt;
        std::this_thread::sleep_for(stopLook);
    }
    try {
        return future.result();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Probes the candidate behind `connection`; `baud` is the speed recorded in the result.
std::optional<DetectedMachine> probeWith(GrblConnection& connection, int baud, const Timing& timing,
                                         const std::stop_token& stop, const std::stop_token& emergency)
{
    if (stop.stop_requested())
        return std::nullopt;
    try {
        connection.open();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const bool heardStatus = resultOf(connection.awaitStatus(timing.statusWait), stop).value_or(false);
    const std::optional<GrblStatus> report = heardStatus ? connection.lastStatus() : std::nullopt;
    std::optional<QString> reply;
    // A controller still working through lines from an earlier link answers them first, and those
    // answers would be taken for the ping's and "$I"'s; a held one (paused, or stopped by its open
    // door) answers nothing until it goes on. Either is found by its report alone, and the connect
    // that follows deals with the job.
    if (!stop.stop_requested() && (!report || !GrblConnection::isWorking(report->state))) {
        using WhileHeld = GrblConnection::WhileHeld;
        resultOf(connection.send(QString(), timing.pingTimeout, WhileHeld::keepsTime), stop);
        connection.forgetUnanswered();
        if (!stop.stop_requested())
            reply = resultOf(
                connection.buildInfo(heardStatus ? timing.buildInfoTimeout : timing.buildInfoSilentTimeout), stop);
    }
    if (stop.stop_requested() && emergency.stop_requested())
        connection.resetAndClose(lastResetMilliseconds);
    else
        connection.close();
    if (stop.stop_requested())
        return std::nullopt;

    const QString text = reply.value_or(QString());
    const bool speaksGrbl = text.contains(QStringLiteral("VER:")) || text.contains(QStringLiteral("Grbl"));
    if (!speaksGrbl && !heardStatus)
        return std::nullopt;
    DetectedMachine found;
    found.port = connection.path();
    found.buildInfo = text;
    found.baud = baud;
    found.profile = MachineProfile::genericGRBL();
    if (speaksGrbl) {
        if (auto matched = ProfileFitting::match(text)) {
            found.profile = std::move(*matched);
            found.recognised = true;
        }
    }
    return found;
}

} // namespace

std::vector<Endpoint> hotspotEndpoints(const QString& address)
{
    return {{address, 8080}, {address, 23}};
}

std::optional<DetectedMachine> probe(const QString& port, int baud, double /*timeout*/, const Timing& timing,
                                     std::stop_token stop, std::stop_token emergency)
{
    if (stop.stop_requested())
        return std::nullopt;
    GrblConnection connection(GrblConnection::Serial{port, baud}, timing.connection);
    return probeWith(connection, baud, timing, stop, emergency);
}

std::optional<DetectedMachine> detect(const QStringList& ports, double timeout, const Timing& timing,
                                      std::stop_token stop, std::stop_token emergency)
{
    for (const int baud : bauds) {
        for (const QString& port : ports) {
            if (auto found = probe(port, baud, timeout, timing, stop, emergency))
                return found;
        }
    }
    return std::nullopt;
}

std::optional<DetectedMachine> detectNetwork(const std::vector<Endpoint>& endpoints, const Timing& timing,
                                             std::stop_token stop, std::stop_token emergency)
{
    for (const Endpoint& endpoint : endpoints) {
        if (stop.stop_requested())
            return std::nullopt;
        GrblConnection connection(GrblConnection::Network{endpoint.host, endpoint.port}, timing.connection);
        if (auto found = probeWith(connection, 115200, timing, stop, emergency))
            return found;
    }
    return std::nullopt;
}

} // namespace kc::MachineDetector
