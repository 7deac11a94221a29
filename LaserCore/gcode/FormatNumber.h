#pragma once

#include <cstddef>
#include <string>

namespace kc {

// The text of a coordinate or feed in G-code: rounded to the nearest 0.001 (halves away from
// zero), whole numbers without a decimal point, otherwise up to three decimals with trailing
// zeros dropped; "." whatever the locale, and −0 as "0".
std::string formatNumber(double value);

// The same text appended to `out` (no allocation beyond the string's own growth).
void appendNumber(std::string& out, double value);

// The number of thousandths that formatNumber prints for `value`: two values print the same
// text exactly when these are equal (for finite values below 9e12 mm).
double thousandths(double value);

// The most characters formatNumber writes (the fixed notation of the largest double).
inline constexpr std::size_t maxNumberLength = 400;

// Writes formatNumber(value) at `out`, which has room for maxNumberLength characters, and
// returns the end. `count` is thousandths(value), for a caller that already has it.
char* writeNumber(char* out, double value, double count);
inline char* writeNumber(char* out, double value) { return writeNumber(out, value, thousandths(value)); }

} // namespace kc
