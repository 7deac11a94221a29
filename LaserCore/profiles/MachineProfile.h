#pragma once

#include "LaserCore/profiles/MaterialPreset.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kc {

// One laser machine as the rest of the system needs it.
struct MachineProfile {
    // One row of the catalogue of other makers' machines (MakerModel.h).
    struct MakerModel;

    QString id;           // lower-case words joined by "-"; per-laser settings append "." + id
    QString displayName;  // maker first
    double workWidth = 0; // mm of X travel
    double workHeight = 0;
    double maxSpindle = 1000; // the S value of 100 % power ($30)
    bool supportsHoming = false;
    double focusGapMM = 0;
    double maxFeed = 6000; // mm/min
    QStringList identifiers; // texts the "$I" reply contains for this machine
    std::vector<MaterialPreset> materials;
    std::optional<double> laserWatts;   // 1064 stands for the infrared module
    std::optional<double> acceleration; // mm/s²

    bool operator==(const MachineProfile&) const = default;

    static constexpr double infraredModule = 1064;

    // A GRBL controller the system did not recognise, with no laser chosen.
    static const MachineProfile& genericGRBL();

    // The first word of the display name.
    QString brand() const;
    bool detectsItself() const;

    // "1W IR" for the infrared module, otherwise "%gW" ("7W", "5.5W").
    static QString moduleLabel(double watts);
    static bool isInfrared(std::optional<double> watts);
};

// Consistent with ==: every field, the presets in their order.
size_t qHash(const MachineProfile& profile, size_t seed = 0) noexcept;

} // namespace kc
