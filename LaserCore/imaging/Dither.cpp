#include "LaserCore/imaging/Dither.h"

#include "LaserCore/base/Rounding.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kc::Dither {

namespace {

// One share of the error: column offset along the direction of travel, row offset, weight.
struct Share {
    int dx;
    int dy;
    int weight;
};

constexpr std::array<Share, 12> stucki{{{1, 0, 8}, {2, 0, 4},
                                        {-2, 1, 2}, {-1, 1, 4}, {0, 1, 8}, {1, 1, 4}, {2, 1, 2},
                                        {-2, 2, 1}, {-1, 2, 2}, {0, 2, 4}, {1, 2, 2}, {2, 2, 1}}};
constexpr std::array<Share, 12> jarvis{{{1, 0, 7}, {2, 0, 5},
                                        {-2, 1, 3}, {-1, 1, 5}, {0, 1, 7}, {1, 1, 5}, {2, 1, 3},
                                        {-2, 2, 1}, {-1, 2, 3}, {0, 2, 5}, {1, 2, 3}, {2, 2, 1}}};
constexpr std::array<Share, 4> floydSteinberg{{{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}}};
// The weights add up to 6 of 8: a quarter of every error is dropped on purpose.
constexpr std::array<Share, 6> atkinson{{{1, 0, 1}, {2, 0, 1}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {0, 2, 1}}};

constexpr std::array<std::array<std::uint8_t, 8>, 8> bayer{{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// Two dots per tile, grown from the centres of the top-right and bottom-left quarters.
constexpr std::array<std::array<std::uint8_t, 8>, 8> clusteredDots{{
    {24, 10, 12, 26, 35, 47, 49, 37},
    {8, 0, 2, 14, 45, 59, 61, 51},
    {22, 6, 4, 16, 43, 57, 63, 53},
    {30, 20, 18, 28, 33, 41, 55, 39},
    {34, 46, 48, 36, 25, 11, 13, 27},
    {44, 58, 60, 50, 9, 1, 3, 15},
    {42, 56, 62, 52, 23, 7, 5, 17},
    {32, 40, 54, 38, 31, 21, 19, 29},
}};

// Error diffusion over a window of the three rows a kernel reaches, so the working memory is three
// rows of doubles, not one per pixel. Each row's working values are loaded from the pixels before
// any error reaches it, so the decisions can be written over the input in place. Two spare columns
// on each side take the shares that fall outside the picture; they are never read, which drops
// those shares.
class ErrorDiffusion {
public:
    explicit ErrorDiffusion(GrayBitmap& bitmap)
        : bitmap_(bitmap), stride_(bitmap.width + 2 * margin),
          window_(static_cast<std::size_t>(stride_) * 3, 0.0)
    {
    }

    template <const auto& Kernel, int Divisor>
    void run()
    {
        load(0);
        load(1);
        for (int y = 0; y < bitmap_.height; ++y) {
            load(y + 2);
            // Serpentine: odd rows run right to left with the kernel mirrored.
            if (y % 2 == 0)
                diffuseRow<Kernel, Divisor, +1>(y);
            else
                diffuseRow<Kernel, Divisor, -1>(y);
        }
    }

private:
    static constexpr int margin = 2;

    double* workingRow(int y) { return window_.data() + static_cast<std::ptrdiff_t>(y % 3) * stride_ + margin; }

    void load(int y)
    {
        if (y >= bitmap_.height)
            return;
        double* row = workingRow(y);
        const std::uint8_t* pixels = bitmap_.pixels.data() + static_cast<std::ptrdiff_t>(y) * bitmap_.width;
        for (int x = 0; x < bitmap_.width; ++x)
            row[x] = pixels[x];
    }

    template <const auto& Kernel, int Divisor, int Direction>
    void diffuseRow(int y)
    {
        static_assert(reachesOnlyTwoAhead(Kernel));
        constexpr int nextWeight = weightOnRow(Kernel, 1);
        constexpr int secondWeight = weightOnRow(Kernel, 2);
        double* rows[3] = {workingRow(y), workingRow(y + 1), workingRow(y + 2)};
        std::uint8_t* output = bitmap_.pixels.data() + static_cast<std::ptrdiff_t>(y) * bitmap_.width;
        const int width = bitmap_.width;
        // The pixel's own value and the next one's are carried from pixel to pixel rather than
        // stored and loaded again: every pixel waits on the error of the one before, and a trip
        // through memory lengthens that wait. They take their shares in the same order as before.
        const int start = Direction > 0 ? 0 : width - 1;
        double current = rows[0][start];
        double next = rows[0][start + Direction];
        for (int step = 0; step < width; ++step) {
            const int x = Direction > 0 ? step : width - 1 - step;
            const double old = current;
            const bool white = old >= 128;
            output[x] = white ? 255 : 0;
            const double error = old - (white ? 255.0 : 0.0);
            double toNext = 0;
            double toSecond = 0;
            // With weights that are powers of two, weight × (error ÷ divisor) rounds exactly as
            // (weight × error) ÷ divisor does, so one division serves every share. A quotient
            // near the subnormal range would lose that exactness and takes the long way.
            bool shared = false;
            if constexpr (weightsArePowersOfTwo(Kernel)) {
                if (std::fabs(error) >= 1e-280) {
                    const double unit = error / Divisor;
                    for (const Share& share : Kernel) {
                        if (share.dy > 0)
                            rows[share.dy][x + Direction * share.dx] += share.weight * unit;
                    }
                    toNext = nextWeight * unit;
                    toSecond = secondWeight * unit;
                    shared = true;
                }
            }
            if (!shared) {
                // The kernel is a compile-time constant, so this loop unrolls and shares of
                // equal weight are worked out once.
                for (const Share& share : Kernel) {
                    if (share.dy > 0)
                        rows[share.dy][x + Direction * share.dx] += share.weight * error / Divisor;
                }
                toNext = nextWeight * error / Divisor;
                toSecond = secondWeight * error / Divisor;
            }
            const double second = rows[0][x + 2 * Direction];
            if constexpr (nextWeight != 0)
                current = next + toNext;
            else
                current = next;
            if constexpr (secondWeight != 0)
                next = second + toSecond;
            else
                next = second;
        }
    }

    template <std::size_t Count>
    static constexpr bool weightsArePowersOfTwo(const std::array<Share, Count>& kernel)
    {
        for (const Share& share : kernel) {
            if (share.weight <= 0 || (share.weight & (share.weight - 1)) != 0)
                return false;
        }
        return true;
    }

    // Shares on the pixel's own row go only to the one or two pixels ahead.
    template <std::size_t Count>
    static constexpr bool reachesOnlyTwoAhead(const std::array<Share, Count>& kernel)
    {
        for (const Share& share : kernel) {
            if (share.dy == 0 && share.dx != 1 && share.dx != 2)
                return false;
        }
        return true;
    }

    // The weight of the share `dx` pixels ahead on the pixel's own row, 0 when there is none.
    template <std::size_t Count>
    static constexpr int weightOnRow(const std::array<Share, Count>& kernel, int dx)
    {
        for (const Share& share : kernel) {
            if (share.dy == 0 && share.dx == dx)
                return share.weight;
        }
        return 0;
    }

    GrayBitmap& bitmap_;
    int stride_;
    std::vector<double> window_;
};

void screen(GrayBitmap& bitmap, const std::array<std::array<std::uint8_t, 8>, 8>& matrix)
{
    for (int y = 0; y < bitmap.height; ++y) {
        std::uint8_t* row = bitmap.pixels.data() + static_cast<std::ptrdiff_t>(y) * bitmap.width;
        const std::array<std::uint8_t, 8>& cells = matrix[y % 8];
        for (int x = 0; x < bitmap.width; ++x)
            row[x] = row[x] < 4 * cells[x % 8] + 2 ? 0 : 255;
    }
}

} // namespace

GrayBitmap apply(DitherMethod method, GrayBitmap&& bitmap, std::uint8_t threshold)
{
    GrayBitmap result = std::move(bitmap);
    if (result.width <= 0 || result.height <= 0
        || result.pixels.size() != static_cast<std::size_t>(result.width) * result.height)
        return result;
    switch (method) {
    case DitherMethod::stucki:
        ErrorDiffusion(result).run<stucki, 42>();
        break;
    case DitherMethod::jarvis:
        ErrorDiffusion(result).run<jarvis, 48>();
        break;
    case DitherMethod::floydSteinberg:
        ErrorDiffusion(result).run<floydSteinberg, 16>();
        break;
    case DitherMethod::atkinson:
        ErrorDiffusion(result).run<atkinson, 8>();
        break;
    case DitherMethod::threshold:
        for (std::uint8_t& pixel : result.pixels)
            pixel = pixel >= threshold ? 255 : 0;
        break;
    case DitherMethod::grayscale:
        break;
    case DitherMethod::ordered:
        screen(result, bayer);
        break;
    case DitherMethod::halftone:
        screen(result, clusteredDots);
        break;
    }
    return result;
}

GrayBitmap apply(DitherMethod method, const GrayBitmap& bitmap, std::uint8_t threshold)
{
    return apply(method, GrayBitmap(bitmap), threshold);
}

std::optional<GrayBitmap> preview(const QByteArray& data, const ImageAdjustments& adjustments,
                                  DitherMethod method, double width, double height, double lineInterval)
{
    // Not-a-number and anything finer than 0.05 mm both fall back to 0.05 mm.
    const double interval = lineInterval > 0.05 ? lineInterval : 0.05;
    const int columns = std::max(1, saturatingRound<int>(width / interval));
    const int rows = std::max(1, saturatingRound<int>(height / interval));
    std::optional<GrayBitmap> bitmap = GrayBitmap::decode(data, columns, rows, adjustments);
    if (!bitmap)
        return std::nullopt;
    return apply(method, std::move(*bitmap), 128);
}

} // namespace kc::Dither
