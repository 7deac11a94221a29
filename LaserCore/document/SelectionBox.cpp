#include "LaserCore/document/SelectionBox.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kc::SelectionBox {

namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180;

// (x, y) turned by the angle about the origin.
Point2 turn(Point2 v, double degrees)
{
    const double theta = degrees * radiansPerDegree;
    const double c = std::cos(theta), s = std::sin(theta);
    return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// How far each dragged edge may go before it crosses the limit.
struct Room {
    std::optional<double> width;
    std::optional<double> height;
};

Room roomWithin(const Rect& frame, const Rect& limit, BoxHandles::Pull pull)
{
    Room room;
    if (pull.x == -1)
        room.width = frame.maxX() - limit.minX();
    else if (pull.x == 1)
        room.width = limit.maxX() - frame.minX();
    if (pull.y == -1)
        room.height = frame.maxY() - limit.minY();
    else if (pull.y == 1)
        room.height = limit.maxY() - frame.minY();
    return room;
}

} // namespace

Point2 position(BoxHandle handle, const Rect& frame, double rotation)
{
    const BoxHandles::Pull pull = BoxHandles::pull(handle);
    const Point2 offset(pull.x * frame.width / 2, pull.y * frame.height / 2);
    return frame.center() + turn(offset, rotation);
}

Rect resized(const Rect& frame, double rotation, BoxHandle handle, Point2 pointer, bool keepProportions,
             const std::optional<Rect>& limit, const std::function<double(double)>& snap)
{
    const BoxHandles::Pull pull = BoxHandles::pull(handle);
    const double w = frame.width, h = frame.height;
    const Point2 c = frame.center();
    const bool upright = std::fmod(rotation, 360.0) == 0;
    const bool snaps = upright && static_cast<bool>(snap);

    // The pointer in the frame's own axes, relative to its centre.
    const Point2 local = turn(pointer - c, -rotation);
    double newWidth = w, newHeight = h;
    if (pull.x != 0) {
        const double lx = snaps ? snap(c.x + local.x) - c.x : local.x;
        newWidth = w / 2 + pull.x * lx;
    }
    if (pull.y != 0) {
        const double ly = snaps ? snap(c.y + local.y) - c.y : local.y;
        newHeight = h / 2 + pull.y * ly;
    }

    // Dragged past the opposite edge, the frame stays a small frame against it instead of flipping.
    newWidth = std::max(newWidth, minSide);
    newHeight = std::max(newHeight, minSide);

    const std::optional<Room> room = upright && limit ? std::optional(roomWithin(frame, *limit, pull)) : std::nullopt;
    if (room) {
        if (room->width)
            newWidth = std::min(newWidth, *room->width);
        if (room->height)
            newHeight = std::min(newHeight, *room->height);
    }

    if (keepProportions && BoxHandles::isCorner(handle) && w > 0 && h > 0) {
        // The one factor that best matches both dragged sizes.
        double k = (newWidth * w + newHeight * h) / (w * w + h * h);
        const double smallest = minSide / std::min(w, h);
        if (!(k > smallest))
            k = smallest;
        if (room) {
            k = std::min(k, *room->width / w);
            k = std::min(k, *room->height / h);
        }
        newWidth = k * w;
        newHeight = k * h;
    }

    const Point2 shift = turn({pull.x * (newWidth - w) / 2, pull.y * (newHeight - h) / 2}, rotation);
    const Point2 centre = c + shift;
    return Rect(centre.x - newWidth / 2, centre.y - newHeight / 2, newWidth, newHeight);
}

double angle(Point2 from, Point2 to)
{
    return std::atan2(to.y - from.y, to.x - from.x) / radiansPerDegree;
}

double turned(Point2 from, Point2 to, Point2 about, std::optional<double> step)
{
    const double degrees = angle(about, to) - angle(about, from);
    if (step && *step > 0)
        return std::round(degrees / *step) * *step;
    return degrees;
}

JobItem rotated(JobItem item, double degrees, Point2 about)
{
    const Point2 centre(item.x + item.width / 2, item.y + item.height / 2);
    const Point2 moved = about + turn(centre - about, degrees);
    item.x = moved.x - item.width / 2;
    item.y = moved.y - item.height / 2;
    item.rotation = normalised(item.rotation + degrees);
    return item;
}

double normalised(double degrees)
{
    double result = std::fmod(degrees, 360.0);
    if (result < 0)
        result += 360;
    // A tiny negative angle plus 360 rounds to 360 itself, which lies outside the range.
    if (result >= 360)
        result = 0;
    return result;
}

std::vector<JobItem> scaled(std::vector<JobItem> items, const Rect& from, const Rect& to)
{
    const double sx = from.width > 0 ? to.width / from.width : 1;
    const double sy = from.height > 0 ? to.height / from.height : 1;
    for (JobItem& item : items) {
        // An item turned a quarter lies with its own width along the bed's y axis.
        const double halfTurns = std::fmod(normalised(item.rotation), 180.0);
        const bool quarterTurned = std::abs(halfTurns - 90) <= 0.001;
        const Point2 centre(item.x + item.width / 2, item.y + item.height / 2);
        const double width = item.width * (quarterTurned ? sy : sx);
        const double height = item.height * (quarterTurned ? sx : sy);
        const Point2 moved(to.minX() + (centre.x - from.minX()) * sx, to.minY() + (centre.y - from.minY()) * sy);
        item.width = width;
        item.height = height;
        item.x = moved.x - width / 2;
        item.y = moved.y - height / 2;
    }
    return items;
}

} // namespace kc::SelectionBox
