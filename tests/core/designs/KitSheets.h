/*
 * Walks a kit's sheets piece by piece with non-fatal expectations, so one run reports each piece
 * that leaves its sheet or meets an earlier one.
 */
#pragma once

#include "LaserCore/designs/Castle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kc::kitsheets {

// Every placed piece's bounding box lies on its square sheet, and no two boxes on a sheet overlap.
inline void expectLaidOutWithin(const std::vector<Castle::Sheet>& sheets, double side)
{
    for (std::size_t s = 0; s < sheets.size(); ++s) {
        const Castle::Sheet& sheet = sheets[s];
        for (std::size_t k = 0; k < sheet.size(); ++k) {
            const Castle::Placement& p = sheet[k];
            // The index tells apart pieces that share a name; it counts from 0, the sheet from 1.
            const std::string what = "sheet " + std::to_string(s + 1) + ", " + p.piece.name.toStdString() + " #" +
                                     std::to_string(k);
            EXPECT_GE(p.x, 0) << what;
            EXPECT_GE(p.y, 0) << what;
            EXPECT_LE(p.x + p.piece.width(), side) << what;
            EXPECT_LE(p.y + p.piece.height(), side) << what;
            for (std::size_t j = 0; j < k; ++j) {
                const Castle::Placement& q = sheet[j];
                // Touching edges count as apart: a box ending at x = 50 clears one that starts at
                // 50. There is no tolerance, so an overlap from rounding alone fails too.
                const bool apart = p.x + p.piece.width() <= q.x || q.x + q.piece.width() <= p.x ||
                                   p.y + p.piece.height() <= q.y || q.y + q.piece.height() <= p.y;
                EXPECT_TRUE(apart) << what << " overlaps " << q.piece.name.toStdString() << " #" << j;
            }
        }
    }
}

} // namespace kc::kitsheets
