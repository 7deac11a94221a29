#pragma once

#include "LaserCore/svg/SVGMatrix.h"

#include <optional>
#include <string_view>
#include <vector>

// The value parsers of the SVG import: number lists, viewBoxes, lengths with units, transform
// lists and the viewBox-into-viewport matrix. None of them fails: what cannot be read is left out
// and the caller decides what that means.
namespace kc::SVGImporter {

// One CSS pixel in millimetres: a user unit without a viewBox.
inline constexpr double millimetresPerPixel = 0.26458333333333334;

struct ViewBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ViewBox&) const = default;
};

struct NumberAndUnit {
    double number = 0;
    std::string_view unit; // the rest of the text, trimmed of spaces and tabs
    bool operator==(const NumberAndUnit&) const = default;
};

// The numbers from the start of the text up to the first that cannot be read.
std::vector<double> numbers(std::string_view text);

// Exactly four numbers whose width and height are above 0; nothing otherwise.
std::optional<ViewBox> viewBox(std::string_view text);

// The leading number of a length ("10 mm", "10mm", "50%") and the text after it.
std::optional<NumberAndUnit> numberAndUnit(std::string_view text);

// Millimetres per unit (case-insensitive; empty is a CSS pixel); nothing for "%" or an unknown unit.
std::optional<double> millimetresPerUnit(std::string_view unit);

// A length text in user units, which are CSS pixels: a percentage of `reference`, a known unit
// converted, an unknown unit taken as a plain number; nothing without a leading number.
std::optional<double> userLength(std::string_view text, double reference);

// The same, with "em" the element's font size (user units) and "ex" half of it, where a length
// belongs to one element's drawing rather than to the whole file.
std::optional<double> userLength(std::string_view text, double reference, double fontSize);

// The font size of an element with no "font-size" anywhere above it: CSS "medium", in user units.
inline constexpr double defaultFontSize = 16;

// A "font-size" value: a size of its own in user units, or a factor of the size inherited.
struct FontSize {
    double value = defaultFontSize;
    bool relative = false; // `value` multiplies the inherited size ("2em", "150%", "larger")

    double of(double inherited) const { return relative ? value * inherited : value; }
    bool operator==(const FontSize&) const = default;
};

// A "font-size" text: a length (a plain number in user units), a percentage or "em" of the
// inherited size, "ex" half of that, one of the size keywords ("xx-small" … "xxx-large") or
// "larger"/"smaller". Nothing for anything else, a negative size or "inherit", which all leave
// the inherited size in force.
std::optional<FontSize> fontSize(std::string_view text);

// The text cut at spaces and commas, empty pieces dropped.
std::vector<std::string_view> tokens(std::string_view text);

// The matrix of a "transform" list; entries act on points from the last written to the first.
// Reading stops at the first entry that cannot be read, keeping the entries before it.
SVGMatrix transformMatrix(std::string_view text);

// The matrix that maps `box` into a viewport of `width` × `height` under a preserveAspectRatio text.
SVGMatrix viewBoxMatrix(const ViewBox& box, std::string_view preserveAspectRatio, double width, double height);

// The text without the given bytes at either end.
std::string_view trimmed(std::string_view text, std::string_view bytes = " \t");

// Trimming of spaces, tabs and line breaks.
inline constexpr std::string_view whiteSpace = " \t\n\r";

} // namespace kc::SVGImporter
