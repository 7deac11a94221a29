#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <functional>
#include <vector>

// Flat panels drawn as grids of cells: finger joints, tabs, notches and crenels are cells a rule
// switches on or off, so a panel is two lists of boundaries and a rule.
namespace kc::CellGrid {

// Whether cell (column, row) is material; asked only for cells inside the grid.
using Rule = std::function<bool(int column, int row)>;

// The closed outline of the material cells, anticlockwise, grown outward by `kerfX` on vertical
// edges and `kerfY` on horizontal ones (mm), so the piece keeps its size once the beam's kerf is
// burnt away. `xs` and `ys` are the ascending column and row boundaries (mm, y up). Only the loop
// through the lowest, then leftmost, material corner is traced: enclosed empty cells make no
// hole, and cells joined to it by no edge are left out.
//
// Degenerate grids give an empty open polyline: no filled cell, or fewer than two boundaries on
// an axis. So does a loop that never comes back to its start (cells meeting only at a corner can
// make one): the walk is bounded by the number of edges.
Polyline traceCells(const std::vector<double>& xs, const std::vector<double>& ys, double kerfX, double kerfY,
                    const Rule& filled);

} // namespace kc::CellGrid
