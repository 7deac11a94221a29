#include "app/model/canvas/OutlineCache.h"

#include "LaserCore/gcode/GCodeGenerator.h"

#include <QHashFunctions>

namespace kc {

namespace {

const QPainterPath& emptyPath()
{
    static const QPainterPath empty;
    return empty;
}

// Whether two items have the same outline about their corners: everything the outline reads
// except the place.
bool sameShape(const JobItem& a, const JobItem& b)
{
    return a.width == b.width && a.height == b.height && a.rotation == b.rotation && a.flipX == b.flipX
        && a.flipY == b.flipY && a.cornerRadius == b.cornerRadius && a.content == b.content
        && a.textStyle == b.textStyle;
}

std::size_t shapeHash(const JobItem& item)
{
    // The same fields as sameShape; doubles plus 0.0 so that −0 hashes as 0.
    std::size_t seed = qHashMulti(0, item.width + 0.0, item.height + 0.0, item.rotation + 0.0, item.flipX,
                                  item.flipY, item.cornerRadius.has_value(), item.cornerRadius.value_or(0) + 0.0);
    seed = std::visit([seed](const auto& content) { return qHash(content, seed); }, item.content);
    return qHash(item.textStyle, seed);
}

} // namespace

struct OutlineCache::Entry {
    JobItem shape; // the item at (0, 0), so that `Key` can compare shapes
    QPainterPath path;
    std::size_t hash = 0;
};

bool OutlineCache::Key::operator==(const Key& other) const
{
    return hash == other.hash && sameShape(*item, *other.item);
}

OutlineCache::OutlineCache()
    : byShape_(elementBudget)
{
}

QPainterPath OutlineCache::outlineOf(const JobItem& item)
{
    JobItem atCorner = item;
    atCorner.x = 0;
    atCorner.y = 0;
    QPainterPath path;
    for (const Polyline& outline : GCodeGenerator::paths(atCorner)) {
        if (outline.points.empty())
            continue;
        path.moveTo(outline.points.front().x, outline.points.front().y);
        for (std::size_t index = 1; index < outline.points.size(); ++index)
            path.lineTo(outline.points[index].x, outline.points[index].y);
        if (outline.closed)
            path.closeSubpath();
    }
    return path;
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
    entry->path = outlineOf(item);
    entry->hash = hash;
    const qsizetype cost = std::max<qsizetype>(entry->path.elementCount(), 1);
    byShape_.insert(Key{&entry->shape, hash, entry}, new std::shared_ptr<const Entry>(entry), cost);
    return entry;
}

const std::vector<const QPainterPath*>& OutlineCache::outlines(const std::vector<JobItem>& items)
{
    if (current_ && entries_.size() == items.size())
        return paths_;

    std::vector<std::shared_ptr<const Entry>> entries;
    entries.reserve(items.size());
    for (const JobItem& item : items)
        entries.push_back(item.isImage() ? nullptr : entryFor(item));

    byID_.clear();
    byID_.reserve(qsizetype(items.size()));
    paths_.clear();
    paths_.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (entries[index])
            byID_.insert(items[index].id, entries[index]);
        paths_.push_back(entries[index] ? &entries[index]->path : &emptyPath());
    }
    entries_ = std::move(entries);
    current_ = true;
    return paths_;
}

} // namespace kc
