#pragma once

#include <QString>

#include <optional>

namespace kc {

// The reading and writing of the small whole-number fields of a layer row (power, speed,
// passes). The user types freely: whatever reads as a number once signs, letters and separators
// are dropped is taken, rounded and held in range.
namespace LabeledValueText {

struct Range {
    double lower = 0;
    double upper = 0;
};

// Keeps the number characters and full stops of `text`, reads the rest as a decimal with "." as
// its point whatever the locale, rounds half away from zero and clamps into `range`. Nothing
// when what is left is empty or does not read in full (two points, digits of another script).
std::optional<double> parsedValue(const QString& text, Range range);

// The bound value as a whole number in plain digits ("-3", "1200"); empty text for a value that
// is not finite or has no 64-bit whole number.
QString shownText(double value);

} // namespace LabeledValueText

} // namespace kc
