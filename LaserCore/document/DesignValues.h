#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/document/JsonFields.h"

#include <QString>

#include <optional>

// The values a design may hold: those the window lets a user set, or (where material presets and
// older designs go further) those that still mean something to the window and the burn. A design
// file holding any other value is refused with its place in the file, and a design holding one is
// refused by saving, so every design file written opens again. Above all a power beyond 100 % is
// never burned at full power unannounced.
namespace kc::DesignValues {

// A closed range of numbers and how it reads in a sentence ("0 to 100 %").
struct Range {
    double minimum;
    double maximum;
    const char* unit; // after the number, with its space when it takes one (" %", " mm")
};

// Layers: power and lowest power in percent, speed in mm/min, passes, line interval in mm.
inline constexpr Range power{0, 100, " %"};
inline constexpr Range speed{0, 1'000'000, " mm/min"};
inline constexpr Range passes{0, 20, ""};
inline constexpr Range lineInterval{0.01, 10, " mm"};
// Items: places and sizes in mm (a kilometre either way), sheet numbers and the sheet count.
inline constexpr Range coordinate{-1'000'000, 1'000'000, " mm"};
inline constexpr int maximumSheets = 200;
inline constexpr Range sheet{0, maximumSheets, ""};

// Throws JsonFields::ReadError (data corrupted, at `at`) when `value` is outside `range`; `what`
// names the value in the sentence ("The power").
double checked(double value, const Range& range, const char* what, const JsonFields::Path& at);

// The first value of `document` that a design file may not hold, as a sentence naming it and its
// place; nothing when every value may be saved. A number that is not finite is left to writing,
// which refuses it (JsonFields::WriteError) at its place.
std::optional<QString> firstRefused(const Document& document);

} // namespace kc::DesignValues
