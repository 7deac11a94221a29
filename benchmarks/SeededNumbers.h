// The fixed-seed numbers of the benchmarks' generated drawings, so that every run reads the same
// file, and how the drawings write them.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>

namespace kc::bench {

class Numbers {
public:
    // The next number in [low, high).
    double next(double low, double high)
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + (high - low) * double(state_ >> 11) / double(1ULL << 53);
    }

private:
    std::uint64_t state_ = 0x5eed;
};

// A coordinate as the drawings write it: four decimals.
inline std::string decimal(double value)
{
    return QByteArray::number(value, 'f', 4).toStdString();
}

} // namespace kc::bench
