#pragma once

#include "LaserCore/base/UserError.h"
#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Point2.h"
#include "LaserCore/geometry/Polyline.h"

#include <QByteArray>

#include <optional>
#include <vector>

namespace kc {

// Turning a picture into closed outlines: the dark shapes of a picture with their holes, or the
// silhouette of its subject taken from its transparency. Outlines come out in picture units: x
// from 0 (left edge) to 1 (right edge), y from 0 (bottom edge) up to the picture's aspect
// (height ÷ width) at the top edge; outer outlines run anticlockwise, holes clockwise.
// Pure functions on values, safe to run on any thread; callers trace off the UI thread.
namespace Trace {

inline constexpr int outlineDecodeSize = 1600;
inline constexpr int silhouetteDecodeSize = 1200;

// Why tracing failed; what() is the user's sentence.
class Failure : public UserError {
public:
    enum class Kind { unreadable, nothingFound };

    explicit Failure(Kind kind);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

// The outlines of the dark shapes (holes included). Detail runs from 0 to 1: higher keeps smaller
// shapes. Light artwork on a transparent background is traced as if it were dark on white.
std::vector<Polyline> outlines(const QByteArray& data, double detail);

// The outline of everything that is not transparent (and, with whiteIsBackground, not near-white
// either); with holes, the holes inside it too.
std::vector<Polyline> silhouette(const QByteArray& data, bool holes, bool whiteIsBackground);

// Height ÷ width of the upright picture; nothing when it is not a picture.
std::optional<double> aspect(const QByteArray& data);

// The outlines laid onto the item's frame on the bed: the picture's full width and height fill
// the frame, then the item's flips and rotation apply.
std::vector<Polyline> onBed(const std::vector<Polyline>& outlines, double aspect, const JobItem& item);

// Signed area of the closed outline through the points: positive when they run anticlockwise.
double area(const std::vector<Point2>& points);

// Smallest area (in squared picture widths) an outline needs to be kept at that detail.
double minimumArea(double detail);

// The points simplified by Ramer–Douglas–Peucker: every point left out lies within `tolerance`
// of the line that replaces it; the end points always stay.
std::vector<Point2> simplified(const std::vector<Point2>& points, double tolerance);

} // namespace Trace

} // namespace kc
