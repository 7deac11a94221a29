#pragma once

#include "LaserCore/svg/SVGImporter.h"
#include "LaserCore/svg/SVGWalker.h"
#include "LaserCore/vector/ClipperAdapter.h"

#include <QString>

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the paints of an SVG mean for a laser: a fill that is not nearly white is engraved in its
// colour, otherwise the stroke colour is cut, and a shape with neither is cut in black.
namespace kc::SVGImporter {

struct Color {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Color&) const = default;
};

// The colour names understood in colour texts.
const std::vector<std::pair<std::string_view, Color>>& namedColors();

// A colour text to a colour: nothing for no text, "none", "transparent" or an empty text; black
// for gradients, "currentColor", "inherit" and anything unreadable.
std::optional<Color> parseColor(std::optional<std::string_view> text);

// One rgb() channel, clamped to 0…255, halves rounded up; `percent` reads it as a percentage.
int channel(double value, bool percent);

// (0.299 R + 0.587 G + 0.114 B) ÷ 255; a text without a colour counts as 1.
double luminance(std::optional<std::string_view> text);

// The nearest of twelve plain names ("black", "grey", "red", …, "white"); the earlier name on a
// tie, "black" for no colour.
QString colorName(std::optional<std::string_view> text);

// "#rrggbb" in lower case.
std::string colorKey(const Color& color);

// The painted outlines of a walk to parts: engrave parts darkest first (a tie keeps the order
// met), then cut parts in the order met, each without repeated outlines. A filled element's
// subpaths are closed, and an engrave part's outlines fill, under the non-zero rule, what its
// elements fill each under its own rule. A filled element that encloses no area (a line: none
// of its subpaths covers any area under its fill rule) keeps its stroke: it is cut in its stroke
// colour, or in black without one. Throws ImportError::tooComplex when uniting the fills would
// take more than `maxSweepWork`, `maxCrossings` or `maxCrossingsPerSweep`, or the parts would
// hold more than `maxPoints` (the united outlines are counted as each union is made).
std::vector<Part> parts(const std::vector<SVGWalker::PaintedOutlines>& painted);

// The same, moving the outlines that go into parts out of `painted`; those left out (white on
// white) stay where they were. A dashed stroke is cut as its dashes, or solid when they would take
// more points than the import's budget has left; `solidDashedStrokes`, when given, counts those.
// Throws Cancelled once `stop` is requested (looked at before and after every sweep of the
// clipper, and every few thousand steps while counting crossings and dashing).
std::vector<Part> takeParts(std::vector<SVGWalker::PaintedOutlines>& painted, std::stop_token stop = {},
                            int* solidDashedStrokes = nullptr);

// The same within `budget`, which throws what it says; TooMuchWork too when the parts would hold
// more points than its `points`.
std::vector<Part> takeParts(std::vector<SVGWalker::PaintedOutlines>& painted, ClipperAdapter::SweepBudget& budget,
                            int* solidDashedStrokes = nullptr);

} // namespace kc::SVGImporter
