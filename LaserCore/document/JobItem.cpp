#include "LaserCore/document/JobItem.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kc {

namespace {

struct Turn {
    double cosine;
    double sine;
};

Turn turnOf(double degrees)
{
    const double theta = degrees * std::numbers::pi / 180.0;
    return {std::cos(theta), std::sin(theta)};
}


} // namespace

bool JobItem::isTransformed() const
{
    // fmod keeps the dividend's sign, so −360, 360 and 720 all leave 0; NaN stays NaN (≠ 0).
    // Most items stand unturned, and this is asked of every item at every change of the
    // selection: a rotation of 0 is taken without the division.
    return (rotation != 0 && std::fmod(rotation, 360.0) != 0) || flipX || flipY;
}

JobItem::Transform::Transform(const JobItem& item)
    : centre_(item.frame().center()), flipX_(item.flipX), flipY_(item.flipY)
{
    const Turn turn = turnOf(item.rotation);
    cosine_ = turn.cosine;
    sine_ = turn.sine;
}

Point2 JobItem::transform(Point2 local) const
{
    return Transform(*this)(local);
}

Point2 JobItem::untransform(Point2 bed) const
{
    const Point2 c = frame().center();
    const Point2 d = bed - c;
    const Turn turn = turnOf(rotation);
    double ex = d.x * turn.cosine + d.y * turn.sine;
    double ey = -d.x * turn.sine + d.y * turn.cosine;
    if (flipX)
        ex = -ex;
    if (flipY)
        ey = -ey;
    return {c.x + ex, c.y + ey};
}

Rect JobItem::bounds() const
{
    if (!isTransformed())
        return frame();
    const Point2 corners[] = {transform({x, y}), transform({x + width, y}),
                              transform({x + width, y + height}), transform({x, y + height})};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point2& corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

std::optional<std::vector<Polyline>> JobItem::clipOnBed() const
{
    if (!clip)
        return std::nullopt;
    return mapPoints(*clip, [this](Point2 unit) {
        return transform({x + unit.x * width, y + unit.y * height});
    });
}

std::vector<Polyline> JobItem::unitClip(const std::vector<Polyline>& bedOutlines) const
{
    // A frame of zero size divides by a tiny width instead: large but finite coordinates.
    const double w = std::max(width, 0.000000001);
    const double h = std::max(height, 0.000000001);
    return mapPoints(bedOutlines, [&](Point2 bed) {
        const Point2 local = untransform(bed);
        return Point2((local.x - x) / w, (local.y - y) / h);
    });
}

std::vector<JobItem> relinkingText(std::vector<JobItem> copies, const std::vector<JobItem>& sources)
{
    if (copies.size() != sources.size())
        return copies;
    QHash<QUuid, QUuid> copyOf;
    for (std::size_t i = 0; i < sources.size(); ++i)
        copyOf.insert(sources[i].id, copies[i].id); // a later source with the same id wins
    for (JobItem& copy : copies) {
        auto& onPath = copy.textStyle.onPath;
        if (!onPath || !onPath->shapeID)
            continue;
        const auto found = copyOf.constFind(*onPath->shapeID);
        if (found != copyOf.constEnd())
            onPath->shapeID = found.value();
    }
    return copies;
}

} // namespace kc
