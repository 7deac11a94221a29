#include "LaserCore/imaging/SmoothShrink.h"

#include <algorithm>
#include <cstdint>

namespace kc {

namespace {

// Weights are fractions of 1 << 14; positions step through the source in 16.16 fixed point.
constexpr int unit = 1 << 14;

// The first source pixel of each of `d` target pixels along a side of `s` source pixels.
std::vector<int> firstPixels(int s, int d)
{
    std::vector<int> first(static_cast<std::size_t>(d));
    const std::int64_t step = (std::int64_t{s} << 16) / d;
    std::int64_t at = 0;
    for (int i = 0; i < d; ++i, at += step)
        first[static_cast<std::size_t>(i)] = static_cast<int>(at >> 16);
    return first;
}

// Each target pixel's weights along that side: the share of its first source pixel, and the
// share of every whole one after it, packed as (whole << 16) | first.
std::vector<int> weights(int s, int d)
{
    std::vector<int> packed(static_cast<std::size_t>(d));
    const std::int64_t step = (std::int64_t{s} << 16) / d;
    const int whole = static_cast<int>(((std::int64_t{d} << 14) + s - 1) / s);
    std::int64_t at = 0;
    for (int i = 0; i < d; ++i, at += step) {
        const int first = static_cast<int>(((0x10000 - (at & 0xffff)) * whole) >> 16);
        packed[static_cast<std::size_t>(i)] = first | (whole << 16);
    }
    return packed;
}

// How many source pixels the weights reach over: the first, the whole ones, and the last that
// takes what is left of the unit.
int reach(int packed)
{
    const int whole = packed >> 16;
    int count = 2;
    for (int left = unit - (packed & 0xffff); left > whole; left -= whole)
        ++count;
    return count;
}

// Unsigned: a white pixel's full sum, 255 << 24, does not fit a signed 32-bit number.
struct Sum {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;

    void add(QRgb pixel, int weight)
    {
        const auto w = static_cast<std::uint32_t>(weight);
        red += static_cast<std::uint32_t>(qRed(pixel)) * w;
        green += static_cast<std::uint32_t>(qGreen(pixel)) * w;
        blue += static_cast<std::uint32_t>(qBlue(pixel)) * w;
    }
};

// One source row's weighted sum across a target pixel's columns.
Sum across(const QRgb* pixel, int packed)
{
    const int whole = packed >> 16;
    const int first = packed & 0xffff;
    Sum sum;
    sum.add(*pixel, first);
    int left = unit - first;
    for (; left > whole; left -= whole)
        sum.add(*++pixel, whole);
    sum.add(*++pixel, left);
    return sum;
}

} // namespace

std::optional<SmoothShrink> SmoothShrink::between(QSize source, QSize target)
{
    if (target.width() <= 0 || target.height() <= 0 || target.width() >= source.width() ||
        target.height() >= source.height())
        return std::nullopt;
    SmoothShrink shrink(source, target);
    // Every source pixel a target pixel reads must lie within the source.
    for (int x = 0; x < target.width(); ++x) {
        const auto i = static_cast<std::size_t>(x);
        if (shrink.firstColumn_[i] + reach(shrink.columnWeights_[i]) > source.width())
            return std::nullopt;
    }
    if (shrink.lastRow_.back() >= source.height())
        return std::nullopt;
    return shrink;
}

SmoothShrink::SmoothShrink(QSize source, QSize target)
    : source_(source), target_(target), firstColumn_(firstPixels(source.width(), target.width())),
      columnWeights_(weights(source.width(), target.width())),
      firstRow_(firstPixels(source.height(), target.height())),
      rowWeights_(weights(source.height(), target.height())),
      lastRow_(static_cast<std::size_t>(target.height())), out_(static_cast<std::size_t>(target.width()))
{
    for (int y = 0; y < target.height(); ++y) {
        const auto i = static_cast<std::size_t>(y);
        const int rows = reach(rowWeights_[i]);
        lastRow_[i] = firstRow_[i] + rows - 1;
        windowRows_ = std::max(windowRows_, rows);
    }
    window_.resize(static_cast<std::size_t>(windowRows_) * static_cast<std::size_t>(source.width()));
}

void SmoothShrink::add(const QRgb* pixels, const RowWriter& writer)
{
    if (rowsIn_ >= source_.height())
        return;
    const auto width = static_cast<std::size_t>(source_.width());
    const auto rowAt = [this, width](int row) {
        return window_.data() + static_cast<std::size_t>(row % windowRows_) * width;
    };
    std::copy_n(pixels, width, rowAt(rowsIn_));
    ++rowsIn_;

    while (rowsOut_ < target_.height() && lastRow_[static_cast<std::size_t>(rowsOut_)] < rowsIn_) {
        const auto y = static_cast<std::size_t>(rowsOut_);
        const int rowWhole = rowWeights_[y] >> 16;
        const int rowFirst = rowWeights_[y] & 0xffff;
        for (int x = 0; x < target_.width(); ++x) {
            const auto i = static_cast<std::size_t>(x);
            const int packed = columnWeights_[i];
            int row = firstRow_[y];
            // Each row's sum is taken down to 4 bits fewer before it is weighted, as Qt does.
            const auto weighted = [&](int weight, Sum& total) {
                const Sum sum = across(rowAt(row) + firstColumn_[i], packed);
                const auto w = static_cast<std::uint32_t>(weight);
                total.red += (sum.red >> 4) * w;
                total.green += (sum.green >> 4) * w;
                total.blue += (sum.blue >> 4) * w;
            };
            Sum total;
            weighted(rowFirst, total);
            int left = unit - rowFirst;
            for (; left > rowWhole; left -= rowWhole) {
                ++row;
                weighted(rowWhole, total);
            }
            ++row;
            weighted(left, total);
            out_[i] = qRgb(int(total.red >> 24), int(total.green >> 24), int(total.blue >> 24));
        }
        writer(rowsOut_, out_.data());
        ++rowsOut_;
    }
}

} // namespace kc
