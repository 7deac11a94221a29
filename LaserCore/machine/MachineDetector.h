#pragma once

#include "LaserCore/machine/DetectedMachine.h"
#include "LaserCore/machine/GrblConnection.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <stop_token>
#include <vector>

namespace kc {

// Finds where a GRBL laser answers, and which laser it is, by probing candidate endpoints one
// after another with a throw-away connection: listen for a status report, ping, ask "$I", close.
// Probes never overlap, so a device is never open twice; every probe closes its connection
// before it returns, so the endpoint found can be opened again at once.
//
// Every operation blocks its caller for the probes (seconds per silent candidate): call it off
// the UI thread. None throws; no result means no candidate answered. Every wait of a probe has its
// own time limit, which no state of the controller stops; a controller that reports it is working
// or held (a job, a pause, an open safety door) is found by its report alone and asked nothing,
// as it would answer no question before its job goes on. A stop request ends the probe under way
// within moments (its link closed) and finds nothing; when `emergency` is requested too (the user's
// Emergency Stop, not a search merely let go), a link the probe holds open gets a soft reset as its
// last word, so a laser found working through a job stops as well.
namespace MachineDetector {

struct Endpoint {
    QString host;
    quint16 port = 0;

    bool operator==(const Endpoint&) const = default;
};

// The waits of one probe; tests shorten them.
struct Timing {
    double statusWait = 4.0;             // s for a first status report
    double pingTimeout = 1.0;            // s for the answer to an empty line
    double buildInfoTimeout = 4.0;       // s for "$I" after a status report was heard
    double buildInfoSilentTimeout = 3.0; // s for "$I" when none was
    GrblConnection::Timing connection;
};

// The serial speeds tried, in order.
inline constexpr std::array<int, 2> bauds{115200, 460800};

// The address at which a laser serves its own Wi-Fi network.
inline const QString defaultHotspotAddress = QStringLiteral("192.168.4.1");

// The laser's own access point on port 8080, then on port 23.
std::vector<Endpoint> hotspotEndpoints(const QString& address = defaultHotspotAddress);

// Every port at 115200, then every port at 460800; the first answer wins. `timeout` bounds no
// step: the waits are those of `timing`.
std::optional<DetectedMachine> detect(const QStringList& ports, double timeout, const Timing& timing = {},
                                      std::stop_token stop = {}, std::stop_token emergency = {});
// One serial port at one speed.
std::optional<DetectedMachine> probe(const QString& port, int baud, double timeout, const Timing& timing = {},
                                     std::stop_token stop = {}, std::stop_token emergency = {});
// Each endpoint over TCP, in order; the first answer wins.
std::optional<DetectedMachine> detectNetwork(const std::vector<Endpoint>& endpoints, const Timing& timing = {},
                                             std::stop_token stop = {}, std::stop_token emergency = {});
// How long a probe's last soft reset may wait for its link to take the byte.
inline constexpr int lastResetMilliseconds = 250;

} // namespace MachineDetector

} // namespace kc
