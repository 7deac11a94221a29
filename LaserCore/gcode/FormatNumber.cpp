#include "LaserCore/gcode/FormatNumber.h"

#include <charconv>
#include <cmath>

namespace kc {

double thousandths(double value)
{
    return std::round(value * 1000);
}

void appendNumber(std::string& out, double value)
{
    // Room for the fixed notation of any double (up to 309 digits before the point).
    char buffer[400];
    char* const first = buffer;
    char* const last = buffer + sizeof buffer;
    const double n = thousandths(value);
    if (!std::isfinite(n)) {
        // Only reachable with values validation keeps out; the controller rejects the word
        // instead of moving somewhere unexpected.
        const auto [end, error] = std::to_chars(first, last, value);
        out.append(first, error == std::errc{} ? end : first);
        return;
    }
    // Below 10^15 thousandths the whole number of thousandths is exact, and its digits are the
    // ones "%.3f" would print; writing them as integers is several times faster.
    if (std::fabs(n) < 1e15) {
        long long count = static_cast<long long>(n);
        if (count == 0) {
            out.push_back('0');
            return;
        }
        if (count < 0) {
            out.push_back('-');
            count = -count;
        }
        const auto [end, error] = std::to_chars(first, last, count / 1000);
        out.append(first, end);
        int fraction = static_cast<int>(count % 1000);
        if (fraction == 0)
            return;
        char digits[4] = {'.', char('0' + fraction / 100), char('0' + fraction / 10 % 10), char('0' + fraction % 10)};
        int length = 4;
        while (digits[length - 1] == '0')
            --length;
        out.append(digits, static_cast<std::size_t>(length));
        return;
    }
    const double rounded = n / 1000;
    if (rounded == std::trunc(rounded)) {
        if (rounded == 0) {
            out.push_back('0');
            return;
        }
        const auto [end, error] = std::to_chars(first, last, rounded, std::chars_format::fixed, 0);
        out.append(first, error == std::errc{} ? end : first);
        return;
    }
    const auto [end, error] = std::to_chars(first, last, rounded, std::chars_format::fixed, 3);
    if (error != std::errc{})
        return;
    char* stop = end;
    while (stop > first && stop[-1] == '0')
        --stop;
    out.append(first, stop);
}

std::string formatNumber(double value)
{
    std::string text;
    appendNumber(text, value);
    return text;
}

} // namespace kc
