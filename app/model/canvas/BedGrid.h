#pragma once

#include <QString>

#include <vector>

// The bed's grid and its millimetre labels: which lines and numbers the canvas draws at a scale.
namespace kc::BedGrid {

// One number along an edge: its place on the bed (mm) and its text.
struct Label {
    double at = 0;
    QString text;
    bool operator==(const Label&) const = default;
};

// The spacing of the grid lines (mm): finer as the bed grows on screen.
double step(double scale);

// Where the grid lines stand along an edge `length` mm long: every step, the edges themselves
// left out.
std::vector<double> lines(double length, double step);

// The numbers along the front edge: 0, 50, 100, … up to the width, inclusive.
std::vector<Label> frontLabels(double workWidth);
// The numbers along the left edge: 50, 100, … up to the depth, inclusive; the corner's 0 stands
// only once, under the front edge.
std::vector<Label> leftLabels(double workHeight);

} // namespace kc::BedGrid
