#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace kc {

// A number G-code cannot carry: not a number, infinite, or so large that its thousandths are.
// The controller reads plain decimals only, so such a value is never written as "nan", "inf" or
// with an exponent: the writing functions below throw this instead.
class UnwritableNumber : public std::domain_error {
public:
    UnwritableNumber() : std::domain_error("a number G-code cannot carry") {}
};

// Whether formatNumber can write `value`.
bool isWritableNumber(double value);

// The text of a coordinate or feed in G-code: rounded to the nearest 0.001 (halves away from
// zero), whole numbers without a decimal point, otherwise up to three decimals with trailing
// zeros dropped; "." whatever the locale, and −0 as "0". Throws UnwritableNumber for a value
// that is not writable.
std::string formatNumber(double value);

// The same text appended to `out` (no allocation beyond the string's own growth).
void appendNumber(std::string& out, double value);

// The number of thousandths that formatNumber prints for `value`: two values print the same
// text exactly when these are equal (for finite values below 9e12 mm).
double thousandths(double value);

// The most characters formatNumber writes (the fixed notation of the largest double).
inline constexpr std::size_t maxNumberLength = 400;

// Writes formatNumber(value) at `out`, which has room for maxNumberLength characters, and
// returns the end. `count` is thousandths(value), for a caller that already has it. Throws
// UnwritableNumber when `count` is not finite.
char* writeNumber(char* out, double value, double count);
inline char* writeNumber(char* out, double value) { return writeNumber(out, value, thousandths(value)); }

} // namespace kc
