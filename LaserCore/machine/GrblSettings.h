#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringView>

#include <optional>

namespace kc {

// The controller's "$" settings as read with "$$": setting number as text ("30", "130") →
// value text as the controller printed it. Accessors read the values on every call.
struct GrblSettings {
    // A setting that makes the laser misbehave, with the command line that fixes it.
    struct SetupProblem {
        QString message;
        std::optional<QString> fix;

        const QString& id() const { return message; }
        bool operator==(const SetupProblem&) const = default;
    };

    QMap<QString, QString> raw;

    GrblSettings() = default;
    explicit GrblSettings(QMap<QString, QString> values) : raw(std::move(values)) {}

    bool operator==(const GrblSettings&) const = default;

    // The whole "$$" reply; lines that are not settings are skipped. Never fails.
    static GrblSettings parse(QStringView reply);

    std::optional<double> maxSpindle() const;   // $30, the S value of full power
    std::optional<bool> laserMode() const;      // $32
    std::optional<bool> homingEnabled() const;  // $22
    std::optional<double> maxTravelX() const;   // $130, mm
    std::optional<double> maxTravelY() const;   // $131, mm
    std::optional<double> maxRate() const;      // smaller positive of $110/$111, mm/min
    std::optional<double> acceleration() const; // smaller positive of $120/$121, mm/s²
    std::optional<double> zStepsPerMm() const;  // $102
    std::optional<double> zMaxRate() const;     // $112, mm/min

    // Warnings for settings that spoil burns, in a fixed order: laser mode, then max power.
    QList<SetupProblem> setupProblems() const;

    std::optional<double> number(const QString& key) const;
    // Exactly 1 is true, any other whole integer false; nothing for "1.0", empty or missing.
    std::optional<bool> flag(const QString& key) const;
};

} // namespace kc
