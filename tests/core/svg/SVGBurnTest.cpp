// What imported drawings burn: small SVG files through the import and through generation to
// G-code for the V3, checked where the laser fires.
#include "LaserCore/document/Shapes.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/profiles/MachineCatalogue.h"
#include "LaserCore/svg/SVGImporter.h"

#include "SVGTestSupport.h"
#include "tests/support/GCodeMoves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace kc;
using namespace kc::SVGImporter;
using kc::test::importText;
using kc::test::millimetreSVG;

namespace {

constexpr double margin = 10;       // mm from the bed's corner to the drawing, as the design places it
constexpr double hatchInterval = 0.2;

// The design an import becomes: one item per part at its real size, engrave parts on a fill
// layer and cut parts on a line layer.
Document designOf(const Result& result)
{
    Layer fill;
    fill.id = QUuid::createUuid();
    fill.name = QStringLiteral("Engrave");
    fill.mode = LayerMode::fill;
    fill.powerPercent = 40;
    fill.speed = 3000;
    fill.lineInterval = hatchInterval;
    Layer line = fill;
    line.id = QUuid::createUuid();
    line.name = QStringLiteral("Cut");
    line.mode = LayerMode::line;
    line.speed = 600;

    Document design;
    design.layers = {fill, line};
    for (const Part& part : result.parts) {
        const Rect bounds = Shapes::bounds(part.paths);
        JobItem item;
        item.id = QUuid::createUuid();
        item.name = part.color;
        item.layerID = part.engrave ? fill.id : line.id;
        item.content = ShapeContent{Shapes::normalised(part.paths)};
        item.x = bounds.x + margin;
        item.y = bounds.y + margin;
        item.width = std::max(0.01, bounds.width);
        item.height = std::max(0.01, bounds.height);
        design.items.push_back(std::move(item));
    }
    return design;
}

GeneratedJob jobOf(const Result& result)
{
    return GCodeGenerator(MachineCatalogue::quorvaneV3()).generate(designOf(result));
}

using Move = test::GCodeMove;

// The moves made with the laser firing.
std::vector<Move> burningMoves(const GCodeLines& lines)
{
    std::vector<Move> moves = test::movesOf(lines);
    std::erase_if(moves, [](const Move& move) { return !move.burns(); });
    return moves;
}

double distance(Point2 p, const Move& move)
{
    const double dx = move.to.x - move.from.x;
    const double dy = move.to.y - move.from.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - move.from.x) * dx + (p.y - move.from.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (move.from.x + t * dx), p.y - (move.from.y + t * dy));
}

// Whether the laser fires within `reach` of the point.
bool burnsNear(const std::vector<Move>& moves, Point2 p, double reach)
{
    return std::any_of(moves.begin(), moves.end(), [&](const Move& move) { return distance(p, move) <= reach; });
}

// Where a point of a drawing made by millimetreSVG lands on the bed: turned so that y points up,
// moved with the drawing to the origin, then placed at the margin.
Point2 onBed(Point2 inFile, const std::string& document)
{
    const Rect drawn = Shapes::bounds(test::walk(document).output);
    return Point2(inFile.x - drawn.x + margin, (100 - inFile.y) - drawn.y + margin);
}

struct Probe {
    Point2 inFile;
    bool burns = false;
};

} // namespace

