#include "app/model/designs/MaterialTestSettings.h"

#include "LaserCore/base/Rounding.h"

#include <cmath>

namespace kc {

namespace {

// 2^63: from here on a value no longer fits a 64-bit integer.
constexpr double beyondWholeNumbers = 9223372036854775808.0;

} // namespace

std::vector<double> MaterialTestSettings::steps(int count, double first, double last)
{
    std::vector<double> values;
    if (count <= 0)
        return values;
    const double divisor = count < 3 ? 1 : count - 1;
    values.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index)
        values.push_back(roundHalfAwayFromZero(first + index * (last - first) / divisor));
    return values;
}

bool MaterialTestSettings::acceptable(double value)
{
    return std::isfinite(value) && std::abs(value) < beyondWholeNumbers;
}

double MaterialTestSettings::lineInterval() const
{
    if (customLPI && *customLPI >= 50 && *customLPI <= 1000)
        return 25.4 / *customLPI;
    switch (detail) {
    case Layer::Detail::fast:
        return 0.15;
    case Layer::Detail::fine:
        return 0.07;
    case Layer::Detail::normal:
        break;
    }
    return 0.1;
}

MaterialTest MaterialTestSettings::test() const
{
    MaterialTest made;
    made.mode = mode;
    made.powers = steps(powerSteps, powerLow, powerHigh);
    made.speeds = steps(speedSteps, speedHigh, speedLow);
    made.lineInterval = lineInterval();
    return made;
}

} // namespace kc
