/*
 * Pins the built-in art designs to a fixed table, then checks where some outlines begin and that
 * repeated calls return the same list object. The table is matched by position, and the
 * starting-point test picks designs by the same positions, so inserting or reordering a design
 * breaks both. Outlines carry their role in their direction: positive signed area for an outer
 * boundary, negative for a hole. A reversed hole therefore also has a different first point, which
 * the second test makes visible.
 */
#include "LaserCore/designs/ArtLibrary.h"

#include "LaserCore/document/Shapes.h"

#include "DesignSamples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace kc;

namespace {

enum Role { outer, hole };

// at() throws on a bad index, so a shortened library fails the test instead of reading past the
// end.
const ArtLibrary::Design& design(std::size_t index) { return ArtLibrary::designs().at(index); }

// Angles run anticlockwise from the positive x axis, so 90 degrees is the top of the design.
Point2 polar(double radius, double degrees)
{
    const double angle = degrees * std::numbers::pi / 180;
    return {radius * std::cos(angle), radius * std::sin(angle)};
}

void expectNear(Point2 actual, Point2 expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-12) << what;
}

} // namespace

TEST(ArtLibrary, DesignsOutlinesAndRoles)
{
    const struct {
        const char* name;
        std::vector<std::pair<Role, std::size_t>> outlines; // role and point count
        Rect bounds;
    } expected[] = {
        {"Heart", {{outer, 120}}, Rect(-0.9412, -1, 2 * 0.9412, 1.701)},
        {"Star", {{outer, 10}}, Rect(-0.9511, -0.809, 2 * 0.9511, 1.809)},
        {"Paw", {{outer, 60}, {outer, 72}, {outer, 72}, {outer, 72}, {outer, 72}}, Rect(-0.72, -0.59, 1.44, 1.29)},
        {"Pine tree", {{outer, 15}}, Rect(-0.62, -0.55, 1.24, 1.55)},
        {"Mountains", {{outer, 5}, {hole, 6}}, Rect(-1, -0.4, 2, 1.15)},
        {"Moon", {{outer, 122}}, Rect(-1, -1, 1.25, 2)},
        {"Lightning", {{outer, 7}}, Rect(-0.45, -1, 0.95, 2)},
        {"Leaf", {{outer, 80}, {hole, 4}}, Rect(-0.5662, -0.9, 2 * 0.5662, 1.7575)},
        {"Round frame", {{outer, 72}, {hole, 72}}, Rect(-1, -1, 2, 2)},
        {"Badge", {{outer, 32}, {hole, 72}, {outer, 72}}, Rect(-1, -1, 2, 2)},
        {"Arrow", {{outer, 7}}, Rect(-1, -0.4, 2, 0.8)},
        {"Sun", {{outer, 24}, {hole, 72}, {outer, 72}}, Rect(-1, -1, 2, 2)},
    };
    const std::vector<ArtLibrary::Design>& designs = ArtLibrary::designs();
    // Must stop the test here on a mismatch, because the loop indexes the expected table by design
    // number.
    ASSERT_EQ(designs.size(), std::size(expected));
    for (std::size_t d = 0; d < designs.size(); ++d) {
        const ArtLibrary::Design& design = designs[d];
        const auto& e = expected[d];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(design.name, QString::fromUtf8(e.name));
        ASSERT_EQ(design.paths.size(), e.outlines.size());
        for (std::size_t k = 0; k < design.paths.size(); ++k) {
            const Polyline& outline = design.paths[k];
            EXPECT_TRUE(outline.closed) << "outline " << k;
            EXPECT_EQ(outline.points.size(), e.outlines[k].second) << "outline " << k;
            if (e.outlines[k].first == outer)
                EXPECT_GT(outline.signedArea(), 0) << "outline " << k << " is outer";
            else
                EXPECT_LT(outline.signedArea(), 0) << "outline " << k << " is a hole";
            // Designs live in the square from -1 to 1 on both axes; the slack only covers rounding
            // in sines and cosines.
            for (const Point2& p : outline.points)
                EXPECT_TRUE(std::abs(p.x) <= 1 + 1e-12 && std::abs(p.y) <= 1 + 1e-12) << p.x << ", " << p.y;
        }
        // The table holds bounds rounded to about four decimals, hence the wider 1e-4 tolerance.
        // Rect takes a corner and a size, so the heart's width of 2 * 0.9412 puts its right edge
        // at 0.9412.
        const Rect bounds = Shapes::bounds(design.paths);
        EXPECT_NEAR(bounds.minX(), e.bounds.minX(), 1e-4);
        EXPECT_NEAR(bounds.minY(), e.bounds.minY(), 1e-4);
        EXPECT_NEAR(bounds.maxX(), e.bounds.maxX(), 1e-4);
        EXPECT_NEAR(bounds.maxY(), e.bounds.maxY(), 1e-4);
    }
}

TEST(ArtLibrary, StartingPoints)
{
    const Polyline& heart = design(0).paths[0];
    // Sample 119 of 120 comes first and sample 0 last, since the heart is reversed: at t = 0 the
    // formula gives (0, 13 - 5 - 2 - 1) / 17 = (0, 5/17).
    const double t = 2 * std::numbers::pi * 119 / 120;
    expectNear(heart.points.front(),
               Point2(16 * std::pow(std::sin(t), 3),
                      13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t)) * (1.0 / 17),
               "the heart starts at the point made last");
    expectNear(heart.points.back(), Point2(0, 5.0 / 17), "and ends at the dip between the lobes");

    const Polyline& star = design(1).paths[0];
    expectNear(star.points[0], Point2(0, 1), "the star starts at the top tip");
    // Ten points lie 36 degrees apart, so the corner after the tip at 90 is at 126.
    expectNear(star.points[1], polar(0.42, 126), "then turns anticlockwise to the inner corner");

    const Polyline& frameHole = design(8).paths[1];
    // With 72 points the step is 5 degrees, so reversing 0, 5, ... 355 puts 355 first and 0 last.
    expectNear(frameHole.points.front(), polar(0.9, 355), "a reversed circle starts at 355°");
    expectNear(frameHole.points.back(), Point2(0.9, 0), "and ends where it was begun");

    const Polyline& toe = design(2).paths[1];
    expectNear(toe.points.front(), Point2(-0.55 + 0.17, 0.25), "circles start at angle 0 about their centre");

    const Polyline& moon = design(5).paths[0];
    expectNear(moon.points.front(), Point2(0, 1), "the crescent is anticlockwise as built");
    expectNear(moon.points[60], Point2(0, -1), "down the left side");
    // Points 61 to 121 remain after the lower tip, and 91 is the middle one.
    expectNear(moon.points[91], Point2(-0.5, 0), "back up the inner arc");
}

TEST(ArtLibrary, BuiltOnce)
{
    EXPECT_EQ(&ArtLibrary::designs(), &ArtLibrary::designs());
}
