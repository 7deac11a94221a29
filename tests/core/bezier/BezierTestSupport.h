#pragma once

#include "LaserCore/geometry/Point2.h"
#include "LaserCore/document/VectorPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

namespace kc::testing {

inline std::string text(Point2 p)
{
    std::ostringstream out;
    out << "(" << p.x << ", " << p.y << ")";
    return out.str();
}

inline std::string text(const std::optional<Point2>& p)
{
    return p ? text(*p) : std::string("absent");
}

inline ::testing::AssertionResult near(Point2 actual, Point2 expected, double tolerance = 1e-9)
{
    if (std::abs(actual.x - expected.x) <= tolerance && std::abs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << text(actual) << ", expected " << text(expected)
                                         << " within " << tolerance;
}

inline ::testing::AssertionResult near(const std::optional<Point2>& actual, Point2 expected, double tolerance = 1e-9)
{
    if (!actual)
        return ::testing::AssertionFailure() << "handle absent, expected " << text(expected);
    return near(*actual, expected, tolerance);
}

// A node with optional handles, written compactly in the tables.
inline VectorNode node(Point2 p, std::optional<Point2> in = std::nullopt, std::optional<Point2> out = std::nullopt,
                       bool smooth = false)
{
    return VectorNode(p, in, out, smooth);
}

inline VectorPath straightPath(std::initializer_list<Point2> points, bool closed)
{
    VectorPath path;
    path.closed = closed;
    for (Point2 p : points)
        path.nodes.emplace_back(p);
    return path;
}

} // namespace kc::testing
