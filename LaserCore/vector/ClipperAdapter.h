#pragma once

#include "LaserCore/base/UserError.h"
#include "LaserCore/geometry/Polyline.h"

#include <cstdint>
#include <cstddef>
#include <exception>
#include <optional>
#include <stop_token>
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

// True when every coordinate that is a number can be represented in units, so that combining the
// polylines cannot fail for their range.
bool fits(const std::vector<Polyline>& polylines);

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

// The union of the shapes' areas, each shape read under the even-odd rule (its inner outlines
// are holes): what uniting each shape under even-odd and then all the results under non-zero
// gives, as non-overlapping outlines. Throws Failure when a coordinate is out of range.
std::vector<Polyline> uniteShapes(const std::vector<std::vector<Polyline>>& shapes);

// One filled shape: its outlines and the rule that decides its inside.
struct FilledShape {
    const std::vector<Polyline>* outlines = nullptr;
    FillRule rule = FillRule::nonZero;
};

// The work a run of area operations may still do, and the request to stop them. The clipper's
// sweep cannot be interrupted once it runs, so its cost is counted before it starts and once it
// has ended. Its time follows the edges it visits (every edge once for each scan line, a distinct
// height of a point, that crosses it), the places where edges cross (each a swap of two edges
// between scan lines), and above all the points it makes (each is tidied, joined and copied out
// after the scan, which costs several times a crossing). Before each sweep its edge visits are
// taken, and where the budget limits crossings, its crossings are counted, up to just past what
// one more sweep may meet, and taken too (the sweep is refused when they pass that; a sweep that
// cannot pass it has them estimated from pairs of its edges picked at random where they weigh
// little next to its visits, or where it has too few edges for them ever to matter); once it ran,
// the points it made are taken. All three are counted as work in the time of one edge visit, and
// the work of every sweep comes out of one allowance, so the cost of a whole run is bounded, not
// only the count of its sweeps' crossings: a crossing in a sweep that makes hundreds of
// thousands of points costs far more than one in a small sweep.
class SweepBudget {
public:
    static constexpr std::uint64_t unlimited = UINT64_MAX;
    // What a crossing and a point made cost, in edge visits (measured on Clipper 6.4 over
    // lattices of crossing bars and overlapping scribbles under either fill rule).
    static constexpr std::uint64_t crossingWork = 12;
    static constexpr std::uint64_t pointWork = 64;

    struct Limits {
        std::uint64_t work = unlimited;              // over every sweep, in edge visits
        std::uint64_t crossings = unlimited;         // over every sweep
        std::uint64_t crossingsPerSweep = unlimited; // in any one sweep
        std::uint64_t points = unlimited;            // made by any one sweep, and in the result
        // The work of any one sweep, its edge visits and crossings counted before it runs: a
        // sweep cannot be stopped once it runs, so this bounds how long a stop may wait for one.
        std::uint64_t workPerSweep = unlimited;
    };

    explicit SweepBudget(std::uint64_t work, std::stop_token stop = {}) : SweepBudget(Limits{work}, std::move(stop)) {}
    explicit SweepBudget(const Limits& limits, std::stop_token stop = {})
        : left_(limits.work), crossingsLeft_(limits.crossings), crossingsPerSweep_(limits.crossingsPerSweep),
          points_(limits.points), workPerSweep_(limits.workPerSweep), stop_(std::move(stop)) {}

    // Throws Cancelled once a stop was requested, and TooMuchWork when `work` is more than is
    // left.
    void spend(std::uint64_t work);
    // Throws TooMuchWork when `crossings` is more than one more sweep may meet.
    void spendCrossings(std::uint64_t crossings);
    // Throws TooMuchWork when `work` (counted before a sweep runs) is more than one sweep may do.
    void checkSweep(std::uint64_t work) const;
    // Takes the work of the points a sweep made; throws TooMuchWork when they are more than
    // `points`, or their work more than is left.
    void spendOnPoints(std::uint64_t points);
    // The work left.
    std::uint64_t left() const { return left_; }
    // The crossings one more sweep may meet: the lesser of what is left and the limit of a sweep.
    std::uint64_t crossingsAllowed() const { return crossingsLeft_ < crossingsPerSweep_ ? crossingsLeft_ : crossingsPerSweep_; }
    // The work one more sweep may do: the lesser of what is left and the limit of a sweep.
    std::uint64_t sweepWorkAllowed() const { return left_ < workPerSweep_ ? left_ : workPerSweep_; }
    bool countsCrossings() const { return crossingsLeft_ != unlimited || crossingsPerSweep_ != unlimited; }
    std::uint64_t crossingsSpent() const { return crossingsSpent_; }
    std::uint64_t points() const { return points_; }
    // The work any one sweep may do.
    std::uint64_t workPerSweep() const { return workPerSweep_; }
    const std::stop_token& stopToken() const { return stop_; }
    // Throws Cancelled once a stop was requested.
    void throwIfStopped() const;

private:
    std::uint64_t left_;
    std::uint64_t crossingsLeft_;
    std::uint64_t crossingsPerSweep_;
    std::uint64_t crossingsSpent_ = 0;
    std::uint64_t points_;
    std::uint64_t workPerSweep_;
    std::stop_token stop_;
};

