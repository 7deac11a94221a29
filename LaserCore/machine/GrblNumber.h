#pragma once

#include <QStringView>

#include <cstdint>
#include <optional>

// How the controller's numbers are read: the whole text is one number in plain decimal notation
// (optional sign, fraction and exponent), with nothing before or after it, not even a space.
// Locale-independent. Infinities, NaN and hexadecimal forms are not numbers here.
namespace kc::GrblNumber {

std::optional<double> parseDouble(QStringView text);

// A whole decimal integer with an optional '+' or '-' that fits 64 bits.
std::optional<std::int64_t> parseInteger(QStringView text);

} // namespace kc::GrblNumber
