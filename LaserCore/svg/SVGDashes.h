#pragma once

#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/svg/SVGMatrix.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Dashed strokes: "stroke-dasharray" and "stroke-dashoffset" read into a pattern in the element's
// user units, and an element's outlines cut into the dashes the file draws, so that a dashed fold
// or perforation line is cut as dashes rather than through.
namespace kc::SVGDashes {

// The dash pattern of one element.
struct Pattern {
    // Dash, gap, dash, gap…: an even count, none negative, their sum above 0 and finite; user
    // units of the element.
    std::vector<double> lengths;
    // How far into the pattern every subpath starts (user units; negative moves it back).
    double offset = 0;
    // The element's user units to millimetres, through which its outlines were mapped.
    SVGMatrix matrix;

    bool operator==(const Pattern&) const = default;
};

// The lengths of a "stroke-dasharray" value in user units: numbers with optional units apart by
// white space or by one comma (with white space about it or not); a percentage is of
// `percentReference`, "em" is `fontSize` (the element's own, in user units) and "ex" half of it.
// A list of an odd count is repeated once to make it even. Nothing, meaning a solid stroke, for
// "none" or an empty list, and for a value the stroke must ignore: a list with an empty item
// ("5,,5", a comma at either end), an item that is not a length, a negative length, or lengths
// that add up to 0 (or to no finite number).
std::optional<std::vector<double>> dashLengths(std::string_view text, double percentReference, double fontSize);

// A "stroke-dashoffset" value in user units, "em" as in dashLengths; 0 when it cannot be read.
double dashOffset(std::string_view text, double percentReference, double fontSize);

// The dashes along `outlines` (millimetres, mapped from user units by `pattern.matrix`), measured
// in user units so that dashes stretch with the element's transform, even unevenly. The pattern
// starts afresh at the first point of every outline, shifted by the offset; a closed outline runs
// on through its closing segment, and its last dash is not joined to its first. Each dash is an
// open outline of at least two points; a dash of length 0 draws nothing.
// The dashes' points, and every change between dash and gap, are taken from `pointBudget`; when
// they would take more than it holds the answer is nothing and the budget is left as it was: a
// pattern too fine to cut is cut solid, as a screen shows it unbroken. `checkStop` is called every
// few thousand steps and may throw to end the work.
std::optional<std::vector<Polyline>> dashed(const std::vector<Polyline>& outlines, const Pattern& pattern,
                                            std::size_t& pointBudget, const std::function<void()>& checkStop = {});

} // namespace kc::SVGDashes