// The operation would take more work than its SweepBudget has left; nothing was computed.
class TooMuchWork : public std::exception {
public:
    const char* what() const noexcept override { return "The shapes take too much work to combine."; }
};

// Refuses a sweep over `outlines` (each taken as a region, as `combine` takes it) that would surely
// do more work than `budget` allows one more sweep, before any copy of a large drawing is made
// for it: its edge visits are counted against the scan lines of a sample of a quarter of a
// million of the points' heights, which gives no more visits than the sweep's own count. Costs
// one pass over the points; a drawing of fewer points than the sample is left to the sweep's own
// count. Throws TooMuchWork when the sweep would pass the budget, Cancelled once its stop is
// requested; takes no work from it.
void checkSweepAhead(const std::vector<Polyline>& outlines, const SweepBudget& budget);

// The union of the shapes' areas, each read under its own rule, so that no shape cuts a hole
// into another: non-overlapping outlines, outer ones anticlockwise and holes clockwise. A lone
// shape is not united again after its own rule is applied. Many shapes are united two close
// neighbours at a time, then a few of those unions at a time, and so on, so that no sweep holds
// every edge at once (the same area, and a fraction of the work where the shapes overlap).
// Throws Failure when a coordinate is out of range, TooMuchWork or Cancelled as `budget` says.
std::vector<Polyline> uniteFilledShapes(const std::vector<FilledShape>& shapes, SweepBudget& budget);

// The area (mm²) the closed outline covers under `rule`, whatever its direction or the way its
// loops wind: a figure eight covers both its loops. Throws Failure when a coordinate is out of
// range, TooMuchWork or Cancelled as `budget` says.
double filledArea(const Polyline& outline, FillRule rule, SweepBudget& budget);

// As `combine`, `unite`, `uniteShapes` and `stroke`, with the same results, within `budget`:
// each sweep's work is counted before it runs and while it runs, as for `uniteFilledShapes`.
// Throws Failure as those do, and TooMuchWork or Cancelled as `budget` says.
std::vector<Polyline> combine(Operation operation,
                              const std::vector<Polyline>& subject, FillRule subjectRule,
                              const std::vector<Polyline>& clip, FillRule clipRule, SweepBudget& budget);
std::vector<Polyline> unite(const std::vector<Polyline>& outlines, FillRule rule, SweepBudget& budget);
std::vector<Polyline> uniteShapes(const std::vector<std::vector<Polyline>>& shapes, SweepBudget& budget);
std::vector<Polyline> stroke(const std::vector<Polyline>& polylines, double distance, SweepBudget& budget);

// Whether the closed outline bounds its region exactly once (it never meets or crosses itself),
// so that every fill rule gives the same area. A polyline that is too expensive to check, or
// whose coordinates are out of range, is answered false.
bool isSimpleOutline(const Polyline& outline);

// The area a round pen of radius `distance` (mm, above 0) covers when drawn along every
// polyline: a closed polyline gives a band on both sides of its outline, round at the corners;
// an open one a band with round ends; a single point (or a polyline whose points all coincide) a
// disc. Polylines with no point are skipped, points that are not numbers left out, and points
// within 0.002 mm of the line through their neighbours dropped first. A full turn of
// round join gets 4 × n points, n being the pieces that a 0.2 mm flattening step gives one
// quarter-circle Bézier curve of that radius (2 … 64): never more than 256 for any distance.
// Returns non-overlapping outlines as `combine` does; nothing for a distance that is not a
// finite number above 0. Throws Failure when a coordinate, or the band around it, is out of
// range.
std::vector<Polyline> stroke(const std::vector<Polyline>& polylines, double distance);

// In one sweep: the band of `lines` (as `stroke` draws them), the pen's reach around the closed
// polylines of `filled` drawn with their inside filled (each one's band united with the area it
// encloses by its own winding, in either direction: offset outward only, which spares the
// clipper the band's inner side; an open one is drawn as a line), and `areas`, non-overlapping
// outlines with outer ones anticlockwise and holes clockwise. Nothing for a distance that is not
// a finite number above 0. Throws Failure as `stroke` does.
std::vector<Polyline> drawAround(const std::vector<Polyline>& lines, const std::vector<Polyline>& filled,
                                 const std::vector<Polyline>& areas, double distance);
// The same within `budget`: the bands are drawn group by group, each group's sweep counted before
// it runs (a group too costly for one sweep is split), and their one sweep is counted before it
// runs. Throws TooMuchWork or Cancelled as `budget` says.
std::vector<Polyline> drawAround(const std::vector<Polyline>& lines, const std::vector<Polyline>& filled,
                                 const std::vector<Polyline>& areas, double distance, SweepBudget& budget);

} // namespace kc::ClipperAdapter
