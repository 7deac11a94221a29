#include "LaserCore/machine/GrblNumber.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kc::GrblNumber {
namespace {

// The text as ASCII with a leading '+' removed; nothing when it holds any other character,
// which keeps "inf", "nan", "0x1p3" and stray spaces from being read as numbers.
std::optional<std::string> asciiNumberText(QStringView text, bool allowFraction)
{
    if (text.startsWith(u'+')) {
        text = text.mid(1);
        if (text.startsWith(u'+') || text.startsWith(u'-'))
            return std::nullopt;
    }
    if (text.isEmpty())
        return std::nullopt;
    std::string ascii;
    ascii.reserve(static_cast<std::size_t>(text.size()));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool digit = u >= u'0' && u <= u'9';
        const bool fractionChar = u == u'.' || u == u'e' || u == u'E' || u == u'+';
        if (!digit && u != u'-' && !(allowFraction && fractionChar))
            return std::nullopt;
        ascii.push_back(static_cast<char>(u));
    }
    return ascii;
}

} // namespace

std::optional<double> parseDouble(QStringView text)
{
    const auto ascii = asciiNumberText(text, true);
    if (!ascii)
        return std::nullopt;
    double value = 0;
    const char* end = ascii->data() + ascii->size();
    auto [stop, error] = std::from_chars(ascii->data(), end, value, std::chars_format::general);
    if (error != std::errc{} || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> parseInteger(QStringView text)
{
    const auto ascii = asciiNumberText(text, false);
    if (!ascii)
        return std::nullopt;
    std::int64_t value = 0;
    const char* end = ascii->data() + ascii->size();
    auto [stop, error] = std::from_chars(ascii->data(), end, value);
    if (error != std::errc{} || stop != end)
        return std::nullopt;
    return value;
}

} // namespace kc::GrblNumber
