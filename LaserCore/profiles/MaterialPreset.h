#pragma once

#include "LaserCore/document/LayerMode.h"

#include <QSet>
#include <QString>

#include <optional>

namespace kc {

// The burn settings of one material for one kind of layer on one machine.
struct MaterialPreset {
    QString material;
    LayerMode mode = LayerMode::line;
    double powerPercent = 0; // percent of maxSpindle
    double speed = 0;        // mm/min
    int passes = 1;
    bool verified = false;   // tried on the machine at its own module power
    std::optional<double> lineInterval; // mm; none keeps the layer's own spacing

    bool operator==(const MaterialPreset&) const = default;

    // material + "-" + the mode's raw value ("Basswood-line").
    QString id() const;

    // Materials that turn lighter, not darker, where the laser hits them.
    static const QSet<QString>& lightMarking();
    bool marksLight() const;

    // Limited to a machine's fastest feed, with the power lowered in proportion (never below 1 %).
    MaterialPreset capped(double maxSpeed) const;

    // Converted from a module of `fromWatts` to one of `toWatts`, keeping the energy per
    // millimetre and preferring more speed to less power.
    MaterialPreset scaled(double fromWatts, double toWatts, double maxSpeed) const;
};

// Consistent with ==: every field, the mode as its raw value.
size_t qHash(const MaterialPreset& preset, size_t seed = 0) noexcept;

} // namespace kc
