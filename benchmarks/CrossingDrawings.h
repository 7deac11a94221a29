// Drawings whose fills cross themselves over and over, as the benchmarks of imports and shape
// operations read them.
#pragma once

#include "SeededNumbers.h"

#include <QByteArray>

#include <cmath>
#include <numbers>
#include <string>

namespace kc::bench {

// `lattices` separate even-odd lattices of `bars` bars 900 × 0.3 units at random angles through
// the middle of their own 1 000-unit cell, twelve cells to a row, in one colour.
inline QByteArray separateLattices(int lattices, int bars)
{
    Numbers random;
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1200mm\" height=\"1200mm\" viewBox=\"0 0 12000 12000\">\n";
    for (int l = 0; l < lattices; ++l) {
        const double cx = (l % 12) * 1000 + 500, cy = (l / 12) * 1000 + 500;
        std::string d;
        for (int i = 0; i < bars; ++i) {
            const double angle = random.next(0, std::numbers::pi);
            const double x = cx + random.next(-30, 30), y = cy + random.next(-30, 30);
            const double dx = std::cos(angle) * 450, dy = std::sin(angle) * 450;
            const double nx = -std::sin(angle) * 0.15, ny = std::cos(angle) * 0.15;
            d += "M" + decimal(x - dx - nx) + ' ' + decimal(y - dy - ny) + " L" + decimal(x + dx - nx) + ' ' + decimal(y + dy - ny)
               + ' ' + decimal(x + dx + nx) + ' ' + decimal(y + dy + ny) + ' ' + decimal(x - dx + nx) + ' ' + decimal(y - dy + ny) + "Z";
        }
        text += "<path fill-rule=\"evenodd\" d=\"" + d + "\"/>\n";
    }
    return QByteArray::fromStdString(text + "</svg>\n");
}

} // namespace kc::bench
