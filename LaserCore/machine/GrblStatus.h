#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kc {

// One status report, the controller's answer to the real-time "?" byte, e.g.
// <Idle|MPos:12.500,40.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>.
struct GrblStatus {
    enum class State { idle, run, hold, jog, alarm, door, check, home, sleep, unknown };

    State state = State::unknown;
    // The whole first field as sent, sub-state included ("Hold:0", "Door:1", "Idle").
    QString stateText;
    // From the last "MPos" or "WPos" field, whichever came last, never converted (mm).
    double machineX = 0;
    double machineY = 0;
    double feed = 0;    // mm/min
    double spindle = 0; // laser power in S units
    QString pins;       // the letters of "Pn" as sent
    std::optional<double> sdProgress; // 0…1, from the "SD" percentage
    std::optional<double> offsetX;    // "WCO", mm
    std::optional<double> offsetY;

    bool operator==(const GrblStatus&) const = default;

    // The report in one line (surrounding white space allowed); nothing when it is not a report.
    static std::optional<GrblStatus> parse(QStringView line);

    // Exactly the ten raw texts, case-sensitive ("Idle", …, "unknown").
    static std::optional<State> stateFromRawValue(QStringView text);
    static QString rawValue(State state);
};

} // namespace kc
