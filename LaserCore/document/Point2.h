#pragma once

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

// Hash consistent with ==: negative zero hashes as zero.
struct Point2Hash {
    std::size_t operator()(const Point2& point) const noexcept;
};

} // namespace kc
