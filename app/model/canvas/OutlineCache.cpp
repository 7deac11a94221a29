#include "app/model/canvas/OutlineCache.h"

#include "LaserCore/gcode/GCodeGenerator.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

const QPainterPath& emptyPath()
{
    static const QPainterPath empty;
    return empty;
}

qsizetype contentPoints(const JobItem& item);

// Whether two items hold the same content. Shapes too large to outline here are the same only
// when they share their points: comparing two copies of a large drawing point by point would hold
// the window's thread longer than drawing the second copy costs the worker.
bool sameContent(const JobItem& a, const JobItem& b)
{
    const auto* shapeA = std::get_if<ShapeContent>(&a.content);
    const auto* shapeB = std::get_if<ShapeContent>(&b.content);
    if (shapeA && shapeB && !shapeA->paths.sharesWith(shapeB->paths)
        && contentPoints(a) > OutlineCache::deferredPoints)
        return false;
    return a.content == b.content;
}

// Whether two items have the same outline about their corners: everything the outline reads
// except the place.
bool sameShape(const JobItem& a, const JobItem& b)
{
    return a.width == b.width && a.height == b.height && a.rotation == b.rotation && a.flipX == b.flipX
        && a.flipY == b.flipY && a.cornerRadius == b.cornerRadius && a.textStyle == b.textStyle
        && sameContent(a, b);
}

// A shape's outlines hashed from a bounded sample of their points (a few outlines spread over the
// list, a few points spread over each): equal outlines still hash equal, and a shape of millions of
// points costs the same as a small one. Shapes whose samples agree are told apart by sameShape.
std::size_t sampledHash(const PolylineList& outlines, std::size_t seed)
{
    constexpr std::size_t outlinesLooked = 64;
    constexpr std::size_t pointsLooked = 16;
    seed = qHashMulti(seed, outlines.size());
    const std::size_t outlineStep = std::max<std::size_t>(1, outlines.size() / outlinesLooked);
    for (std::size_t index = 0; index < outlines.size(); index += outlineStep) {
        const Polyline& outline = outlines[index];
        seed = qHashMulti(seed, outline.closed, outline.points.size());
        const std::size_t pointStep = std::max<std::size_t>(1, outline.points.size() / pointsLooked);
        for (std::size_t point = 0; point < outline.points.size(); point += pointStep)
            seed = qHash(outline.points[point], seed);
    }
    return seed;
}

std::size_t shapeHash(const JobItem& item)
{
    // The same fields as sameShape; doubles plus 0.0 so that −0 hashes as 0.
    std::size_t seed = qHashMulti(0, item.width + 0.0, item.height + 0.0, item.rotation + 0.0, item.flipX,
                                  item.flipY, item.cornerRadius.has_value(), item.cornerRadius.value_or(0) + 0.0);
    seed = qHashMulti(seed, item.content.index());
    if (const auto* shape = std::get_if<ShapeContent>(&item.content))
        seed = sampledHash(shape->paths, seed);
    else
        seed = std::visit([seed](const auto& content) { return qHash(content, seed); }, item.content);
    return qHash(item.textStyle, seed);
}

// Levels of detail: a tolerance of 2^level mm; every point kept below the finest.
constexpr int finestLevel = -40;

double toleranceOf(int level)
{
    return level <= finestLevel ? 0 : std::ldexp(1.0, level);
}

// The points of a shape's own paths, counted without looking at them; none for other content and
// for rounded rectangles, whose outline replaces the paths.
// A text's outline is known only once it is laid out, glyph by glyph; a character of running
// prose in the default font flattens to about 280 points (spaces included; figures and serif
// faces to 500 or more), so a long text is laid out by the workers that draw it, never in the pass.
constexpr qsizetype textPointsPerCharacter = 300;

qsizetype contentPoints(const JobItem& item)
{
    if (const auto* text = std::get_if<TextContent>(&item.content))
        return qsizetype(text->text.size()) * textPointsPerCharacter;
    const auto* shape = std::get_if<ShapeContent>(&item.content);
    if (!shape || item.cornerRadius)
        return 0;
    qsizetype points = 0;
    for (const Polyline& outline : shape->paths)
        points += qsizetype(outline.points.size());
    return points;
}

OutlineCache::Measure measureOf(const std::vector<Polyline>& outlines)
{
    OutlineCache::Measure measure;
    for (const Polyline& outline : outlines) {
        const std::size_t count = outline.points.size();
        measure.points += qsizetype(count);
        if (count < 2)
            continue;
        const std::size_t segments = outline.closed ? count : count - 1;
        measure.segments += qsizetype(segments);
        for (std::size_t index = 0; index < segments; ++index) {
            const Point2 from = outline.points[index];
            const Point2 to = outline.points[(index + 1) % count];
            measure.rise += std::abs(to.y - from.y);
            measure.length += std::hypot(to.x - from.x, to.y - from.y);
        }
    }
    return measure;
}

QPainterPath pathOfOutlines(const std::vector<Polyline>& outlines, double tolerance)
{
    QPainterPath path;
    for (const Polyline& outline : outlines) {
        if (outline.points.empty())
            continue;
        const std::vector<Point2> points =
            tolerance > 0 ? OutlineCache::simplified(outline.points, outline.closed, tolerance) : outline.points;
        path.moveTo(points.front().x, points.front().y);
        for (std::size_t index = 1; index < points.size(); ++index)
            path.lineTo(points[index].x, points[index].y);
        if (outline.closed)
            path.closeSubpath();
    }
    return path;
}

