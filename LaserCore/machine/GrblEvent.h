#pragma once

#include "LaserCore/machine/GrblStatus.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <variant>

namespace kc {

// What the connection reports to its owner, on the connection's own thread.
namespace GrblEvents {

struct Status {
    GrblStatus report;
    // A report in Hold at a program pause ("M0") the controller reached: that "M0"'s place among
    // those written on this link, from 1. Nothing for any other hold (a pause button, a "!").
    std::optional<std::uint64_t> programPause = std::nullopt;
    bool operator==(const Status&) const = default;
};
// An "ALARM:" line; -1 when its code is not an integer.
struct Alarm {
    std::int64_t code = -1;
    bool operator==(const Alarm&) const = default;
};
// A "[MSG:" line, the controller's "Grbl " reset banner, or one of the connection's own notes
// (each beginning "Kestrelcut: ").
struct Message {
    QString text;
    bool operator==(const Message&) const = default;
};
// A command line written (sent) or any received line other than a status report.
struct Console {
    QString text;
    bool sent = false;
    bool operator==(const Console&) const = default;
};
struct Disconnected {
    bool operator==(const Disconnected&) const = default;
};

} // namespace GrblEvents

using GrblEvent = std::variant<GrblEvents::Status, GrblEvents::Alarm, GrblEvents::Message,
                               GrblEvents::Console, GrblEvents::Disconnected>;

} // namespace kc
