#pragma once

#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/svg/SVGMatrix.h"

#include <cstddef>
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

// The lengths of a "stroke-dasharray" value in user units, separated by commas or spaces, each a
// number with an optional unit; a percentage is of `percentReference`. A list of an odd count is
// repeated once to make it even. Nothing, meaning a solid stroke, for "none", an empty or
// unreadable list, a negative length, or lengths that add up to 0 (or to no finite number).
std::optional<std::vector<double>> dashLengths(std::string_view text, double percentReference);

// A "stroke-dashoffset" value in user units; 0 when it cannot be read.
double dashOffset(std::string_view text, double percentReference);

// The dashes along `outlines` (millimetres, mapped from user units by `pattern.matrix`), measured
// in user units so that dashes stretch with the element's transform, even unevenly. The pattern
// starts afresh at the first point of every outline, shifted by the offset; a closed outline runs
// on through its closing segment, and its last dash is not joined to its first. Each dash is an
// open outline of at least two points; a dash of length 0 draws nothing. Takes the points made
// from `pointBudget` and throws SVGImporter::ImportError::tooComplex once it would run out.
std::vector<Polyline> dashed(const std::vector<Polyline>& outlines, const Pattern& pattern, std::size_t& pointBudget);

} // namespace kc::SVGDashes
