#pragma once

#include "LaserCore/machine/DetectedMachine.h"
#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/GrblStreamer.h"
#include "LaserCore/machine/MachineDetector.h"
#include "LaserCore/machine/OnboardJob.h"
#include "LaserCore/machine/SerialPort.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace kc {

class Defaults;

// How the machine control reaches lasers: the ports it tries, the probes it runs, how long each
// step of the handshake waits, and where a laser's web server listens. The application runs the
// defaults; tests put fakes and short waits in their place.
//
// The search's functions block and run on the thread pool: they get copies and never touch the
// model.
struct LaserAccess {
    using Candidates = QList<SerialPort::Candidate>;

    // The serial ports worth trying, most likely first.
    std::function<Candidates()> candidates = systemCandidates;
    // One serial probe over the ports (every port at 115200, then at 460800); `timeout` is the
    // attempt's answer time-out.
    std::function<std::optional<DetectedMachine>(const QStringList& ports, double timeout)> detect;
    // One network probe over the endpoints, in order.
    std::function<std::optional<DetectedMachine>(const std::vector<MachineDetector::Endpoint>&)> detectNetwork;
    // The laser's own access point at `address`: port 8080, then 23.
    std::function<std::vector<MachineDetector::Endpoint>(const QString& address)> hotspotEndpoints =
        [](const QString& address) { return MachineDetector::hotspotEndpoints(address); };
    // The error number with which the system would refuse this program a serial device (EACCES
    // for a user outside the "dialout" group), 0 when it would not.
    std::function<int(const QString& path)> accessError = systemAccessError;

    // The waits of the probes (the defaults' own when `detect` and `detectNetwork` are unset).
    MachineDetector::Timing detectorTiming;
    // The timing of the model's own connections.
    GrblConnection::Timing connectionTiming;
    // The timing of the model's streams.
    GrblStreamer::Timing streamerTiming;

    // The handshake on the model's own connection, in seconds.
    double statusWait = 4;
    double pingTimeout = 1;
    double buildInfoTimeout = 4;
    double settingsTimeout = 6;
    // How long a laser found running a job over Wi-Fi is given to finish before it is connected
    // with the job still running.
    double leftoverRunWait = 5;

    // The port of the laser's web server for card jobs; none: HTTP's own.
    std::optional<quint16> fileServerPort;
    // How much that server may send and how long a card upload may take.
    OnboardJob::Limits cardUploadLimits;

    // The serial probe, with `detect` when set, else the detector with `detectorTiming`; a stop
    // request ends the detector's probe under way, after a soft reset on its open link when
    // `emergency` is requested too.
    std::optional<DetectedMachine> detectSerial(const QStringList& ports, double timeout, std::stop_token stop = {},
                                                std::stop_token emergency = {}) const;
    std::optional<DetectedMachine> detectOnNetwork(const std::vector<MachineDetector::Endpoint>& endpoints,
                                                   std::stop_token stop = {}, std::stop_token emergency = {}) const;

    // The USB serial adapters the system lists, then the paths named in KESTRELCUT_EXTRA_PORTS
    // (separated by ":"), each once. A named port counts as a USB serial adapter.
    static Candidates systemCandidates();
    static Candidates withExtraPorts(Candidates candidates, const QString& extraPorts);
    static int systemAccessError(const QString& path);

    // The address at which the laser serves its own Wi-Fi network: the "hotspotAddress"
    // preference, else the detector's default.
    static QString hotspotAddress(const Defaults& defaults);
};

} // namespace kc
