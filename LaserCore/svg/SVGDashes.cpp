#include "LaserCore/svg/SVGDashes.h"

#include "LaserCore/svg/SVGValues.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kc::SVGDashes {

namespace {

bool isListSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f'; }

// The items of a list apart by white space or by one comma: the pieces between commas, each cut
// at white space. Nothing when a piece between commas (or before the first, or after the last)
// holds no item.
std::optional<std::vector<std::string_view>> listItems(std::string_view text)
{
    std::vector<std::string_view> items;
    std::size_t pieceStart = 0;
    while (true) {
        const std::size_t comma = std::min(text.find(',', pieceStart), text.size());
        const std::string_view piece = text.substr(pieceStart, comma - pieceStart);
        const std::size_t itemsBefore = items.size();
        std::size_t start = 0;
        for (std::size_t i = 0; i <= piece.size(); ++i) {
            if (i == piece.size() || isListSpace(piece[i])) {
                if (i > start)
                    items.push_back(piece.substr(start, i - start));
                start = i + 1;
            }
        }
        const bool last = comma == text.size();
        // A list of white space alone is empty, not invalid.
        if (items.size() == itemsBefore && !(last && items.empty()))
            return std::nullopt;
        if (last)
            return items;
        pieceStart = comma + 1;
    }
}

// How many steps of dashing go by between two looks at the stop.
constexpr std::size_t stepsBetweenStopChecks = 4096;

// A stroke's dashes would take more points than the budget has left.
struct OutOfBudget {};

// Lengths in millimetres measured in the user units they were mapped from.
class UserMeasure {
public:
    explicit UserMeasure(const SVGMatrix& matrix)
        : matrix_(matrix), determinant_(matrix.a * matrix.d - matrix.b * matrix.c)
    {
        // A matrix that flattens the drawing onto a line has no inverse: its largest scale is
        // the best measure left.
        invertible_ = std::isfinite(determinant_) && determinant_ != 0;
    }

    double operator()(Point2 from, Point2 to) const
    {
        const double dx = to.x - from.x;
        const double dy = to.y - from.y;
        if (!invertible_)
            return std::hypot(dx, dy) / matrix_.largestScale();
        return std::hypot((matrix_.d * dx - matrix_.c * dy) / determinant_,
                          (matrix_.a * dy - matrix_.b * dx) / determinant_);
    }

private:
    SVGMatrix matrix_;
    double determinant_;
    bool invertible_ = false;
};

// Walks the pattern along one outline after another, collecting the dashes.
class Dasher {
public:
    Dasher(const Pattern& pattern, std::size_t& pointBudget, const std::function<void()>& checkStop)
        : pattern_(pattern), budget_(pointBudget), checkStop_(checkStop)
    {
        double total = 0;
        for (double length : pattern.lengths)
            total += length;
        // Where every outline starts in the pattern: the offset taken round the pattern.
        double phase = std::fmod(pattern.offset, total);
        if (!std::isfinite(phase))
            phase = 0;
        if (phase < 0)
            phase += total;
        const std::size_t count = pattern.lengths.size();
        startIndex_ = 0;
        for (std::size_t step = 0; step < count && phase >= pattern.lengths[startIndex_]; ++step) {
            phase -= pattern.lengths[startIndex_];
            startIndex_ = (startIndex_ + 1) % count;
        }
        startLeft_ = std::max(0.0, pattern.lengths[startIndex_] - phase);
    }

    void add(const Polyline& outline)
    {
        const std::vector<Point2>& points = outline.points;
        if (points.size() < 2)
            return;
        index_ = startIndex_;
        left_ = startLeft_;
        dash_.clear();
        if (on())
            addPoint(points.front());
        const std::size_t segments = outline.closed ? points.size() : points.size() - 1;
        for (std::size_t i = 0; i < segments; ++i) {
            step();
            addSegment(points[i], points[(i + 1) % points.size()]);
        }
        if (on())
            finishDash();
    }

    std::vector<Polyline> take() { return std::move(dashes_); }

private:
    bool on() const { return index_ % 2 == 0; }

    void step()
    {
        if (++steps_ % stepsBetweenStopChecks == 0 && checkStop_)
            checkStop_();
    }

    void spend()
    {
        if (budget_ == 0)
            throw OutOfBudget();
        --budget_;
        step();
    }

