// The dragonfly, the heart ornament and the slate coaster.
#include "LaserCore/designs/ArtLibrary.h"
#include "LaserCore/designs/StarterProjects.h"
#include "LaserCore/designs/StarterProjectsParts.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/VectorPath.h"

#include <algorithm>
#include <cmath>

namespace kc::StarterProjects {

namespace {

// Outlines made of straight runs and cubic curves, each curve sampled at 18 points after its
// start point.
class OutlinePen {
public:
    // The start point goes in at once, so points_ is never empty when curve reads its last point.
    explicit OutlinePen(Point2 start) : points_{start} {}

    OutlinePen& to(Point2 point)
    {
        points_.push_back(point);
        return *this;
    }

    // Continues from the last point added, so the order of calls is the order of the outline. The
    // end point becomes the start of whatever follows.
    OutlinePen& curve(Point2 c1, Point2 c2, Point2 end)
    {
        // A copy, not a reference: push_back below changes which point is last and may move the
        // whole buffer.
        const Point2 start = points_.back();
        // Begins at 1 because the start point is already stored, and reaches t = 1 at k = 18, the
        // curve's end. Dividing by 18.0 keeps the fraction; an integer 18 would give 0 for every
        // step but the last.
        for (int k = 1; k <= 18; ++k)
            points_.push_back(VectorMath::bezier(start, c1, c2, end, k / 18.0));
        return *this;
    }

