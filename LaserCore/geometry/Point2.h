#pragma once

#include "LaserCore/base/StdHash.h"

#include <cstddef>
#include <functional>

namespace kc {

// A point in bed millimetres (Y up, origin at the bed's front-left corner).
struct Point2 {
    double x = 0;
    double y = 0;

    Point2() = default;
    constexpr Point2(double x_, double y_) : x(x_), y(y_) {}

    bool operator==(const Point2&) const = default;

    Point2 operator+(Point2 other) const { return {x + other.x, y + other.y}; }
    Point2 operator-(Point2 other) const { return {x - other.x, y - other.y}; }
    Point2 operator*(double factor) const { return {x * factor, y * factor}; }
};

double distance(Point2 a, Point2 b);

// Consistent with ==, as are the qHash overloads of every record of a design: all fields in
// order, −0 hashed as 0, an absent optional apart from any present value.
std::size_t qHash(Point2 point, std::size_t seed = 0) noexcept;

} // namespace kc

template <>
struct std::hash<kc::Point2> : kc::HashByQHash<kc::Point2> {};

namespace kc {

// The hasher of unordered containers of points, spelled out where a container names it.
using Point2Hash = std::hash<Point2>;

} // namespace kc
