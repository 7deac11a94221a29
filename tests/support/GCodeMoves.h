#pragma once

#include "LaserCore/gcode/GCodeLines.h"
#include "LaserCore/geometry/Point2.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace kc::test {

// One move of a job as the controller follows it: where the head goes, whether it is a G1, and
// the laser's state (M3/M4 until M5, and the modal S) while it goes there.
struct GCodeMove {
    Point2 from;
    Point2 to;
    bool cut = false; // G1 rather than G0
    bool laserOn = false;
    double s = 0;

    bool burns() const { return cut && laserOn && s > 0; }
};

inline std::optional<double> gcodeNumber(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Follows the modal G, M, X, Y and S words of the job's lines; comments are skipped.
inline std::vector<GCodeMove> movesOf(const GCodeLines& lines)
{
    std::vector<GCodeMove> moves;
    Point2 head;
    bool cut = false;
    bool laserOn = false;
    double s = 0;
    for (std::string_view line : lines) {
        if (const std::size_t comment = line.find(';'); comment != std::string_view::npos)
            line = line.substr(0, comment);
        Point2 target = head;
        bool moved = false;
        std::size_t i = 0;
        while (i < line.size()) {
            const char letter = line[i++];
            std::size_t end = i;
            while (end < line.size() && line[end] != ' ')
                ++end;
            const std::optional<double> value = gcodeNumber(line.substr(i, end - i));
            i = end + 1;
            if (!value)
                continue;
            if (letter == 'G' && (*value == 0 || *value == 1))
                cut = *value == 1;
            else if (letter == 'M' && (*value == 3 || *value == 4))
                laserOn = true;
            else if (letter == 'M' && *value == 5)
                laserOn = false;
            else if (letter == 'X')
                target.x = *value, moved = true;
            else if (letter == 'Y')
                target.y = *value, moved = true;
            else if (letter == 'S')
                s = *value;
        }
        if (moved) {
            moves.push_back({head, target, cut, laserOn, s});
            head = target;
        }
    }
    return moves;
}

} // namespace kc::test
