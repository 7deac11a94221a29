#pragma once

#include "LaserCore/geometry/Point2.h"
#include "LaserCore/gcode/GCodeLines.h"

#include <optional>
#include <string_view>

namespace kc {

// A roller rotary cannot home its Y axis, so a rotary job runs relative to where the user parked
// the head: these functions measure a job and shift it with GRBL's coordinate offset (G92) to
// start from the head and return there.
class Rotary {
public:
    struct Extent {
        double minX, minY, maxX, maxY;
        bool operator==(const Extent&) const = default;
    };

    struct Room {
        double right; // mm the head must move right
        double up;    // mm the head must move up
        bool operator==(const Room&) const = default;
    };

    Rotary() = delete;

    // The distance around an item of this diameter (mm); 0 for a negative one or not a number.
    static double circumference(double diameter);

    // The box of the positions the job moves to (its final return to the origin left out);
    // absent when it moves nowhere.
    static std::optional<Extent> extent(const GCodeLines& lines);

    // How far the head must move so that the job, with `center` under the head, stays at or
    // above 0 on both axes; each rounded up to 0.1 mm.
    static Room roomNeeded(Point2 head, Point2 center, const Extent& extent);

    // The job shifted to start from the head, which becomes job point `anchor`, ending back at
    // the anchor with the offset cleared. With `dropsReturn` the job's own return to the origin
    // is removed first.
    static GCodeLines fromHead(const GCodeLines& lines, Point2 anchor, bool dropsReturn);

    // The lines without their trailing travels back to the origin.
    static GCodeLines droppingReturn(const GCodeLines& lines);

    // The number after `letter` in the first word of the line that starts with it.
    static std::optional<double> value(char letter, std::string_view line);

    static constexpr bool aroundReady = false;
};

} // namespace kc
