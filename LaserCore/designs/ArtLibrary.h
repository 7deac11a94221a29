#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <QString>

#include <vector>

// Ready-made clip-art outlines the user can drop onto the bed as shape items, whose frame gives
// them their size. Outer outlines (and islands inside holes) run anticlockwise, holes clockwise.
namespace kc::ArtLibrary {

struct Design {
    QString name;                // as listed in the add menus
    std::vector<Polyline> paths; // closed outlines around the origin, every point within −1 … 1

    bool operator==(const Design&) const = default;
};

// The twelve designs in menu order, from "Heart" to "Sun"; built once, on first use.
const std::vector<Design>& designs();

} // namespace kc::ArtLibrary
