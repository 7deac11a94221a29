#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/document/LayerMode.h"
#include "LaserCore/imaging/GrayBitmap.h"

#include <QByteArray>
#include <QSizeF>

#include <optional>
#include <vector>

namespace kc {

// The power-by-speed grid burned on a scrap of a new material: one cell per pair, each on a
// layer of its own carrying exactly that pair, powers written above the columns and speeds to
// the left of the rows. The layer of the cell the user likes holds the settings that made it.
struct MaterialTest {
    // The "Labels" layer's own power (percent) and speed (mm/min).
    struct LabelSettings {
        double power = 0;
        double speed = 0;
        bool operator==(const LabelSettings&) const = default;
    };

    // Fixed layout, mm.
    static constexpr double labelColumnWidth = 14;  // speed labels, left of the cells
    static constexpr double labelRowHeight = 6;     // power labels, above the cells
    static constexpr double imageCellWidth = 25;    // photo cells ignore `cell`
    static constexpr double imageCellHeight = 8;
    static constexpr double speedLabelWidth = 11;
    static constexpr double powerLabelWidth = 9;    // at most; never wider than a cell
    static constexpr double powerLabelHeight = 3.5;

    LayerMode mode = LayerMode::fill;
    std::vector<double> powers{20, 40, 60, 80, 100}; // percent, one column each, left to right
    std::vector<double> speeds{3000, 2000, 1000};    // mm/min, one row each, top to bottom
    double cell = 8;                                  // side of a square cell (line and fill)
    double gap = 3;                                   // between neighbouring cells
    double lineInterval = 0.1;                        // of every layer the grid makes
    std::optional<LabelSettings> labelSettings;       // absent: taken from the grid

    bool operator==(const MaterialTest&) const = default;

    // Width and height in mm, labels included.
    QSizeF size() const;

    // The grid with its front-left corner at (x, y) in bed mm: the cell layers row by row, then
    // "Labels"; each row's cells followed by its speed label, then the power labels. Powers and
    // speeds must be finite and within the range of a 64-bit integer. Fresh identifiers on
    // every call.
    Document document(double x, double y) const;

    // 200 × 16 pixels, white at the left to black at the right.
    static GrayBitmap ramp();
    // The ramp as PNG bytes; empty when it cannot be encoded.
    static QByteArray rampPNG();
};

} // namespace kc