TEST(SVGBurn, FillsLinesAndOverlapsBurnWhatTheFileShows)
{
    const struct {
        const char* what;
        std::string body;
        bool engrave;               // the kind of its one part
        const char* color;
        std::size_t outlines;
        std::vector<Probe> probes;
    } cases[] = {
        {"a filled path without Z", R"x(<path d="M10 10 L50 10 L50 50 L10 50"/>)x", true, "#000000", 1,
         {{{30, 30}, true}, {{10, 30}, true}}},
        {"a heart without Z", R"x(<path fill="#c00" d="M30 50 C0 30 10 0 30 20 C50 0 60 30 30 50"/>)x", true,
         "#cc0000", 1, {{{30, 35}, true}, {{30, 10}, false}}},
        {"a line", R"x(<line x1="10" y1="10" x2="60" y2="10" stroke="#ff0000"/>)x", false, "#ff0000", 1,
         {{{35, 10}, true}}},
        {"a line without a stroke", R"x(<line x1="10" y1="10" x2="60" y2="10"/>)x", false, "#000000", 1,
         {{{35, 10}, true}}},
        {"an open polyline", R"x(<polyline points="10,10 30,10 60,10" stroke="green"/>)x", false, "#008000", 1,
         {{{20, 10}, true}, {{50, 10}, true}}},
        {"an open stroked path", R"x(<path d="M10 20 L60 20 M10 30 H60" stroke="#0000ff"/>)x", false,
         "#0000ff", 2, {{{35, 20}, true}, {{35, 30}, true}, {{35, 25}, false}}},
        {"a rect and a path of it from another corner", R"x(<rect x="10" y="10" width="40" height="40"/>
            <path d="M50 10 L50 50 L10 50 L10 10 Z"/>)x", true, "#000000", 1, {{{30, 30}, true}}},
        {"a rect and a path of it reversed", R"x(<rect x="10" y="10" width="40" height="40"/>
            <path d="M10 10 L10 50 L50 50 L50 10 Z"/>)x", true, "#000000", 1, {{{30, 30}, true}}},
        {"two overlapping squares drawn opposite ways", R"x(<path d="M10 10 H50 V50 H10 Z"/>
            <path d="M30 30 V70 H70 V30 Z"/>)x", true, "#000000", 1,
         {{{40, 40}, true}, {{20, 20}, true}, {{60, 60}, true}, {{60, 20}, false}}},
        {"an even-odd ring", R"x(<path fill-rule="evenodd" d="M10 10 H60 V60 H10 Z M25 25 H45 V45 H25 Z"/>)x",
         true, "#000000", 2, {{{35, 35}, false}, {{15, 35}, true}}},
        {"an even-odd ring set by its group's style",
         R"x(<g style="fill-rule:evenodd"><path d="M10 10 H60 V60 H10 Z M25 25 H45 V45 H25 Z"/></g>)x", true,
         "#000000", 2, {{{35, 35}, false}, {{15, 35}, true}}},
        {"a non-zero ring drawn the same way", R"x(<path d="M10 10 H60 V60 H10 Z M25 25 H45 V45 H25 Z"/>)x",
         true, "#000000", 2, {{{35, 35}, true}, {{15, 35}, true}}},
        {"a non-zero ring with its hole drawn the other way",
         R"x(<path d="M10 10 H60 V60 H10 Z M25 25 V45 H45 V25 Z"/>)x", true, "#000000", 2,
         {{{35, 35}, false}, {{15, 35}, true}}},
        {"an even-odd ring beside a square filling its hole",
         R"x(<path fill-rule="evenodd" d="M10 10 H60 V60 H10 Z M25 25 H45 V45 H25 Z"/>
            <rect x="30" y="30" width="10" height="10"/>)x", true, "#000000", 3,
         {{{35, 35}, true}, {{27, 35}, false}, {{15, 35}, true}}},
        {"a self-crossing even-odd star", R"x(<polygon fill-rule="evenodd" points="50,10 74,80 13,36 87,36 26,80"/>)x",
         true, "#000000", 0, {{{50, 50}, false}, {{50, 20}, true}}},
        {"the same star non-zero", R"x(<polygon points="50,10 74,80 13,36 87,36 26,80"/>)x", true, "#000000", 1,
         {{{50, 50}, true}, {{50, 20}, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string document = millimetreSVG(c.body);
        const Result result = importText(document);
        ASSERT_EQ(result.parts.size(), 1u);
        const Part& part = result.parts.front();
        EXPECT_EQ(part.engrave, c.engrave);
        EXPECT_EQ(part.color.toStdString(), c.color);
        if (c.outlines > 0) {
            EXPECT_EQ(part.paths.size(), c.outlines);
        }
        if (part.engrave) {
            for (const Polyline& outline : part.paths)
                EXPECT_TRUE(outline.closed && outline.points.size() >= 3);
        }

        const std::vector<Move> moves = burningMoves(jobOf(result).lines);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(burnsNear(moves, onBed(probe.inFile, document), hatchInterval), probe.burns)
                << "at " << probe.inFile.x << ", " << probe.inFile.y;
    }
}

TEST(SVGBurn, FillsWhoseLoopsWindOppositeWaysAreEngraved)
{
    // Loops wound opposite ways have signed areas that cancel; each is still filled, under
    // either rule. A line, or a closed outline enclosing nothing, is still cut.
    const struct {
        const char* what;
        std::string body;
        bool engrave;
        const char* color;
        std::vector<Probe> probes;
    } cases[] = {
        {"a figure eight", R"x(<path d="M50 50 C10 10 90 10 50 50 C10 90 90 90 50 50 Z"/>)x", true, "#000000",
         {{{50, 30}, true}, {{50, 70}, true}, {{20, 50}, false}}},
        {"a figure eight without Z", R"x(<path d="M50 50 C10 10 90 10 50 50 C10 90 90 90 50 50"/>)x", true,
         "#000000", {{{50, 30}, true}, {{50, 70}, true}}},
        {"a red infinity sign", R"x(<path fill="red" stroke="#00f"
            d="M50 50 C60 30 90 30 90 50 C90 70 60 70 50 50 C40 30 10 30 10 50 C10 70 40 70 50 50 Z"/>)x", true,
         "#ff0000", {{{75, 50}, true}, {{25, 50}, true}, {{50, 30}, false}}},
        {"a bow-tie", R"x(<path d="M20 20 L180 180 L180 20 L20 180 Z" transform="scale(0.5)"/>)x", true,
         "#000000", {{{25, 50}, true}, {{75, 50}, true}, {{50, 25}, false}, {{50, 75}, false}}},
        {"a bow-tie drawn the other way", R"x(<path d="M10 90 L90 10 L90 90 L10 10 Z"/>)x", true, "#000000",
         {{{25, 50}, true}, {{75, 50}, true}, {{50, 25}, false}}},
        {"an even-odd bow-tie", R"x(<path fill-rule="evenodd" d="M10 10 L90 90 L90 10 L10 90 Z"/>)x", true,
         "#000000", {{{25, 50}, true}, {{75, 50}, true}, {{50, 75}, false}}},
        {"an even-odd bow-tie as a polygon", R"x(<polygon fill="#0000ff" fill-rule="evenodd"
            points="10,10 90,90 90,10 10,90"/>)x", true, "#0000ff", {{{25, 50}, true}, {{75, 50}, true}}},
        {"a stroked open line", R"x(<path fill="none" stroke="#00f" d="M10 50 L90 50"/>)x", false, "#0000ff",
         {{{50, 50}, true}, {{50, 40}, false}}},
        {"a filled line", R"x(<path stroke="#00f" d="M10 50 L90 50"/>)x", false, "#0000ff", {{{50, 50}, true}}},
        {"a closed path enclosing nothing", R"x(<path stroke="#f00" d="M10 50 L90 50 L30 50 Z"/>)x", false,
         "#ff0000", {{{50, 50}, true}, {{50, 45}, false}}},
        {"a closed path doubling back, without a stroke", R"x(<path d="M10 10 L90 90 L10 10 Z"/>)x", false,
         "#000000", {{{50, 50}, true}, {{30, 70}, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string document = millimetreSVG(c.body);
        const Result result = importText(document);
        ASSERT_EQ(result.parts.size(), 1u);
        const Part& part = result.parts.front();
        EXPECT_EQ(part.engrave, c.engrave);
        EXPECT_EQ(part.color.toStdString(), c.color);

        const GeneratedJob job = jobOf(result);
        const std::vector<Move> moves = burningMoves(job.lines);
        for (const Probe& probe : c.probes)
            EXPECT_EQ(burnsNear(moves, onBed(probe.inFile, document), hatchInterval), probe.burns)
                << "at " << probe.inFile.x << ", " << probe.inFile.y;
    }
}

TEST(SVGBurn, AnOutlineDrawnTwiceIsCutOnce)
{
    const std::string once = R"x(<rect x="10" y="10" width="40" height="40" fill="none" stroke="#000"/>)x";
    const GeneratedJob single = jobOf(importText(millimetreSVG(once)));
    // The rect's corners listed from each corner, in both directions.
    const std::vector<std::string> corners{"10 10", "50 10", "50 50", "10 50"};
    std::vector<std::string> listings;
    for (std::size_t start = 0; start < 4; ++start)
        for (bool reversed : {false, true}) {
            std::string path;
            for (std::size_t k = 0; k < 4; ++k)
                path += (k == 0 ? "M" : " L") + corners[(start + (reversed ? 4 - k : k)) % 4];
            listings.push_back(path + " Z");
        }
    for (const std::string& path : listings) {
        SCOPED_TRACE(path);
        const Result twice = importText(
            millimetreSVG(once + R"x(<path fill="none" stroke="black" d=")x" + path + "\"/>"));
        ASSERT_EQ(twice.parts.size(), 1u);
        EXPECT_EQ(twice.parts.front().paths.size(), 1u);
        EXPECT_EQ(twice.paths.size(), 1u);
        EXPECT_EQ(jobOf(twice).lines.size(), single.lines.size());
    }
}

TEST(SVGBurn, ClippedAndMaskedElementsAreCounted)
{
    const struct {
        const char* what;
        std::string body;
        int clipped;
    } cases[] = {
        {"nothing clipped", R"x(<rect width="10" height="10"/>)x", 0},
        {"a clipped group of two shapes counts once",
         R"x(<clipPath id="c"><rect width="5" height="5"/></clipPath>
            <g clip-path="url(#c)"><rect width="10" height="10"/><circle cx="5" cy="5" r="3"/></g>)x", 1},
        {"a masked shape and a clipped one by style",
         R"x(<rect mask="url(#m)" width="10" height="10"/><rect style="clip-path:url(#c)" x="20" width="10" height="10"/>)x",
         2},
        {"a clip inside a clipped group counts with the group",
         R"x(<g clip-path="url(#c)"><rect clip-path="url(#d)" width="10" height="10"/></g>)x", 1},
        {"a clip of none, and a clipped group that draws nothing",
         R"x(<rect clip-path="none" width="10" height="10"/><g clip-path="url(#c)"><text>a</text></g>)x", 0},
        {"a clipped shape reached twice by reference",
         R"x(<defs><rect id="r" clip-path="url(#c)" width="10" height="10"/></defs>
            <use href="#r"/><use href="#r" x="20"/>)x", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(importText(millimetreSVG(c.body)).clippedElements, c.clipped);
    }
}

TEST(SVGBurn, OutlineKeysDoNotDependOnStartOrDirection)
{
    // Point texts whose order differs from the order of the points, so a start that moves while
    // it is looked for lands elsewhere.
    const std::vector<std::vector<Point2>> outlines{
        {{5, 5}, {1, 9}, {3, 2}, {1, 1}, {7, 0}},
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
        {{2, 2}, {1, 3}, {2, 2}, {1, 1}, {0, 2}}, // a point visited twice
        {{12.345, 1}, {1.5, 2.25}, {100, 0.01}, {9.99, 9.99}, {0.1, 50}, {33, 33}},
    };
    for (const std::vector<Point2>& points : outlines) {
        const std::string expected = outlineKey(Polyline{points, true});
        const std::size_t n = points.size();
        for (std::size_t start = 0; start < n; ++start) {
            for (bool reversed : {false, true}) {
                std::vector<Point2> turned;
                for (std::size_t k = 0; k < n; ++k)
                    turned.push_back(points[(start + (reversed ? n - k : k)) % n]);
                EXPECT_EQ(outlineKey(Polyline{turned, true}), expected)
                    << "start " << start << (reversed ? " reversed" : "");
            }
        }
        EXPECT_EQ(outlineKey(Polyline{std::vector<Point2>(points.rbegin(), points.rend()), false}),
                  outlineKey(Polyline{points, false}));
    }
}
