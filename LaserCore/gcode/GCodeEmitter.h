#pragma once

#include "LaserCore/geometry/Point2.h"
#include "LaserCore/gcode/GCodeLines.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kc {

// The writing state of one job: the lines written so far, the time estimate, and the words in
// force (position, feed, power, motion) that let each line leave out what has not changed.
// Every pass writes through one emitter; it lives for one job.
class GCodeEmitter {
public:
    enum class Motion { rapid, linear }; // "G0", "G1"

    // `maxSpindle` is the S value of 100 % power; `rapidFeed` (mm/min) is the travel speed the
    // estimate assumes.
    GCodeEmitter(double maxSpindle, double rapidFeed);

    // Appends a line (UTF-8) as it is when it is ASCII, otherwise as commentSafe() writes it. A
    // line starting with "M3", "M4" or "M5" switches the laser's mode or state, so the next cut
    // writes its S word again.
    void add(std::string_view line);
    void add(const char* line) { add(std::string_view(line)); }

    // Writes "; " + commentSafe(`text`).
    void comment(const QString& text);

    // `text` as plain ASCII with no control characters. Names come from the user's file: a line
    // break must never start a line of its own, and GRBL acts on every byte at or above 0x80 as
    // a real-time command (overrides, safety door) even inside a comment. Control characters,
    // line and paragraph separators and invisible format characters are dropped; "—" and the
    // other dashes become "-", "×" becomes "x", typographic quotes plain ones; an accented letter
    // loses its accents; any other character a reader sees as one (an emoji, a flag, a letter of
    // another script) becomes one "?".
    static QString commentSafe(const QString& text);

    // A rapid move with the laser off ("G0" and the changed axes). Nothing when already there.
    void travel(Point2 target);

    // A cutting move at S value `s` and `feed` mm/min: "G1" unless it is in force, the changed
    // axes, S when it differs from the power in force, F when it differs from the feed in force.
    // Nothing when already there.
    // Both moves throw UnwritableNumber, writing and changing nothing, when a coordinate or the
    // feed is a number G-code cannot carry.
    void cut(Point2 target, int s, double feed);

    // " X…" and " Y…" for the axes whose printed value differs from the current position's.
    std::string axisWords(Point2 target) const;

    // The places a raster line can stop along its axis: start + k × step for k = 0 … count, each
    // with its thousandths and its word (" X…" or " Y…") worked out once for every line of a
    // picture, since a photo writes millions of cuts between a few thousand places.
    class Stops {
    public:
        Stops(bool alongY, double start, double step, int count);

        bool alongY() const { return alongY_; }
        double step() const { return step_; }
        double value(int k) const { return values_[static_cast<std::size_t>(k)]; }

    private:
        friend class GCodeEmitter;

        bool alongY_;
        double step_;
        std::vector<double> values_;
        std::vector<double> thousandths_;
        std::vector<std::size_t> wordStarts_; // word k is words_[wordStarts_[k] … wordStarts_[k + 1])
        std::string words_;
    };

    // cut() to stop `k` of `stops`, the other coordinate staying where it is: the same line, time
    // and state, without working out the numbers again.
    void cutTo(const Stops& stops, int k, int s, double feed);

    // The S value of a power in percent: maxSpindle × power, power clamped to 0 … 100 (not a
    // number counts as 0), rounded half away from zero.
    int sValue(double powerPercent) const;

    // Room for a job of about this size, so that a long raster job grows its buffers once.
    void reserve(std::size_t lineCount, std::size_t byteCount) { lines_.reserve(lineCount, byteCount); }

    // Adds time the estimate cannot see from moves alone (seconds).
    void addSeconds(double seconds) { seconds_ += seconds; }

    double maxSpindle() const { return maxSpindle_; }
    double rapidFeed() const { return rapidFeed_; }
    const GCodeLines& lines() const { return lines_; }
    GCodeLines takeLines() { return std::move(lines_); }
    double seconds() const { return seconds_; }
    Point2 position() const { return position_; }
    std::optional<double> feed() const { return feed_; }
    std::optional<int> power() const { return power_; }
    std::optional<Motion> motion() const { return motion_; }

private:
    // Writes the axis words of a move to `target` at `out`, returns their end and hands back the
    // target's thousandths.
    char* writeAxisWords(char* out, Point2 target, double& xThousandths, double& yThousandths) const;
    void moveTo(Point2 target, double xThousandths, double yThousandths);
    // Ends a cut line whose axis words run from `begin` (two characters after `line`, room for
    // the motion word) to `end`, writes it and takes on its state.
    void finishCut(char* line, char* begin, char* end, int s, double feed);

    double maxSpindle_;
    double rapidFeed_;
    GCodeLines lines_;
    double seconds_ = 0;
    Point2 position_{0, 0};
    Point2 positionThousandths_{0, 0}; // thousandths() of each coordinate of position_
    std::optional<double> feed_;
    std::optional<int> power_;
    std::optional<Motion> motion_;
};

} // namespace kc