// The square of the distance from a point to the segment between two others: the squares order
// as the distances do, without a square root for each of the many points a pass looks at.
double squaredDistanceToSegment(Point2 point, Point2 from, Point2 to)
{
    const Point2 along = to - from;
    const double length2 = along.x * along.x + along.y * along.y;
    double t = 0;
    if (length2 > 0)
        t = std::clamp(((point.x - from.x) * along.x + (point.y - from.y) * along.y) / length2, 0.0, 1.0);
    const Point2 off = point - (from + along * t);
    return off.x * off.x + off.y * off.y;
}

} // namespace

struct OutlineCache::Entry {
    JobItem shape; // the item at (0, 0), so that `Key` can compare shapes
    std::vector<Polyline> outlines; // relative to the corner, every point; none while deferred
    std::size_t hash = 0;
    Measure measure;
    quint64 serial = 0;
    // The path at the latest level of detail asked for; entries are shared by the designs that
    // hold the shape, and only the canvas's pass (one thread) asks.
    mutable int level = finestLevel - 1;
    mutable QPainterPath path;

    const QPainterPath& pathAt(int wanted) const
    {
        if (level != wanted) {
            path = measure.deferred ? QPainterPath() : pathOfOutlines(outlines, toleranceOf(wanted));
            level = wanted;
        }
        return path;
    }
};

bool OutlineCache::Key::operator==(const Key& other) const
{
    return hash == other.hash && sameShape(*item, *other.item);
}

OutlineCache::OutlineCache()
    : byShape_(pointBudget)
{
}

namespace {

std::vector<Polyline> outlinesAtCorner(const JobItem& item)
{
    JobItem atCorner = item;
    atCorner.x = 0;
    atCorner.y = 0;
    return GCodeGenerator::paths(atCorner);
}

} // namespace

QPainterPath OutlineCache::outlineOf(const JobItem& item)
{
    return pathOfOutlines(outlinesAtCorner(item), 0);
}

QPainterPath OutlineCache::pathOf(const Entry& entry, double tolerance)
{
    if (entry.measure.deferred)
        return pathOfOutlines(GCodeGenerator::paths(entry.shape), tolerance);
    return pathOfOutlines(entry.outlines, tolerance);
}

double OutlineCache::tolerance() const
{
    return toleranceOf(level_);
}

std::vector<Point2> OutlineCache::simplified(const std::vector<Point2>& points, bool closed, double tolerance)
{
    if (points.size() <= 2 || !(tolerance > 0))
        return points;
    // A closed outline is walked from its first point back to it.
    std::vector<Point2> chain = points;
    if (closed)
        chain.push_back(points.front());
    std::vector<bool> kept(chain.size(), false);
    kept.front() = kept.back() = true;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, chain.size() - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        double farthest = -1;
        std::size_t at = first;
        for (std::size_t index = first + 1; index < last; ++index) {
            const double off = squaredDistanceToSegment(chain[index], chain[first], chain[last]);
            if (off > farthest) {
                farthest = off;
                at = index;
            }
        }
        if (farthest > tolerance * tolerance) {
            kept[at] = true;
            spans.push_back({first, at});
            spans.push_back({at, last});
        }
    }
    if (closed)
        kept.pop_back();
    std::vector<Point2> result;
    for (std::size_t index = 0; index < points.size(); ++index) {
        if (kept[index])
            result.push_back(points[index]);
    }
    return result;
}

int OutlineCache::levelOf(double tolerance)
{
    if (!(tolerance > 0) || !std::isfinite(tolerance))
        return finestLevel;
    return std::max(int(std::floor(std::log2(tolerance))), finestLevel + 1);
}

std::shared_ptr<const OutlineCache::Entry> OutlineCache::entryFor(const JobItem& item)
{
    if (const auto known = byID_.constFind(item.id); known != byID_.cend() && sameShape((*known)->shape, item))
        return *known;

    const std::size_t hash = shapeHash(item);
    if (const auto* shared = byShape_.object(Key{&item, hash, nullptr}))
        return *shared;

    auto entry = std::make_shared<Entry>();
    entry->shape = item;
    entry->shape.x = 0;
    entry->shape.y = 0;
    entry->hash = hash;
    entry->serial = ++shapesMade_;
    if (const qsizetype points = contentPoints(item); points > deferredPoints) {
        entry->measure.points = points;
        entry->measure.deferred = true;
    } else {
        entry->outlines = outlinesAtCorner(item);
        entry->measure = measureOf(entry->outlines);
    }
    const qsizetype cost = std::max<qsizetype>(entry->measure.points, 1);
    byShape_.insert(Key{&entry->shape, hash, entry}, new std::shared_ptr<const Entry>(entry), cost);
    return entry;
}

const std::vector<const QPainterPath*>& OutlineCache::outlines(const std::vector<JobItem>& items, double tolerance)
{
    const int level = levelOf(tolerance);
    if (current_ && level == level_ && entries_.size() == items.size())
        return paths_;

    std::vector<std::shared_ptr<const Entry>> entries;
    entries.reserve(items.size());
    for (const JobItem& item : items)
        entries.push_back(item.isImage() ? nullptr : entryFor(item));

    byID_.clear();
    byID_.reserve(qsizetype(items.size()));
    paths_.clear();
    paths_.reserve(items.size());
    shapes_.clear();
    shapes_.reserve(items.size());
    measures_.clear();
    measures_.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (entries[index])
            byID_.insert(items[index].id, entries[index]);
        paths_.push_back(entries[index] ? &entries[index]->pathAt(level) : &emptyPath());
        shapes_.push_back(entries[index] ? entries[index]->serial : 0);
        measures_.push_back(entries[index] ? entries[index]->measure : Measure{});
    }
    entries_ = std::move(entries);
    level_ = level;
    current_ = true;
    return paths_;
}

} // namespace kc
