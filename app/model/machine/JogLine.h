#pragma once

#include <QString>

#include <optional>

namespace kc {

// The relative jog line GRBL runs at once: "$J=G91 G21 X… Y… F…".
namespace JogLine {

// A number as GRBL reads it: the shortest fixed-point text that reads back to exactly the same
// double, with at least one digit after the point ("10.0", "-0.1", "1500.0", "0.0000001").
// Never exponent notation, which GRBL cannot read; zero of either sign is "0.0". Nothing for a
// value that is not a finite number.
std::optional<QString> number(double value);

// The jog by dx, dy mm at `feed` mm/min; nothing when any of them is not a finite number.
std::optional<QString> text(double dx, double dy, double feed);

} // namespace JogLine

} // namespace kc
