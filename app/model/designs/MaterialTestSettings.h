#pragma once

#include "LaserCore/designs/MaterialTest.h"
#include "LaserCore/document/Layer.h"

#include <optional>
#include <vector>

namespace kc {

// What the material test sheet is set to, and the grid it makes of it.
struct MaterialTestSettings {
    LayerMode mode = LayerMode::fill;
    double powerLow = 20;
    double powerHigh = 100;
    int powerSteps = 5;
    double speedLow = 1000;
    double speedHigh = 3000;
    int speedSteps = 3;
    Layer::Detail detail = Layer::Detail::normal;
    std::optional<double> customLPI; // lines per inch

    bool operator==(const MaterialTestSettings&) const = default;

    // `count` whole numbers from `first` to `last`, evenly apart (one gives `first`, none gives
    // nothing); halves round away from zero.
    static std::vector<double> steps(int count, double first, double last);
    // Whether a typed number may stand in a field: finite and small enough for the grid to name
    // its layers and labels with whole numbers.
    static bool acceptable(double value);
    // The line spacing: the custom lines per inch when between 50 and 1000, else the Detail's.
    double lineInterval() const;
    // Powers rising from the first field, speeds falling from the second.
    MaterialTest test() const;
};

} // namespace kc