    // Moves the points out, so it has to be the last call on a pen.
    Polyline closed() { return closedOutline(std::move(points_)); }

private:
    std::vector<Point2> points_;
};

// Balsa is cut at its preset's power and speed, but always in two passes.
Layer balsaCutLayer(const MachineProfile& profile)
{
    // Power 80 and speed 1500 hold only when the profile has no line preset for "Balsa".
    Layer layer = DesignParts::layer(QStringLiteral("Cut"), LayerMode::line, 80, 1500);
    if (const MaterialPreset* preset = parts::firstPreset(profile, QStringLiteral("Balsa"), LayerMode::line))
        layer.apply(*preset);
    // Set after apply, so that two passes stand whatever the preset brought along.
    layer.passes = 2;
    return layer;
}

Polyline circle(double diameter, Point2 shift)
{
    Polyline outline = Shapes::ellipse(diameter, diameter, 96).front();
    for (Point2& p : outline.points)
        p = p + shift;
    return outline;
}

} // namespace

// The closed flag already joins the last point to the first, so a repeated start would add a side
// of no length. The tolerance absorbs rounding in a curve's computed end point. The size check
// keeps a lone point and stops an empty list from being read; at most one point is dropped.
Polyline closedOutline(std::vector<Point2> points)
{
    if (points.size() > 1 && std::abs(points.back().x - points.front().x) <= 1e-9 &&
        std::abs(points.back().y - points.front().y) <= 1e-9)
        points.pop_back();
    return Polyline{std::move(points), true};
}

std::vector<Polyline> dragonflyWings(double sheet)
{
    // The second half retraces the first in reverse with every y negated, control points included.
    // A change to one half needs its mirror image in the other, or the wings lose the symmetry
    // that makeDragonfly relies on.
    const Polyline wings = OutlinePen({-12, 0})
                               .to({-12, 3})
                               .curve({-16, 20}, {-13, 55}, {-5, 60})
                               .curve({2, 62}, {2, 30}, {0, 6})
                               .curve({2, 30}, {6, 57}, {13, 55})
                               .curve({19, 52}, {15, 20}, {12, 3})
                               .to({12, -3})
                               .curve({15, -20}, {19, -52}, {13, -55})
                               .curve({6, -57}, {2, -30}, {0, -6})
                               .curve({2, -30}, {2, -62}, {-5, -60})
                               .curve({-13, -55}, {-16, -20}, {-12, -3})
                               .to({-12, 0})
                               .closed();
    // 0.4 mm longer than the body's tab and 0.2 mm wider than the balsa.
    const double h = (sheet + 0.2) / 2;
    // For 2 mm balsa h is 1.1, so the slot is 16.4 × 2.2 mm, centred on the origin.
    return {wings, Polyline{{{-8.2, -h}, {8.2, -h}, {8.2, h}, {-8.2, h}}, true}};
}

// The sheet thickness sets only the height of the tab: with 2 mm it rises from y = 6 to y = 8,
// enough to fill the depth of the wings' slot. It runs from x = -34 to -18, 16 mm, and has to stay
// shorter than the slot in dragonflyWings.
std::vector<Polyline> dragonflyBody(double sheet)
{
    const Polyline body = OutlinePen({-57, 0})
                              .curve({-57, -8}, {-47, -9}, {-42, -6})
                              .to({-12, -6})
                              .curve({-6, -6}, {-4, -2}, {0, -2})
                              .to({50, -1.5})
                              .curve({56, -1.5}, {56, 1.5}, {50, 1.5})
                              .to({0, 2})
                              .curve({-4, 2}, {-6, 6}, {-12, 6})
                              .to({-18, 6}) // the tab that goes through the wings' slot
                              .to({-18, 6 + sheet})
                              .to({-34, 6 + sheet})
                              .to({-34, 6})
                              .to({-42, 6})
                              .curve({-47, 9}, {-57, 8}, {-57, 0})
                              .closed();
    return {body, circle(3, {-52, 0.5})};
}

Document makeDragonfly(const MachineProfile& profile, const std::optional<QByteArray>&)
{
    const Layer cut = balsaCutLayer(profile);
    // Turned on their side, so that the wings span the x direction above the body.
    const std::vector<Polyline> wings =
        mapPoints(dragonflyWings(dragonflySheetMM), [](Point2 p) { return Point2(p.y, p.x); });
    const std::vector<Polyline> body = dragonflyBody(dragonflySheetMM);
    // Measured after the turn, so width is the span from wing tip to wing tip, at least 120 mm.
    // The body is narrower, which keeps the centring offset below positive; the wings start 6 mm
    // above the body's top.
    const Rect wingBounds = parts::boundsOf(wings);
    const Rect bodyBounds = parts::boundsOf(body);
    return DesignParts::document(
        {cut}, {parts::shapeAt(QStringLiteral("Wings"), cut, wings, 0, bodyBounds.height + 6),
                parts::shapeAt(QStringLiteral("Body"), cut, body, (wingBounds.width - bodyBounds.width) / 2, 0)});
}

Document makeHeartOrnament(const MachineProfile& profile, const std::optional<QByteArray>&)
{
    const Layer cut = balsaCutLayer(profile);
    const std::vector<ArtLibrary::Design>& designs = ArtLibrary::designs();
    const auto heart = std::find_if(designs.begin(), designs.end(),
                                    [](const ArtLibrary::Design& d) { return d.name == QStringLiteral("Heart"); });
    // Without this check the code below would dereference the end iterator; the result is then a
    // document with the layer and no items.
    if (heart == designs.end()) // the library always holds it
        return DesignParts::document({cut}, {});
    const Rect bounds = Shapes::bounds(heart->paths);
    // One factor for both axes keeps the heart's proportions at a width of 60 mm; the height
    // follows from it.
    const double scale = 60 / bounds.width;
    const double height = bounds.height * scale;
    // Shifts the minimum corner to (0, 0) before scaling. The hole is added afterwards, so its 5
    // mm is not scaled; its 27.5 is half the width, 30, less the radius, 2.5.
    std::vector<Polyline> outlines = mapPoints(heart->paths, [&](Point2 p) {
        return Point2((p.x - bounds.minX()) * scale, (p.y - bounds.minY()) * scale);
    });
    // A 5 mm hanging hole on the middle line, below the dip between the lobes.
    outlines.push_back(circle(5, {27.5, 0.62 * height}));
    return DesignParts::document({cut},
                                 {DesignParts::shapeItem(QStringLiteral("Heart"), cut, outlines, Rect(0, 0, 60, height))});
}

Document makeSlateCoaster(const MachineProfile& profile, const std::optional<QByteArray>& picture)
{
    Layer photo = DesignParts::layer(QStringLiteral("Photo"), LayerMode::image, 35, 3000);
    if (const MaterialPreset* preset = parts::firstPreset(profile, QStringLiteral("Slate"), LayerMode::image)) {
        // Copies three fields instead of calling apply, so nothing else in the preset reaches this
        // layer.
        photo.powerPercent = preset->powerPercent;
        photo.speed = preset->speed;
        photo.passes = preset->passes;
    }
    photo.lineInterval = 0.07;
    std::vector<JobItem> items;
    // Tests only whether a picture was handed over; an empty byte array still adds an item.
    if (picture) {
        // Slate marks light: the picture is burned as its negative.
        ImageAdjustments adjustments;
        adjustments.invert = true;
        // On the 100 mm coaster named in the project's text, 90 mm leaves a 5 mm margin all round
        // once centred.
        items.push_back(
            DesignParts::imageItem(QStringLiteral("Kestrelcut"), photo, *picture, adjustments, Rect(0, 0, 90, 90)));
    }
    return DesignParts::document({photo}, std::move(items));
}

} // namespace kc::StarterProjects
