#include "LaserCore/gcode/FormatNumber.h"

#include <charconv>
#include <cmath>

namespace kc {

double thousandths(double value)
{
    const double scaled = value * 1000;
    // Below 2^52 the whole part converts exactly and the remainder is exact, so this is the
    // rounding of std::round (halves away from zero) without a library call per coordinate.
    if (std::fabs(scaled) < 4.0e15) {
        auto whole = static_cast<long long>(scaled);
        const double fraction = scaled - static_cast<double>(whole);
        if (fraction >= 0.5)
            ++whole;
        else if (fraction <= -0.5)
            --whole;
        return static_cast<double>(whole);
    }
    return std::round(scaled);
}

bool isWritableNumber(double value)
{
    return std::isfinite(thousandths(value));
}

char* writeNumber(char* out, double /*value*/, double n)
{
    char* const last = out + maxNumberLength;
    if (!std::isfinite(n))
        throw UnwritableNumber();
    // Below 10^15 thousandths the whole number of thousandths is exact, and its digits are the
    // ones "%.3f" would print; writing them as integers is several times faster.
    if (std::fabs(n) < 1e15) {
        long long count = static_cast<long long>(n);
        if (count == 0) {
            *out = '0';
            return out + 1;
        }
        if (count < 0) {
            *out++ = '-';
            count = -count;
        }
        out = std::to_chars(out, last, count / 1000).ptr;
        const int fraction = static_cast<int>(count % 1000);
        if (fraction == 0)
            return out;
        out[0] = '.';
        out[1] = static_cast<char>('0' + fraction / 100);
        out[2] = static_cast<char>('0' + fraction / 10 % 10);
        out[3] = static_cast<char>('0' + fraction % 10);
        int length = 4;
        while (out[length - 1] == '0')
            --length;
        return out + length;
    }
    const double rounded = n / 1000;
    if (rounded == std::trunc(rounded)) {
        if (rounded == 0) {
            *out = '0';
            return out + 1;
        }
        const auto [end, error] = std::to_chars(out, last, rounded, std::chars_format::fixed, 0);
        return error == std::errc{} ? end : out;
    }
    const auto [end, error] = std::to_chars(out, last, rounded, std::chars_format::fixed, 3);
    if (error != std::errc{})
        return out;
    char* stop = end;
    while (stop > out && stop[-1] == '0')
        --stop;
    return stop;
}

void appendNumber(std::string& out, double value)
{
    char buffer[maxNumberLength];
    out.append(buffer, writeNumber(buffer, value));
}

std::string formatNumber(double value)
{
    std::string text;
    appendNumber(text, value);
    return text;
}

} // namespace kc
