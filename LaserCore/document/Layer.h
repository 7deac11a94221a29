#pragma once

#include "LaserCore/base/StdHash.h"
#include "LaserCore/document/DitherMethod.h"
#include "LaserCore/document/LayerMode.h"

#include <QString>
#include <QUuid>

#include <cstddef>
#include <functional>
#include <optional>

namespace kc {

struct MaterialPreset;

// A burn layer: how its items are burned.
struct Layer {
    // The three named line intervals.
    enum class Detail { fast, normal, fine };

    QUuid id;
    QString name;
    LayerMode mode = LayerMode::fill;
    double powerPercent = 0;   // percent of the machine's maximum spindle value
    double speed = 0;          // mm/min
    int passes = 1;            // the generator burns at least one
    bool enabled = true;
    double lineInterval = 0.1; // mm between hatch lines or raster rows
    DitherMethod dither = DitherMethod::stucki;
    double minPowerPercent = 0;
    int threshold = 128;       // gray level handed to the dithering (0 … 255 after clamping)
    double scanAngle = 0;      // degrees
    bool crossHatch = false;
    bool bidirectional = true;
    bool airAssist = false;
    bool pauseAfter = false;
    bool constantPower = false;

    bool operator==(const Layer&) const = default;

    // The detail level nearest to lineInterval (ties go to the coarser level).
    Detail detail() const;
    // Stores the level's line interval.
    void setDetail(Detail level);

    // Takes a material preset's power, speed and passes, and its line interval when it has one.
    void apply(const MaterialPreset& preset);
};

std::size_t qHash(const Layer& layer, std::size_t seed = 0) noexcept;

namespace LayerDetail {
double rawValue(Layer::Detail level);
QString label(Layer::Detail level);
// Only exactly 0.15, 0.1 or 0.07 name a level.
std::optional<Layer::Detail> fromRawValue(double raw);
// "Fast", "Normal", "Fine", or the number of lines per inch ("200 lines/inch").
QString label(double lineInterval);
} // namespace LayerDetail

} // namespace kc

template <>
struct std::hash<kc::Layer> : kc::HashByQHash<kc::Layer> {};
