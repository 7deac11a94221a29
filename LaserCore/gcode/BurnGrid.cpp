#include "LaserCore/gcode/BurnGrid.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace kc {

namespace {

// The eight levels of each byte of bits, so a row unpacks eight pixels at a time.
constexpr std::array<std::array<std::uint8_t, 8>, 256> unpackedBytes()
{
    std::array<std::array<std::uint8_t, 8>, 256> table{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int j = 0; j < 8; ++j)
            table[bits][j] = (bits >> j) & 1 ? 0 : 255;
    }
    return table;
}

constexpr std::array<std::array<std::uint8_t, 8>, 256> unpacked = unpackedBytes();

// The burning bits of eight pixels (bit j for pixel j), or false when one of them is neither 0 nor
// 255. Eight pixels are read as one word: the low bit of each byte is gathered by one multiply.
bool packEight(const std::uint8_t* pixels, std::uint8_t& burning)
{
    constexpr std::uint64_t lowBits = 0x0101010101010101u;
    constexpr std::uint64_t gather = 0x0102040810204080u;
    std::uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&word, pixels, 8);
    } else {
        for (int j = 0; j < 8; ++j)
            word |= static_cast<std::uint64_t>(pixels[j]) << (8 * j);
    }
    const std::uint64_t white = word & lowBits;
    burning = static_cast<std::uint8_t>(~((white * gather) >> 56));
    return word == white * 0xFF;
}

// The pixels of one row packed into `to`; false, with `to` partly written, when the row holds a
// level other than 0 and 255.
bool packRow(const std::uint8_t* from, int width, std::uint8_t* to)
{
    const int whole = width / 8;
    for (int k = 0; k < whole; ++k) {
        if (!packEight(from + 8 * k, to[k]))
            return false;
    }
    if (whole * 8 == width)
        return true;
    std::array<std::uint8_t, 8> tail{};
    tail.fill(255); // the pixels past the width stay clear
    std::copy(from + 8 * whole, from + width, tail.begin());
    return packEight(tail.data(), to[whole]);
}

} // namespace

BurnGrid::BurnGrid(GrayBitmap levels)
    : width_(std::max(levels.width, 0))
    , height_(std::max(levels.height, 0))
{
    const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    if (levels.pixels.size() != count) {
        width_ = height_ = 0;
        return;
    }
    bytesPerRow_ = (static_cast<std::size_t>(width_) + 7) / 8;
    std::vector<std::uint8_t> bits(bytesPerRow_ * static_cast<std::size_t>(height_));
    packed_ = true;
    for (int r = 0; r < height_ && packed_; ++r) {
        packed_ = packRow(levels.pixels.data() + static_cast<std::size_t>(r) * width_, width_,
                          bits.data() + static_cast<std::size_t>(r) * bytesPerRow_);
    }
    if (packed_) {
        pixels_ = std::move(bits);
        return;
    }
    // Gray levels: the bytes themselves.
    bits = {};
    bytesPerRow_ = static_cast<std::size_t>(width_);
    pixels_ = std::move(levels.pixels);
}

const std::uint8_t* BurnGrid::row(int r, std::uint8_t* scratch) const
{
    const std::uint8_t* bytes = pixels_.data() + static_cast<std::size_t>(r) * bytesPerRow_;
    if (!packed_)
        return bytes;
    for (std::size_t k = 0; k < bytesPerRow_; ++k)
        std::memcpy(scratch + 8 * k, unpacked[bytes[k]].data(), 8);
    return scratch;
}

void BurnGrid::column(int c, std::uint8_t* out) const
{
    for (int r = 0; r < height_; ++r)
        out[r] = at(c, r);
}

std::uint8_t BurnGrid::at(int c, int r) const
{
    const std::uint8_t* bytes = pixels_.data() + static_cast<std::size_t>(r) * bytesPerRow_;
    if (!packed_)
        return bytes[c];
    return (bytes[c >> 3] >> (c & 7)) & 1 ? 0 : 255;
}

} // namespace kc
