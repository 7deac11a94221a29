#pragma once

#include "LaserCore/document/JobItem.h"

#include <QCache>
#include <QHash>
#include <QPainterPath>
#include <QUuid>

#include <cstddef>
#include <memory>
#include <vector>

namespace kc {

// Every item's outline as a painter path, so that a repaint converts no points and lays out no
// text. A path is in bed millimetres relative to the item's (x, y) corner: an item that moves
// keeps its path, and the painter places it. Paths are shared by items of the same shape and
// kept while they fit a budget of outline points.
//
// Paths are drawn at the detail the screen can show: points that lie closer than a tolerance to
// the line through the points kept around them are left out (a fraction of a screen point, so
// the picture is the same). Text outlines hold thousands of points that a small item shows in a
// few pixels, and drawing every one of them would cost far more than the picture needs. The
// tolerance is taken down to a power of two, so zooming recomputes the paths only at each
// doubling.
class OutlineCache {
public:
    // Outline points kept beyond those of the current design.
    static constexpr qsizetype pointBudget = 4'000'000;
    // A shape holding more points than this is not outlined on the calling thread: its path stays
    // empty, and whoever draws it works its outline out elsewhere (`pathOf`).
    static constexpr qsizetype deferredPoints = 100'000;

    struct Entry;
    // What drawing an outline costs, in millimetres, whatever the scale: its segments, how far
    // they reach up and down all together (each one crosses that many rows of pixels per
    // millimetre of scale) and their length. A deferred outline is known only by its points.
    struct Measure {
        qsizetype points = 0;
        qsizetype segments = 0;
        double rise = 0;
        double length = 0;
        bool deferred = false;
    };

    OutlineCache();

    // The design's items changed: the next `outlines` call looks at them again.
    void designChanged() { current_ = false; }

    // One path per item, in item order, with its points at most `tolerance` mm off the outline
    // (0: every point); an empty path for pictures and for items with nothing to outline. Valid
    // until the next call.
    const std::vector<const QPainterPath*>& outlines(const std::vector<JobItem>& items, double tolerance = 0);

    // Which shape each path of the latest `outlines` call shows, as a number no other shape is
    // ever given (0 for pictures and items with nothing to outline), with the level of detail: a
    // key under which a drawing of the path may be kept.
    const std::vector<quint64>& shapes() const { return shapes_; }
    int level() const { return level_; }
    // The measure of each path of the latest `outlines` call, and the shape it is drawn from (null
    // for pictures): a value that any thread may read, for `pathOf`.
    const std::vector<Measure>& measures() const { return measures_; }
    const std::vector<std::shared_ptr<const Entry>>& entries() const { return entries_; }
    // The tolerance of the latest `outlines` call's level of detail (0: every point).
    double tolerance() const;

    // A shape's path relative to its corner at `tolerance`, worked out afresh: any thread, the
    // entry is only read.
    static QPainterPath pathOf(const Entry& entry, double tolerance);

    // The outline of one item, relative to its corner, every point kept.
    static QPainterPath outlineOf(const JobItem& item);

    // The points of a polyline that keep it within `tolerance` of where it was (its ends, and for
    // a closed one its first point, always among them).
    static std::vector<Point2> simplified(const std::vector<Point2>& points, bool closed, double tolerance);

private:
    // A shape by value (the item's fields its outline depends on) and its hash.
    struct Key {
        const JobItem* item = nullptr;
        std::size_t hash = 0;
        std::shared_ptr<const Entry> owner; // set on the cache's own copy of a key
        bool operator==(const Key& other) const;
    };
    friend std::size_t qHash(const Key& key, std::size_t seed) noexcept { return key.hash ^ seed; }

    std::shared_ptr<const Entry> entryFor(const JobItem& item);

    static int levelOf(double tolerance);

    QCache<Key, std::shared_ptr<const Entry>> byShape_;
    QHash<QUuid, std::shared_ptr<const Entry>> byID_;  // the items of the latest design
    std::vector<std::shared_ptr<const Entry>> entries_; // by item index, for the latest design
    std::vector<const QPainterPath*> paths_;
    std::vector<quint64> shapes_;
    std::vector<Measure> measures_;
    quint64 shapesMade_ = 0;
    int level_ = 0;
    bool current_ = false;
};

} // namespace kc
