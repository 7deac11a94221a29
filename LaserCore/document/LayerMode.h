#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kc {

// What a burn layer does with its items.
enum class LayerMode {
    line,  // outlines traced (cutting, scoring)
    fill,  // closed outlines filled with hatch lines (engraving)
    image, // pictures engraved row by row as dots
};

namespace LayerModes {
inline constexpr std::array<LayerMode, 3> allCases{LayerMode::line, LayerMode::fill, LayerMode::image};
QString rawValue(LayerMode mode);
QString label(LayerMode mode);
// Exact, case-sensitive match of a raw value.
std::optional<LayerMode> fromRawValue(const QString& raw);
} // namespace LayerModes

} // namespace kc
