#include "LaserCore/machine/MachineDetector.h"

#include "LaserCore/machine/ProfileFitting.h"

#include <exception>
#include <memory>

namespace kc::MachineDetector {

namespace {

template <typename T>
std::optional<T> resultOf(QFuture<T> future)
{
    try {
        return future.result();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Probes the candidate behind `connection`; `baud` is the speed recorded in the result.
std::optional<DetectedMachine> probeWith(GrblConnection& connection, int baud, const Timing& timing)
{
    try {
        connection.open();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const bool heardStatus = resultOf(connection.awaitStatus(timing.statusWait)).value_or(false);
    const std::optional<GrblStatus> report = heardStatus ? connection.lastStatus() : std::nullopt;
    std::optional<QString> reply;
    // A controller still working through lines from an earlier link answers them first, and those
    // answers would be taken for the ping's and "$I"'s: it is found by its report alone, and the
    // connect that follows deals with the job.
    if (!report || !GrblConnection::isWorking(report->state)) {
        resultOf(connection.send(QString(), timing.pingTimeout));
        connection.forgetUnanswered();
        reply = resultOf(connection.buildInfo(heardStatus ? timing.buildInfoTimeout : timing.buildInfoSilentTimeout));
    }
    connection.close();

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

std::optional<DetectedMachine> probe(const QString& port, int baud, double /*timeout*/, const Timing& timing)
{
    GrblConnection connection(GrblConnection::Serial{port, baud}, timing.connection);
    return probeWith(connection, baud, timing);
}

std::optional<DetectedMachine> detect(const QStringList& ports, double timeout, const Timing& timing)
{
    for (const int baud : bauds) {
        for (const QString& port : ports) {
            if (auto found = probe(port, baud, timeout, timing))
                return found;
        }
    }
    return std::nullopt;
}

std::optional<DetectedMachine> detectNetwork(const std::vector<Endpoint>& endpoints, const Timing& timing)
{
    for (const Endpoint& endpoint : endpoints) {
        GrblConnection connection(GrblConnection::Network{endpoint.host, endpoint.port}, timing.connection);
        if (auto found = probeWith(connection, 115200, timing))
            return found;
    }
    return std::nullopt;
}

} // namespace kc::MachineDetector
