#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Numbers that leave the program (G-code, JSON, controller commands, catalogue text) never depend
// on the locale: they are written with std::to_chars and read with std::from_chars.
namespace kc::NumberText {

// The shortest text that reads back to exactly the same double ("0.1", "3000", "-2.5e-07").
std::string shortest(double value);

// Fixed notation with at most `decimals` digits after the point, trailing zeros and a trailing
// point removed, and "-0" written as "0" ("12.5", "3", "0.001").
std::string fixed(double value, int decimals);

// Fixed notation with exactly `decimals` digits after the point, as the C locale's "%.*f" writes
// it ("12.50", "3", "-0.0"); "nan" and "inf" for what is not a finite number.
std::string exactly(double value, int decimals);

std::string integer(std::int64_t value);

// printf's "%g" as the C locale writes it: general notation with 6 significant digits ("2",
// "5.5", "1e+06", "nan"). printf itself follows LC_NUMERIC, which Qt sets from the user's locale.
std::string general(double value);

// Strict parsing: the whole text must be the number, with no white space, no leading '+' and
// no locale-dependent separators. Anything else gives nothing.
std::optional<double> parseDouble(std::string_view text);
std::optional<std::int64_t> parseInteger(std::string_view text);

inline QString toQString(const std::string& text) { return QString::fromStdString(text); }

} // namespace kc::NumberText
