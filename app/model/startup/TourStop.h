#pragma once

#include <array>
#include <optional>

namespace kc {

// The guided tour's stops, in the order the tour walks them.
enum class TourStop {
    connect = 0,
    material = 1,
    layers = 2,
    add = 3,
    canvas = 4,
    fit = 5,
    inspector = 6,
    jog = 7,
    frame = 8,
    faintFrame = 9,
    burn = 10,
};

namespace TourStops {

inline constexpr std::array<TourStop, 11> allCases{
    TourStop::connect, TourStop::material, TourStop::layers,    TourStop::add,
    TourStop::canvas,  TourStop::fit,      TourStop::inspector, TourStop::jog,
    TourStop::frame,   TourStop::faintFrame, TourStop::burn,
};

constexpr int rawValue(TourStop stop) { return static_cast<int>(stop); }

// No stop for a number outside 0 … 10.
constexpr std::optional<TourStop> fromRawValue(int raw)
{
    if (raw < 0 || raw >= int(allCases.size()))
        return std::nullopt;
    return allCases[std::size_t(raw)];
}

} // namespace TourStops

} // namespace kc
