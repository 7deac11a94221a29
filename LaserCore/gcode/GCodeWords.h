#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading the words of G-code lines: as this system writes them (words separated by spaces),
// and as a GRBL controller reads them (spaces ignored, any case, comments stripped).
namespace kc::GCodeWords {

// The words of a line split at spaces, empty words dropped.
std::vector<std::string_view> split(std::string_view line);

// The text read as a number the standard way ("12", "-3.5", "+2", "1e3", "inf"); nothing when
// the whole text is not one number.
std::optional<double> readNumber(std::string_view text);

// True when a GRBL controller reading this line would switch the laser on (M3 or M4 in any
// spelling: "m3", "M03", "M3.0", "M3S800", "M 3") or set an S value above 0 ("S800", "s 800").
// Lines starting with "$" are system commands and never count.
bool controllerCouldFire(std::string_view line);

// The line as the controller reads it, one word per token, with every M3/M4 turned into M5 and
// every S value into S0; comments dropped, and anything the controller would reject kept so
// that it still rejects the line.
std::string withLaserDisabled(std::string_view line);

} // namespace kc::GCodeWords
