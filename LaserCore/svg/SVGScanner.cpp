#include "LaserCore/svg/SVGScanner.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace kc {

namespace {

bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

// from_chars reports a value beyond the double range, large or small, the same way. A value too
// small to represent is zero; one too large is not finite. The first significant digit's place
// relative to the point, plus the exponent, tells them apart.
bool overflows(std::string_view mantissa, std::string_view exponent)
{
    long long place = 0;
    bool seenPoint = false;
    bool found = false;
    for (char byte : mantissa) {
        if (byte == '.') {
            seenPoint = true;
            continue;
        }
        if (!found && byte == '0') {
            if (seenPoint)
                --place;
            continue;
        }
        if (!found) {
            found = true;
            if (seenPoint)
                --place;
            continue;
        }
        if (!seenPoint)
            ++place;
    }
    if (!found)
        return false;
    long long power = 0;
    bool negative = false;
    for (char byte : exponent) {
        if (byte == '-')
            negative = true;
        else if (isDigit(byte) && power < 1'000'000)
            power = power * 10 + (byte - '0');
    }
    return place + (negative ? -power : power) > 0;
}

} // namespace

bool SVGScanner::isSeparator(char byte)
{
    return byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ' || byte == ',';
}

void SVGScanner::skipSeparators()
{
    while (!atEnd() && isSeparator(text_[position_]))
        ++position_;
}

std::optional<double> SVGScanner::number()
{
    skipSeparators();
    const std::size_t start = position_;
    std::size_t at = position_;
    const std::size_t size = text_.size();

    bool negative = false;
    if (at < size && (text_[at] == '+' || text_[at] == '-')) {
        negative = text_[at] == '-';
        ++at;
    }
    const std::size_t mantissaStart = at;
    std::size_t digits = 0;
    while (at < size && isDigit(text_[at])) {
        ++at;
        ++digits;
    }
    if (at < size && text_[at] == '.') {
        ++at;
        while (at < size && isDigit(text_[at])) {
            ++at;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    const std::size_t mantissaEnd = at;

    if (at < size && (text_[at] == 'e' || text_[at] == 'E')) {
        std::size_t exponentAt = at + 1;
        if (exponentAt < size && (text_[exponentAt] == '+' || text_[exponentAt] == '-'))
            ++exponentAt;
        if (exponentAt < size && isDigit(text_[exponentAt])) {
            while (exponentAt < size && isDigit(text_[exponentAt]))
                ++exponentAt;
            at = exponentAt;
        }
    }

    // from_chars refuses a leading "+", so the sign is applied here.
    const char* first = text_.data() + mantissaStart;
    const char* last = text_.data() + at;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc::result_out_of_range) {
        const std::string_view mantissa(first, mantissaEnd - mantissaStart);
        const std::string_view exponent(text_.data() + mantissaEnd, at - mantissaEnd);
        if (overflows(mantissa, exponent)) {
            position_ = start;
            return std::nullopt;
        }
        value = 0;
    } else if (error != std::errc{} || end != last || !std::isfinite(value)) {
        position_ = start;
        return std::nullopt;
    }
    position_ = at;
    return negative ? -value : value;
}

} // namespace kc