    void addPoint(Point2 point)
    {
        if (!dash_.empty()) {
            const Point2 last = dash_.back();
            if (std::fabs(last.x - point.x) <= 1e-9 && std::fabs(last.y - point.y) <= 1e-9)
                return;
        }
        spend();
        dash_.push_back(point);
    }

    void finishDash()
    {
        if (dash_.size() >= 2)
            dashes_.push_back(Polyline{std::move(dash_), false});
        dash_.clear();
    }

    void nextEntry()
    {
        index_ = (index_ + 1) % pattern_.lengths.size();
        left_ = pattern_.lengths[index_];
    }

    // The pattern moves on to its next entry at `point`.
    void boundary(Point2 point)
    {
        spend(); // every boundary counts, so zero lengths cannot spin without limit
        if (on()) {
            nextEntry();
            if (left_ == 0) {
                // A gap of length 0 leaves the stroke unbroken: the next dash goes straight on.
                nextEntry();
                return;
            }
            addPoint(point);
            finishDash();
        } else {
            nextEntry();
            addPoint(point);
        }
    }

    void addSegment(Point2 from, Point2 to)
    {
        const double length = measure_(from, to);
        if (!(length > 0) || !std::isfinite(length))
            return;
        double along = 0;
        while (left_ < length - along) {
            along += left_;
            // The mapping to millimetres is affine, so a fraction of the way in user units is the
            // same fraction in millimetres.
            const double t = along / length;
            boundary(Point2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
        }
        left_ -= length - along;
        if (on())
            addPoint(to);
    }

    const Pattern& pattern_;
    std::size_t& budget_;
    const std::function<void()>& checkStop_;
    std::size_t steps_ = 0;
    UserMeasure measure_{pattern_.matrix};
    std::size_t startIndex_ = 0;
    double startLeft_ = 0;
    std::size_t index_ = 0;
    double left_ = 0; // of the current entry, user units
    std::vector<Point2> dash_;
    std::vector<Polyline> dashes_;
};

} // namespace

std::optional<std::vector<double>> dashLengths(std::string_view text, double percentReference, double fontSize)
{
    const std::optional<std::vector<std::string_view>> items = listItems(text);
    if (!items || items->empty())
        return std::nullopt;
    std::vector<double> lengths;
    lengths.reserve(items->size() * 2);
    double total = 0;
    for (std::string_view item : *items) {
        const std::optional<double> length = SVGImporter::userLength(item, percentReference, fontSize);
        if (!length || !(*length >= 0))
            return std::nullopt;
        lengths.push_back(*length);
        total += *length;
    }
    if (!(total > 0) || !std::isfinite(total))
        return std::nullopt;
    if (lengths.size() % 2 != 0)
        lengths.insert(lengths.end(), lengths.begin(), lengths.end());
    return lengths;
}

double dashOffset(std::string_view text, double percentReference, double fontSize)
{
    const std::optional<double> offset = SVGImporter::userLength(text, percentReference, fontSize);
    return offset && std::isfinite(*offset) ? *offset : 0;
}

std::optional<std::vector<Polyline>> dashed(const std::vector<Polyline>& outlines, const Pattern& pattern,
                                            std::size_t& pointBudget, const std::function<void()>& checkStop)
{
    // A pattern far finer than its outlines is given up before any dash is made: every change
    // between dash and gap costs a point of the budget.
    const UserMeasure measure(pattern.matrix);
    double length = 0;
    std::size_t steps = 0;
    for (const Polyline& outline : outlines) {
        const std::size_t count = outline.points.size();
        const std::size_t segments = count < 2 ? 0 : (outline.closed ? count : count - 1);
        for (std::size_t i = 0; i < segments; ++i) {
            if (++steps % stepsBetweenStopChecks == 0 && checkStop)
                checkStop();
            const double piece = measure(outline.points[i], outline.points[(i + 1) % count]);
            if (std::isfinite(piece))
                length += piece;
        }
    }
    double period = 0;
    for (double entry : pattern.lengths)
        period += entry;
    if (!(length / period * double(pattern.lengths.size()) <= double(pointBudget)))
        return std::nullopt;

    const std::size_t budgetBefore = pointBudget;
    try {
        Dasher dasher(pattern, pointBudget, checkStop);
        for (const Polyline& outline : outlines)
            dasher.add(outline);
        return dasher.take();
    } catch (const OutOfBudget&) {
        pointBudget = budgetBefore;
        return std::nullopt;
    }
}

} // namespace kc::SVGDashes
