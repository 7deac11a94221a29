#pragma once

#include "LaserCore/imaging/GrayBitmap.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kc {

// A dithered picture as the raster pass reads it, row by row or column by column. A picture of
// dots only (0 and 255) keeps one bit per pixel: the grid is held while the picture's whole text
// is written, and a byte per pixel would add about an eighth of that text to the job's peak. Gray
// levels keep their byte per pixel.
class BurnGrid {
public:
    BurnGrid() = default;
    explicit BurnGrid(GrayBitmap levels);

    int width() const { return width_; }
    int height() const { return height_; }
    // True when the grid keeps one bit per pixel.
    bool isPacked() const { return packed_; }
    // Bytes the grid holds for its pixels.
    std::size_t pixelBytes() const { return pixels_.size(); }

    // Entries a buffer handed to row() needs: the width rounded up to whole bytes of bits.
    std::size_t rowScratchSize() const { return packed_ ? bytesPerRow_ * 8 : 0; }
    // The levels of row `r`, left to right: the grid's own bytes, or `scratch` (at least
    // rowScratchSize() entries) filled with 0 and 255. Only the first width() entries count.
    const std::uint8_t* row(int r, std::uint8_t* scratch) const;
    // The levels of column `c`, top to bottom, into `out` (height() entries).
    void column(int c, std::uint8_t* out) const;
    std::uint8_t at(int c, int r) const;

private:
    int width_ = 0;
    int height_ = 0;
    bool packed_ = false;
    std::size_t bytesPerRow_ = 0;
    // Packed: bit j of byte k of a row is pixel 8k + j, set where the pixel burns; the bits past
    // the width are clear.
    std::vector<std::uint8_t> pixels_;
};

} // namespace kc
