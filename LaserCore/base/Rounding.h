#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace kc {

// The nearest whole number with halves away from zero (2.5 → 3, −2.5 → −3).
inline double roundHalfAwayFromZero(double value) { return std::round(value); }

// `value` as an integer of type Int when it is finite and its whole part fits; nothing otherwise.
// The fraction is dropped (towards zero), as a cast would, but never with undefined behaviour.
template <typename Int>
std::optional<Int> checkedTruncate(double value)
{
    static_assert(std::numeric_limits<Int>::is_integer);
    if (!std::isfinite(value))
        return std::nullopt;
    const double whole = std::trunc(value);
    // The bounds are powers of two (or one less), so comparing against them is exact.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::lowest());
    constexpr double limit = static_cast<double>(std::numeric_limits<Int>::max()) + 1.0;
    if (whole < lowest || whole >= limit)
        return std::nullopt;
    return static_cast<Int>(whole);
}

// `value` rounded half away from zero, as an integer of type Int when it fits.
template <typename Int>
std::optional<Int> checkedRound(double value)
{
    return checkedTruncate<Int>(roundHalfAwayFromZero(value));
}

// `value` rounded half away from zero and clamped into Int's range; not-a-number gives 0.
template <typename Int>
Int saturatingRound(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = roundHalfAwayFromZero(value);
    if (rounded <= static_cast<double>(std::numeric_limits<Int>::lowest()))
        return std::numeric_limits<Int>::lowest();
    if (rounded >= static_cast<double>(std::numeric_limits<Int>::max()))
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(rounded);
}

} // namespace kc
