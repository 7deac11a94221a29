#pragma once

#include "LaserCore/base/UserError.h"
#include "LaserCore/geometry/Polyline.h"

#include <cstdint>
#include <optional>
#include <vector>

// The one place where outlines meet the Clipper polygon library: millimetres become integer
// units and back, fill rules and operations are named in our terms, and the library's own
// exceptions never leave this adapter.
namespace kc::ClipperAdapter {

// How the inside of a set of outlines is decided.
enum class FillRule { evenOdd, nonZero };

enum class Operation { unite, intersect, subtract, exclusiveOr };

// 10 nanometres per unit: far below anything a laser can burn, and bed-sized coordinates stay
// within the range where Clipper uses its fast 64-bit arithmetic.
inline constexpr double unitsPerMillimetre = 100000;

// The shapes could not be combined (coordinates beyond the range the clipper can represent, or
// the clipper failed).
class Failure : public UserError {
public:
    Failure();
};

// Millimetres as integer units; nothing for a coordinate that is not finite or is too large to
// be represented.
std::optional<std::int64_t> toUnits(double millimetres);
double toMillimetres(std::int64_t units);

// Every polyline is taken as a filled region (its closing segment implied whatever its
// `closed` flag says). The regions of `subject` under `subjectRule` are combined with those of
// `clip` under `clipRule`; each set is judged by its own rule. Points with a coordinate that is
// not a number or infinite are left out. The result is closed polylines: outer outlines
// anticlockwise, holes clockwise. Throws Failure when a coordinate is out of range.
std::vector<Polyline> combine(Operation operation,
                              const std::vector<Polyline>& subject, FillRule subjectRule,
                              const std::vector<Polyline>& clip, FillRule clipRule);

// The region covered by the outlines under `rule`, as non-overlapping outlines.
std::vector<Polyline> unite(const std::vector<Polyline>& outlines, FillRule rule);

} // namespace kc::ClipperAdapter
