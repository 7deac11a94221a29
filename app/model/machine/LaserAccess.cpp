#include "app/model/machine/LaserAccess.h"

#include "app/model/core/Defaults.h"

#include <QByteArray>
#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kc {

std::optional<DetectedMachine> LaserAccess::detectSerial(const QStringList& ports, double timeout,
                                                         std::stop_token stop, std::stop_token emergency) const
{
    if (detect)
        return detect(ports, timeout);
    return MachineDetector::detect(ports, timeout, detectorTiming, std::move(stop), std::move(emergency));
}

std::optional<DetectedMachine> LaserAccess::detectOnNetwork(const std::vector<MachineDetector::Endpoint>& endpoints,
                                                            std::stop_token stop,
                                                            std::stop_token emergency) const
{
    if (detectNetwork)
        return detectNetwork(endpoints);
    return MachineDetector::detectNetwork(endpoints, detectorTiming, std::move(stop), std::move(emergency));
}

LaserAccess::Candidates LaserAccess::systemCandidates()
{
    return withExtraPorts(SerialPort::candidates(), QString::fromLocal8Bit(qgetenv("KESTRELCUT_EXTRA_PORTS")));
}

LaserAccess::Candidates LaserAccess::withExtraPorts(Candidates candidates, const QString& extraPorts)
{
    for (const QString& path : extraPorts.split(u':', Qt::SkipEmptyParts)) {
        const bool listed = std::any_of(candidates.cbegin(), candidates.cend(),
                                        [&](const SerialPort::Candidate& candidate) { return candidate.path == path; });
        if (!listed)
            candidates.append({path, SerialPort::AdapterKind::usbSerial});
    }
    return candidates;
}

int LaserAccess::systemAccessError(const QString& path)
{
    // Asked without opening: opening a serial device can reset the board behind it.
    if (::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0)
        return 0;
    return errno;
}

QString LaserAccess::hotspotAddress(const Defaults& defaults)
{
    const std::optional<QString> stored = defaults.string(QStringLiteral("hotspotAddress"));
    if (stored && !stored->trimmed().isEmpty())
        return stored->trimmed();
    return MachineDetector::defaultHotspotAddress;
}

} // namespace kc
