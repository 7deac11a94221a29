#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace kc {

// How an item burns, as the inspector offers it, in the inspector's order.
enum class BurnAs {
    fill,    // on a fill layer
    outline, // on a line layer named "Outline"
    cut,     // on any other line layer
    guide,   // on a line layer named "Guide"
};

namespace BurnAsValues {
inline constexpr std::array<BurnAs, 4> allCases{BurnAs::fill, BurnAs::outline, BurnAs::cut, BurnAs::guide};
// "Fill", "Outline", "Cut", "Guide": also the identifier and the inspector's label.
QString rawValue(BurnAs burnAs);
// Exact, case-sensitive match of a raw value.
std::optional<BurnAs> fromRawValue(const QString& raw);
} // namespace BurnAsValues

inline size_t qHash(BurnAs burnAs, size_t seed = 0) noexcept { return qHash(BurnAsValues::rawValue(burnAs), seed); }

} // namespace kc
