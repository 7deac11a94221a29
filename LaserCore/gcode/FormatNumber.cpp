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
