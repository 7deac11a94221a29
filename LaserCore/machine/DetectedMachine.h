#pragma once

#include "LaserCore/profiles/MachineProfile.h"

#include <QString>

namespace kc {

// Where a GRBL laser answered and which laser it is.
struct DetectedMachine {
    // The serial device path as tried, or "host:port" for a network endpoint: what
    // GrblConnection::forEndpoint takes.
    QString port;
    // The reply to "$I"; empty when it gave none.
    QString buildInfo;
    // The matched built-in profile, else the generic GRBL profile.
    MachineProfile profile;
    bool recognised = false;
    int baud = 115200; // 115200 for a network endpoint

    bool operator==(const DetectedMachine&) const = default;
};

} // namespace kc
