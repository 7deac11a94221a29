#pragma once

#include "LaserCore/geometry/Point2.h"

#include <vector>

namespace kc {

// A freehand pen stroke as drawn.
struct PenPath {
    std::vector<Point2> points;
    bool closed = false;
    bool smooth = false;

    bool operator==(const PenPath&) const = default;
};

std::size_t qHash(const PenPath& pen, std::size_t seed = 0) noexcept;

} // namespace kc

template <>
struct std::hash<kc::PenPath> : kc::HashByQHash<kc::PenPath> {};
