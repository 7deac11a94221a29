/*
 * Measures a job's G-code as text and rewrites it to run from wherever the head stands. Extent and
 * rewriting share the same test for lines that move the head, and both can strip the final travel
 * home first. The extent then feeds the calculation of how far the head must be moved before the
 * start.
 */
#include "LaserCore/gcode/Rotary.h"

#include "LaserCore/gcode/FormatNumber.h"
#include "LaserCore/gcode/GCodeWords.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kc {

namespace {

// A trailing "G0" whose words after the first are all X or Y at 0: the job's return home.
bool isReturnToOrigin(std::string_view line)
{
    if (!line.starts_with("G0 "))
        return false;
    const std::vector<std::string_view> words = GCodeWords::split(line);
    // "G0 X0 Y0" and "G0 X0" pass, while "G0 X0 Y5" or any word for another letter, such as S0,
    // fails.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view word = words[i];
        if (!word.starts_with('X') && !word.starts_with('Y'))
            return false;
        const std::optional<double> value = GCodeWords::readNumber(word.substr(1));
        if (!value || *value != 0)
            return false;
    }
    return true;
}

// Comments, offsets and system commands do not move the head; neither does a line without axes.
bool movesTheHead(std::string_view line)
{
    if (line.starts_with(';') || line.starts_with("G92") || line.starts_with('$'))
        return false;
    return line.find_first_of("XY") != std::string_view::npos;
}

// Up to the next multiple of 0.1 mm; a value already on one stays.
double upToTenth(double value)
{
    const double tenths = value * 10;
    const double rounded = std::round(tenths);
    // The tolerance absorbs floating-point noise, so 12.3 is not pushed up to 12.4, while 12.34
    // becomes 12.4.
    if (std::abs(tenths - rounded) < 1e-9)
        return rounded / 10;
    return std::ceil(tenths) / 10;
}

std::string offsetWords(Point2 anchor)
{
    return " X" + formatNumber(anchor.x) + " Y" + formatNumber(anchor.y);
}

} // namespace

double Rotary::circumference(double diameter)
{
    // Written as a negation so that NaN, which fails every comparison, also gives 0.
    if (!(diameter >= 0))
        return 0;
    return std::numbers::pi * diameter;
}

std::optional<double> Rotary::value(char letter, std::string_view line)
{
    for (std::string_view word : GCodeWords::split(line)) {
        if (word.front() == letter)
            return GCodeWords::readNumber(word.substr(1));
    }
    return std::nullopt;
}

GCodeLines Rotary::droppingReturn(const GCodeLines& lines)
{
    GCodeLines result = lines;
    // Loops because the way home may be split over several lines, such as "G0 X0" followed by "G0
    // Y0".
    while (!result.empty() && isReturnToOrigin(result.back()))
        result.removeLast();
    return result;
}

std::optional<Rotary::Extent> Rotary::extent(const GCodeLines& lines)
{
    const GCodeLines moves = droppingReturn(lines);
    Point2 position{0, 0};
    std::optional<Extent> result;
    for (std::string_view line : moves) {
        if (!movesTheHead(line))
            continue;
        // An axis the line leaves out keeps its last value: after "G0 X10 Y5", "G1 X30" is at 30,
        // 5. The starting 0, 0 does not enter the box by itself.
        position.x = value('X', line).value_or(position.x);
        position.y = value('Y', line).value_or(position.y);
        if (!result) {
            result = Extent{position.x, position.y, position.x, position.y};
            continue;
        }
        result->minX = std::min(result->minX, position.x);
        result->minY = std::min(result->minY, position.y);
        result->maxX = std::max(result->maxX, position.x);
        result->maxY = std::max(result->maxY, position.y);
    }
    return result;
}

Rotary::Room Rotary::roomNeeded(Point2 head, Point2 center, const Extent& extent)
{
    // With center under the head, the job's left edge lands at head.x + minX - center.x. For
    // center 50, minX 10 and head 15.96 that is -24.04, so the head needs 24.1 mm.
    const double right = std::max(center.x - extent.minX - head.x, 0.0);
    const double up = std::max(center.y - extent.minY - head.y, 0.0);
    return {upToTenth(right), upToTenth(up)};
}

GCodeLines Rotary::fromHead(const GCodeLines& lines, Point2 anchor, bool dropsReturn)
{
    const GCodeLines source = dropsReturn ? droppingReturn(lines) : lines;
    const auto firstMove =
        static_cast<std::size_t>(std::find_if(source.begin(), source.end(), movesTheHead) - source.begin());
    GCodeLines result;
    result.reserve(source.size() + 4, source.byteCount() + 96);
    // Walked in order rather than looked up by number: a photo job has millions of lines.
    std::size_t i = 0;
    for (const std::string_view line : source) {
        // G92 moves nothing; it renames the head's current spot to the anchor, so it must precede
        // the first move.
        if (i++ == firstMove)
            result.append("G92" + offsetWords(anchor));
        result.append(line);
    }
    // A job without moves never met the insertion point, yet the closing G0 still needs the
    // offset.
    if (firstMove == source.size())
        result.append("G92" + offsetWords(anchor));
    // The laser goes off before the travel back. G92.1 comes last because the anchor names the
    // starting spot only while the offset holds.
    result.append("M5 S0");
    result.append("G0" + offsetWords(anchor));
    result.append("G92.1");
    return result;
}

} // namespace kc
