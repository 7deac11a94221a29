#include "LaserCore/designs/ArtLibrary.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kc::ArtLibrary {

namespace {

using Points = std::vector<Point2>;

constexpr double pi = std::numbers::pi;

double radians(double degrees) { return degrees * pi / 180; }

// Outlines are written in whatever direction is natural to build them, then turned to their
// role's direction by the sign of their area.
Polyline outer(Points points)
{
    Polyline outline{std::move(points), true};
    if (outline.signedArea() < 0)
        std::ranges::reverse(outline.points);
    return outline;
}

Polyline hole(Points points)
{
    Polyline outline{std::move(points), true};
    if (!(outline.signedArea() < 0))
        std::ranges::reverse(outline.points);
    return outline;
}

// 72 points from (r, 0) about the centre, anticlockwise.
Points circle(double radius, Point2 centre = {0, 0})
{
    Points points;
    for (int k = 0; k < 72; ++k) {
        const double angle = radians(360.0 * k / 72);
        points.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
    return points;
}

// 2n points from the top tip, alternating between radius 1 and the inner radius.
Points star(int tips, double innerRadius)
{
    Points points;
    for (int k = 0; k < 2 * tips; ++k) {
        const double angle = radians(90 + 180.0 * k / tips);
        const double radius = k % 2 == 0 ? 1 : innerRadius;
        points.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return points;
}

// The classic heart curve, scaled so its lowest point is at y = −1.
Design heart()
{
    Points points;
    for (int i = 0; i < 120; ++i) {
        const double t = 2 * pi * i / 120;
        const double x = 16 * std::pow(std::sin(t), 3);
        const double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        points.emplace_back(x / 17, y / 17);
    }
    return {QStringLiteral("Heart"), {outer(std::move(points))}};
}

Design paw()
{
    Points pad;
    for (int i = 0; i < 60; ++i) {
        const double theta = 2 * pi * i / 60;
        pad.emplace_back(0.42 * std::cos(theta), 0.34 * std::sin(theta) - 0.25);
    }
    return {QStringLiteral("Paw"),
            {outer(std::move(pad)), outer(circle(0.17, {-0.55, 0.25})), outer(circle(0.18, {-0.2, 0.52})),
             outer(circle(0.18, {0.2, 0.52})), outer(circle(0.17, {0.55, 0.25}))}};
}

Design pineTree()
{
    return {QStringLiteral("Pine tree"),
            {outer({{0, 1},
                    {0.35, 0.55},
                    {0.2, 0.55},
                    {0.5, 0.15},
                    {0.3, 0.15},
                    {0.62, -0.3},
                    {0.1, -0.3},
                    {0.1, -0.55},
                    {-0.1, -0.55},
                    {-0.1, -0.3},
                    {-0.62, -0.3},
                    {-0.3, 0.15},
                    {-0.5, 0.15},
                    {-0.2, 0.55},
                    {-0.35, 0.55}})}};
}

Design mountains()
{
    return {QStringLiteral("Mountains"),
            {outer({{-1, -0.4}, {-0.35, 0.55}, {-0.1, 0.2}, {0.25, 0.75}, {1, -0.4}}),
             hole({{0.25, 0.62}, {0.13, 0.47}, {0.2, 0.5}, {0.26, 0.42}, {0.33, 0.5}, {0.4, 0.45}})}};
}

// A crescent: the left half of the unit circle, back up along a narrower inner arc.
Design moon()
{
    Points points{{0, 1}};
    for (int k = 1; k <= 60; ++k) {
        const double angle = radians(90 + 180.0 * k / 60);
        points.emplace_back(std::cos(angle), std::sin(angle));
    }
    for (int k = 0; k <= 60; ++k) {
        const double angle = radians(270 - 180.0 * k / 60);
        points.emplace_back(0.25 + 0.75 * std::cos(angle), 0.92 * std::sin(angle));
    }
    return {QStringLiteral("Moon"), {outer(std::move(points))}};
}

Design lightning()
{
    return {QStringLiteral("Lightning"),
            {outer({{0.15, 1}, {-0.45, 0.05}, {-0.05, 0.05}, {-0.25, -1}, {0.5, 0.15}, {0.08, 0.15}, {0.4, 1}})}};
}

// Two circular arcs meeting at the tips (0, ±1 ÷ R), the left one the right one turned half round.
Design leaf()
{
    const double a = std::atan(1 / 0.6);
    const double r = std::sqrt(1.36);
    Points right;
    for (int k = 0; k <= 40; ++k) {
        const double angle = -a + 2 * a * k / 40;
        right.emplace_back(r * std::cos(angle) - 0.6, std::sin(angle));
    }
    Points blade = right;
    for (int k = 1; k <= 39; ++k)
        blade.push_back(right[std::size_t(k)] * -1);
    return {QStringLiteral("Leaf"),
            {outer(std::move(blade)), hole({{0.025, 0.8}, {0.025, -0.9}, {-0.025, -0.9}, {-0.025, 0.8}})}};
}

Design roundFrame() { return {QStringLiteral("Round frame"), {outer(circle(1)), hole(circle(0.9))}}; }

Design badge()
{
    return {QStringLiteral("Badge"), {outer(star(16, 0.88)), hole(circle(0.72)), outer(circle(0.64))}};
}

Design arrow()
{
    return {QStringLiteral("Arrow"),
            {outer({{-1, 0.12}, {0.45, 0.12}, {0.45, 0.4}, {1, 0}, {0.45, -0.4}, {0.45, -0.12}, {-1, -0.12}})}};
}

Design sun()
{
    Points rays;
    for (int j = 0; j < 24; ++j) {
        const double angle = radians(360.0 * j / 24);
        const double radius = j % 2 == 0 ? 1 : 0.62;
        rays.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return {QStringLiteral("Sun"), {outer(std::move(rays)), hole(circle(0.5)), outer(circle(0.42))}};
}

} // namespace

const std::vector<Design>& designs()
{
    static const std::vector<Design> list{
        heart(),
        {QStringLiteral("Star"), {outer(star(5, 0.42))}},
        paw(),
        pineTree(),
        mountains(),
        moon(),
        lightning(),
        leaf(),
        roundFrame(),
        badge(),
        arrow(),
        sun(),
    };
    return list;
}

} // namespace kc::ArtLibrary
