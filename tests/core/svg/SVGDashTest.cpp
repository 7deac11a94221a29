// Dashed strokes: what a dashed line, fold or perforation in an SVG burns on the V3, read from the
// G-code as the laser's unbroken strokes, and how the dash values are read.
#include "LaserCore/document/Shapes.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/profiles/MachineCatalogue.h"
#include "LaserCore/svg/SVGDashes.h"
#include "LaserCore/svg/SVGImporter.h"

#include "SVGTestSupport.h"
#include "tests/support/GCodeMoves.h"
#include "tests/support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <stop_token>
#include <thread>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace kc;
using namespace kc::SVGImporter;

namespace {

constexpr double margin = 10; // mm from the bed's corner to the drawing
constexpr double pixelsPerMillimetre = 1 / 0.26458333333333334;

// 300 × 100 user units on 150 × 50 mm: one user unit is half a millimetre.
std::string halfMillimetreSVG(const std::string& body)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="150mm" height="50mm" viewBox="0 0 300 100">)" + body
        + "</svg>";
}

// The design an import becomes: every part an item at its real size on one line layer.
Document cutDesignOf(const Result& result)
{
    Layer line;
    line.id = QUuid::createUuid();
    line.name = QStringLiteral("Cut");
    line.mode = LayerMode::line;
    line.powerPercent = 80;
    line.speed = 600;
    Document design;
    design.layers = {line};
    for (const Part& part : result.parts) {
        const Rect bounds = Shapes::bounds(part.paths);
        JobItem item;
        item.id = QUuid::createUuid();
        item.name = part.color;
        item.layerID = line.id;
        item.content = ShapeContent{Shapes::normalised(part.paths)};
        item.x = bounds.x + margin;
        item.y = bounds.y + margin;
        item.width = std::max(0.01, bounds.width);
        item.height = std::max(0.01, bounds.height);
        design.items.push_back(std::move(item));
    }
    return design;
}

// One unbroken burn of the laser: the points it passes, in bed millimetres moved so that the
// job's burns start at (0, 0).
struct Stroke {
    std::vector<Point2> points;

    double length() const
    {
        double sum = 0;
        for (std::size_t i = 1; i < points.size(); ++i)
            sum += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
        return sum;
    }
};

// The burns of the job's G-code: consecutive firing moves that each start where the last ended.
std::vector<Stroke> strokesOf(const GCodeLines& lines)
{
    std::vector<Stroke> strokes;
    bool joined = false;
    for (const test::GCodeMove& move : test::movesOf(lines)) {
        if (!move.burns()) {
            joined = false;
            continue;
        }
        if (!joined || strokes.back().points.back() != move.from)
            strokes.push_back(Stroke{{move.from}});
        strokes.back().points.push_back(move.to);
        joined = true;
    }
    Rect bounds = Rect::nullRect();
    for (const Stroke& stroke : strokes)
        for (const Point2& point : stroke.points)
            bounds = bounds.united(point);
    for (Stroke& stroke : strokes)
        for (Point2& point : stroke.points)
            point = Point2(point.x - bounds.x, point.y - bounds.y);
    return strokes;
}

std::vector<Stroke> burnedStrokes(const std::string& document)
{
    const Result result = test::importText(document);
    return strokesOf(GCodeGenerator(MachineCatalogue::quorvaneV3()).generate(cutDesignOf(result)).lines);
}

// A dash the file draws: its points in the file's user units, y down.
using Dash = std::vector<Point2>;

// The dashes as the bed sees them: half a millimetre per unit, y up, moved to start at (0, 0).
std::vector<Stroke> onBed(const std::vector<Dash>& dashes)
{
    std::vector<Stroke> strokes;
    for (const Dash& dash : dashes) {
        Stroke stroke;
        for (const Point2& point : dash)
            stroke.points.push_back(Point2(point.x * 0.5, -point.y * 0.5));
        strokes.push_back(std::move(stroke));
    }
    Rect bounds = Rect::nullRect();
    for (const Stroke& stroke : strokes)
        for (const Point2& point : stroke.points)
            bounds = bounds.united(point);
    for (Stroke& stroke : strokes)
        for (Point2& point : stroke.points)
            point = Point2(point.x - bounds.x, point.y - bounds.y);
    return strokes;
}

bool near(Point2 a, Point2 b, double tolerance)
{
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

// Whether the burn runs from one end of the dash to the other (either way) and is as long.
bool burnsDash(const Stroke& burn, const Stroke& dash, double tolerance)
{
    const Point2 first = burn.points.front();
    const Point2 last = burn.points.back();
    const bool ends = (near(first, dash.points.front(), tolerance) && near(last, dash.points.back(), tolerance))
        || (near(first, dash.points.back(), tolerance) && near(last, dash.points.front(), tolerance));
    return ends && std::fabs(burn.length() - dash.length()) <= 2 * tolerance;
}

std::string describe(const std::vector<Stroke>& strokes)
{
    std::ostringstream text;
    for (const Stroke& stroke : strokes) {
        text << "\n  ";
        for (const Point2& point : stroke.points)
            text << '(' << point.x << ", " << point.y << ") ";
        text << "length " << stroke.length();
    }
    return text.str();
}

// Every expected dash is burned once, and nothing else.
void expectBurnedDashes(const std::vector<Stroke>& burned, const std::vector<Dash>& dashes)
{
    constexpr double tolerance = 0.002; // mm; the G-code writes three decimals
    const std::vector<Stroke> expected = onBed(dashes);
    ASSERT_EQ(burned.size(), expected.size()) << "burned:" << describe(burned) << "\nexpected:" << describe(expected);
    for (const Stroke& dash : expected)
        EXPECT_EQ(std::count_if(burned.begin(), burned.end(),
                                [&](const Stroke& burn) { return burnsDash(burn, dash, tolerance); }),
                  1)
            << "dash" << describe({dash}) << "\nburned:" << describe(burned);
}

// Dashes along the x axis at height y, given as their start and end x.
std::vector<Dash> along(double y, const std::vector<std::pair<double, double>>& spans)
{
    std::vector<Dash> dashes;
    for (const auto& [from, to] : spans)
        dashes.push_back({Point2(from, y), Point2(to, y)});
    return dashes;
}

} // namespace

TEST(SVGDashes, DashedStrokesAreCutAsTheirDashes)
{
    // Every line runs from x = 10 to x = 240 at y = 50: 230 user units, 115 mm.
    const std::vector<std::pair<double, double>> thirtyTwenty{{10, 40}, {60, 90}, {110, 140}, {160, 190}, {210, 240}};
    const struct {
        const char* what;
        std::string body;
        std::vector<Dash> dashes;
    } cases[] = {
        {"a line of 30 20: 230 = 4 × 50 + 30 gives five dashes of 30",
         R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="30 20"/>)x",
         along(50, thirtyTwenty)},
        {"the same line drawn backwards starts its dashes at its own start",
         R"x(<line x1="240" y1="50" x2="10" y2="50" stroke="#000" stroke-dasharray="30,20"/>)x",
         along(50, thirtyTwenty)},
        {"an offset of 10 shortens the first dash",
         R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="30 20" stroke-dashoffset="10"/>)x",
         along(50, {{10, 30}, {50, 80}, {100, 130}, {150, 180}, {200, 230}})},
        {"an offset of 40 starts in a gap",
         R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="30 20" stroke-dashoffset="40"/>)x",
         along(50, {{20, 50}, {70, 100}, {120, 150}, {170, 200}, {220, 240}})},
        {"a negative offset of 25 is an offset of 50 - 25",
         R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="30 20" stroke-dashoffset="-25"/>)x",
         along(50, {{10, 15}, {35, 65}, {85, 115}, {135, 165}, {185, 215}, {235, 240}})},
        {"an odd list repeats: 10 5 20 is 10 5 20 10 5 20",
         R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="10 5 20"/>)x",
         along(50, {{10, 20}, {25, 45}, {55, 60}, {80, 90}, {95, 115}, {125, 130}, {150, 160}, {165, 185},
                    {195, 200}, {220, 230}, {235, 240}})},
        {"a gap of 0 joins its dashes",
         R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="30 0 20 50"/>)x",
         along(50, {{10, 60}, {110, 160}, {210, 240}})},
        {"scale(2) doubles the dashes",
         R"x(<line transform="scale(2)" x1="5" y1="25" x2="120" y2="25" stroke="#000" stroke-dasharray="15 10"/>)x",
         along(50, thirtyTwenty)},
        {"a stretch along the line stretches the dashes, one across it does not",
         R"x(<line transform="scale(2 7)" x1="5" y1="7" x2="120" y2="7" stroke="#000" stroke-dasharray="15 10"/>)x",
         along(49, thirtyTwenty)},
        {"a group's dash pattern is inherited",
         R"x(<g stroke-dasharray="30 20" stroke-dashoffset="10"><line x1="10" y1="50" x2="240" y2="50" stroke="#000"/></g>)x",
         along(50, {{10, 30}, {50, 80}, {100, 130}, {150, 180}, {200, 230}})},
        {"a style attribute and a class rule",
         R"x(<style>.fold { stroke-dasharray: 30 20 }</style>
            <line class="fold" x1="10" y1="50" x2="240" y2="50" stroke="#000"/>
            <line style="stroke-dasharray:30px 20px;stroke-dashoffset:10" x1="10" y1="60" x2="240" y2="60" stroke="#000"/>)x",
         [] {
             std::vector<Dash> dashes = along(50, {{10, 40}, {60, 90}, {110, 140}, {160, 190}, {210, 240}});
             for (const Dash& dash : along(60, {{10, 30}, {50, 80}, {100, 130}, {150, 180}, {200, 230}}))
                 dashes.push_back(dash);
             return dashes;
         }()},
        {"a length in millimetres is that many CSS pixels of user units, as for any length",
         R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="15mm 10mm"/>)x",
         along(50, {{10, 10 + 15 * pixelsPerMillimetre},
                    {10 + 25 * pixelsPerMillimetre, 10 + 40 * pixelsPerMillimetre},
                    {10 + 50 * pixelsPerMillimetre, 240}})},
        {"a closed rectangle: dashes run round from its first corner and turn its corners",
         R"x(<rect x="10" y="10" width="60" height="40" fill="none" stroke="#000" stroke-dasharray="40 10" stroke-dashoffset="45"/>)x",
         {{{15, 10}, {55, 10}}, {{65, 10}, {70, 10}, {70, 45}}, {{65, 50}, {25, 50}}, {{15, 50}, {10, 50}, {10, 15}}}},
        {"a white rectangle is cut in its dashed stroke",
         R"x(<rect x="10" y="10" width="60" height="40" fill="#fff" stroke="#000" stroke-dasharray="40 10" stroke-dashoffset="45"/>)x",
         {{{15, 10}, {55, 10}}, {{65, 10}, {70, 10}, {70, 45}}, {{65, 50}, {25, 50}}, {{15, 50}, {10, 50}, {10, 15}}}},
        {"a dashed group drawn through a reference",
         R"x(<defs><line id="fold" x1="10" y1="50" x2="240" y2="50"/></defs>
            <use href="#fold" stroke="#000" stroke-dasharray="30 20"/>)x",
         along(50, thirtyTwenty)},
        {"each subpath starts the pattern afresh",
         R"x(<path d="M10 20 H100 M10 40 H100" stroke="#000" fill="none" stroke-dasharray="40 20"/>)x",
         {{{10, 20}, {50, 20}}, {{70, 20}, {100, 20}}, {{10, 40}, {50, 40}}, {{70, 40}, {100, 40}}}},
        {"inherit asks for the group's pattern",
         R"x(<g stroke-dasharray="30 20"><line stroke-dasharray="inherit" x1="10" y1="50" x2="240" y2="50" stroke="#000"/></g>)x",
         along(50, thirtyTwenty)},
        {"a percentage is of the viewport's diagonal ÷ √2: 10 % of 223.607 user units",
         R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="10%"/>)x",
         [] {
             constexpr double p = 22.360679774997898;
             std::vector<std::pair<double, double>> spans;
             for (double start = 10; start < 240; start += 2 * p)
                 spans.emplace_back(start, std::min(start + p, 240.0));
             return along(50, spans);
         }()},
        {"a child's own none cuts solid inside a dashed group",
         R"x(<g stroke-dasharray="30 20"><line stroke-dasharray="none" x1="10" y1="50" x2="240" y2="50" stroke="#000"/></g>)x",
         along(50, {{10, 240}})},
        {"a list of zeros cuts solid",
         R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="0 0"/>)x", along(50, {{10, 240}})},
        {"a negative length cuts solid",
         R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="30 -20"/>)x", along(50, {{10, 240}})},
        {"an unreadable list cuts solid",
         R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="thirty"/>)x", along(50, {{10, 240}})},
        {"a comma with white space about it separates as a space does",
         R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="30 , 20"/>
            <line x1="10" y1="60" x2="240" y2="60" stroke="#000" stroke-dasharray=" 30,&#10;20 "/>)x",
         [] {
             std::vector<Dash> dashes = along(50, {{10, 40}, {60, 90}, {110, 140}, {160, 190}, {210, 240}});
             for (const Dash& dash : along(60, {{10, 40}, {60, 90}, {110, 140}, {160, 190}, {210, 240}}))
                 dashes.push_back(dash);
             return dashes;
         }()},
        {"a list with an empty item is ignored: two commas in a row, or one at either end, cut solid",
         R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="5,,5"/>
            <line x1="10" y1="60" x2="240" y2="60" stroke="#000" stroke-dasharray="30 20,"/>
            <line x1="10" y1="70" x2="240" y2="70" stroke="#000" stroke-dasharray=", 30 20"/>)x",
         [] {
             std::vector<Dash> dashes = along(50, {{10, 240}});
             for (double y : {60.0, 70.0})
                 dashes.push_back(along(y, {{10, 240}}).front());
             return dashes;
         }()},
        {"em is the element's own font size",
         R"x(<line font-size="15" x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="2em 1.3333333333333333em"/>)x",
         along(50, thirtyTwenty)},
        {"a font size inherited from a group, in points",
         R"x(<g font-size="22.5pt"><line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="1em 20"/></g>)x",
         along(50, thirtyTwenty)},
        {"font sizes relative to the inherited one: 10, twice that, then 150 % of it",
         R"x(<g font-size="10"><g style="font-size:2em"><line font-size="150%" x1="10" y1="50" x2="240" y2="50"
             stroke="#000" stroke-dasharray="1em 20"/></g></g>)x",
         along(50, thirtyTwenty)},
        {"a font size from a class rule; ex is half of em, in the offset too",
         R"x(<style>.small { font-size: 20px }</style>
            <line class="small" x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="3ex 2ex" stroke-dashoffset="1ex"/>)x",
         along(50, {{10, 30}, {50, 80}, {100, 130}, {150, 180}, {200, 230}})},
        {"a font size that cannot be read leaves the inherited one",
         R"x(<g font-size="15"><line font-size="big" x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="2em 20"/></g>)x",
         along(50, thirtyTwenty)},
        {"a filled shape is engraved, not dashed: its dashes do not count",
         R"x(<rect x="10" y="10" width="60" height="40" fill="#f00" stroke="#000" stroke-dasharray="5 5"/>)x", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string document = halfMillimetreSVG(c.body);
        if (c.dashes.empty()) {
            const Result result = test::importText(document);
            ASSERT_EQ(result.parts.size(), 1u);
            EXPECT_TRUE(result.parts.front().engrave);
            EXPECT_EQ(result.parts.front().paths.size(), 1u);
            continue;
        }
        expectBurnedDashes(burnedStrokes(document), c.dashes);
    }
}

TEST(SVGDashes, EveryDashIsAnOutlineOfItsOwn)
{
    // The rectangle's outline is 200 user units: dashes of 50 and gaps of 10 end on a dash that
    // stops at the first corner, where the first dash began; the two stay apart.
    const Result rectangle = test::importText(halfMillimetreSVG(
        R"x(<rect x="10" y="10" width="60" height="40" fill="none" stroke="#00f" stroke-dasharray="50 10"/>)x"));
    ASSERT_EQ(rectangle.parts.size(), 1u);
    const Part& cut = rectangle.parts.front();
    EXPECT_FALSE(cut.engrave);
    EXPECT_EQ(cut.color.toStdString(), "#0000ff");
    ASSERT_EQ(cut.paths.size(), 4u);
    for (const Polyline& dash : cut.paths)
        EXPECT_FALSE(dash.closed);
    // Bed millimetres, y up, the drawing moved to (0, 0): the first corner is (0, 20).
    EXPECT_EQ(cut.paths.front().points.front(), Point2(0, 20));
    EXPECT_EQ(cut.paths.back().points.back(), Point2(0, 20));
    EXPECT_EQ(cut.paths.back().points.front(), Point2(0, 10));
    EXPECT_EQ(rectangle.paths.size(), 4u);

    // A circle of 100 user units round in dashes of 10 and gaps of 10: five arcs of 5 mm.
    const Result circle = test::importText(halfMillimetreSVG(
        R"x(<circle cx="50" cy="50" r="15.915494309189533" fill="none" stroke="#000" stroke-dasharray="10 10"/>)x"));
    ASSERT_EQ(circle.parts.size(), 1u);
    ASSERT_EQ(circle.parts.front().paths.size(), 5u);
    for (const Polyline& arc : circle.parts.front().paths) {
        EXPECT_FALSE(arc.closed);
        EXPECT_NEAR(arc.length(), 5, 0.001);
    }
}

TEST(SVGDashes, DashValuesAreRead)
{
    const double mm = 1 / 0.26458333333333334; // user units
    const struct {
        const char* text;
        std::optional<std::vector<double>> lengths;
    } arrays[] = {
        {"30 20", std::vector<double>{30, 20}},
        {" 30,20 ", std::vector<double>{30, 20}},
        {"30 ,\t20", std::vector<double>{30, 20}},
        {"30\n20", std::vector<double>{30, 20}},
        {"10 5 20", std::vector<double>{10, 5, 20, 10, 5, 20}},
        {"7", std::vector<double>{7, 7}},
        {"1mm 2px", std::vector<double>{mm, 2}},
        {"10% 5", std::vector<double>{20, 5}},
        {"3 0", std::vector<double>{3, 0}},
        {"0 4", std::vector<double>{0, 4}},
        {"none", std::nullopt},
        {"", std::nullopt},
        {"0", std::nullopt},
        {"0 0 0", std::nullopt},
        {"5 -1", std::nullopt},
        {"-0 5", std::vector<double>{0, 5}},
        {"5 x", std::nullopt},
        {"1e308 1e308", std::nullopt}, // no finite sum
        {"5, 5", std::vector<double>{5, 5}},
        {"5 ,5", std::vector<double>{5, 5}},
        {"5,,5", std::nullopt},
        {"5 , , 5", std::nullopt},
        {"5,", std::nullopt},
        {",5", std::nullopt},
        {",", std::nullopt},
        {"2em 1ex", std::vector<double>{20, 5}}, // a font size of 10
        {"1EM", std::vector<double>{10, 10}},
    };
    for (const auto& c : arrays) {
        EXPECT_EQ(SVGDashes::dashLengths(c.text, 200, 10), c.lengths) << c.text;
    }

    const struct {
        const char* text;
        double offset;
    } offsets[] = {{"10", 10}, {"-5.5", -5.5}, {"50%", 100}, {"2mm", 2 * mm}, {"", 0}, {"ten", 0},
                   {"1em", 10}, {"-2ex", -10}};
    for (const auto& c : offsets)
        EXPECT_DOUBLE_EQ(SVGDashes::dashOffset(c.text, 200, 10), c.offset) << c.text;
}

TEST(SVGDashes, DashesStopAtTheirBudget)
{
    const std::vector<Polyline> line{Polyline{{{0, 0}, {1000, 0}}, false}};
    // A pattern far too fine for its outline is given up before any dash is made.
    const SVGDashes::Pattern fine{{0.001, 0.001}, 0, SVGMatrix{}};
    std::size_t budget = 10'000;
    EXPECT_EQ(SVGDashes::dashed(line, fine, budget), std::nullopt);
    EXPECT_EQ(budget, 10'000u);

    // Dashes of length 0 make no points, but each still counts.
    const SVGDashes::Pattern dots{{0, 0.001}, 0, SVGMatrix{}};
    EXPECT_EQ(SVGDashes::dashed(line, dots, budget), std::nullopt);
    EXPECT_EQ(budget, 10'000u);

    // Few dashes along an outline of many points: the points inside the dashes count too. Given
    // up halfway, the budget is as it was.
    Polyline zigzag;
    for (int i = 0; i <= 1000; ++i)
        zigzag.points.push_back(Point2(i, i % 2));
    const SVGDashes::Pattern wide{{5000, 1}, 0, SVGMatrix{}};
    budget = 500;
    EXPECT_EQ(SVGDashes::dashed({zigzag}, wide, budget), std::nullopt);
    EXPECT_EQ(budget, 500u);
    budget = 1001;
    EXPECT_EQ(SVGDashes::dashed({zigzag}, wide, budget).value_or(std::vector<Polyline>{}).size(), 1u);

    const SVGDashes::Pattern coarse{{100, 100}, 0, SVGMatrix{}};
    budget = 100;
    EXPECT_EQ(SVGDashes::dashed(line, coarse, budget).value_or(std::vector<Polyline>{}).size(), 5u);
    EXPECT_EQ(budget, 100u - 5 * 2 - 9); // two points a dash, and nine changes between dash and gap
}

TEST(SVGDashes, APatternTooFineToCutIsCutSolidAndTheRestImports)
{
    // A red square beside a line dashed far finer than the laser or the point budget allows.
    const Result result = test::importText(halfMillimetreSVG(
        R"x(<rect x="10" y="10" width="40" height="40" fill="red"/>
            <line x1="60" y1="30" x2="240" y2="30" stroke="#000" stroke-dasharray="0.00001"/>)x"));
    ASSERT_EQ(result.parts.size(), 2u);
    EXPECT_TRUE(result.parts[0].engrave);
    EXPECT_EQ(result.parts[0].color.toStdString(), "#ff0000");
    ASSERT_EQ(result.parts[0].paths.size(), 1u);
    const Part& cut = result.parts[1];
    EXPECT_FALSE(cut.engrave);
    ASSERT_EQ(cut.paths.size(), 1u);
    EXPECT_FALSE(cut.paths.front().closed);
    EXPECT_NEAR(cut.paths.front().length(), 90, 1e-9); // 180 user units of half a millimetre
    EXPECT_EQ(result.solidDashedStrokes, 1);

    // Each stroke cut solid counts; a coarse pattern beside them is still cut as its dashes.
    const Result several = test::importText(halfMillimetreSVG(
        R"x(<line x1="10" y1="10" x2="240" y2="10" stroke="#000" stroke-dasharray="0.00001"/>
            <path d="M10 20 H240 M10 30 H240" fill="none" stroke="#00f" stroke-dasharray="0.00002 0.00001"/>
            <line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="30 20"/>)x"));
    EXPECT_EQ(several.solidDashedStrokes, 2);
    ASSERT_EQ(several.parts.size(), 2u);
    EXPECT_EQ(several.parts[0].paths.size(), 1u + 5u);
    EXPECT_EQ(several.parts[1].paths.size(), 2u);

    // Dashes that fit are not noted.
    EXPECT_EQ(test::importText(halfMillimetreSVG(
                  R"x(<line x1="10" y1="50" x2="240" y2="50" stroke="#000" stroke-dasharray="30 20"/>)x"))
                  .solidDashedStrokes,
              0);
}

TEST(SVGDashes, AStopEndsTheDashingOfAFinePatternSoon)
{
    // 2.25 million dashes of one user unit: within the point budget, seconds of dashing in a
    // debug build. The stop comes from another thread once the work is under way.
    const QByteArray document = QByteArray::fromStdString(
        R"x(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="10mm" viewBox="0 0 4500000 450000">)x"
        R"x(<path d="M0 10 H4500000" fill="none" stroke="#000" stroke-dasharray="1"/></svg>)x");
    std::stop_source source;
    std::atomic<std::chrono::steady_clock::time_point::rep> stoppedAt{0};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stoppedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        source.request_stop();
    });
    bool cancelled = false;
    try {
        importSVG(document, source.get_token());
    } catch (const Cancelled&) {
        cancelled = true;
    }
    const auto returnedAt = std::chrono::steady_clock::now();
    stopper.join();
    EXPECT_TRUE(cancelled);
    const auto afterStop = returnedAt - std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(stoppedAt.load()));
    EXPECT_LT(afterStop, std::chrono::milliseconds(500))
        << std::chrono::duration<double>(afterStop).count() << " s from the stop to the import's end";

    // The dashing itself looks at the stop every few thousand steps, however fine the pattern.
    const std::vector<Polyline> line{Polyline{{{0, 0}, {1e9, 0}}, false}};
    const SVGDashes::Pattern pattern{{1, 1}, 0, SVGMatrix{}};
    std::size_t budget = std::size_t(1) << 40;
    int looks = 0;
    EXPECT_THROW(SVGDashes::dashed(line, pattern, budget,
                                   [&looks] {
                                       if (++looks == 10)
                                           throw Cancelled();
                                   }),
                 Cancelled);
    EXPECT_EQ(looks, 10);

    // So does keying the dashes to drop repeats: a stop there ends it too.
    std::vector<Polyline> dashes;
    for (int i = 0; i < 100'000; ++i)
        dashes.push_back(Polyline{{{double(i), 0}, {i + 0.5, 0}}, false});
    looks = 0;
    EXPECT_THROW(uniqueOutlines(std::move(dashes),
                                [&looks] {
                                    if (++looks == 3)
                                        throw Cancelled();
                                }),
                 Cancelled);
    EXPECT_EQ(looks, 3);
}

TEST(SVGDashes, AMatrixWithoutInverseMeasuresByItsLargestScale)
{
    // scale(2, 0) flattens the drawing onto the x axis: 10 user units are 20 mm there.
    const std::vector<Polyline> line{Polyline{{{0, 0}, {100, 0}}, false}};
    const SVGDashes::Pattern pattern{{10, 15}, 0, SVGMatrix::scale(2, 0)};
    std::size_t budget = 1000;
    const std::vector<Polyline> dashes = SVGDashes::dashed(line, pattern, budget).value_or(std::vector<Polyline>{});
    ASSERT_EQ(dashes.size(), 2u);
    EXPECT_EQ(dashes[0].points, (std::vector<Point2>{{0, 0}, {20, 0}}));
    EXPECT_EQ(dashes[1].points, (std::vector<Point2>{{50, 0}, {70, 0}}));
}

TEST(SVGDashes, ABoxTemplateIsCutWithItsFoldsScored)
{
    // The net of a 30 mm cube: a red outline and five folds of 30 mm dashed 4 2 by a class rule
    // on their group, so each fold is five dashes of 4 mm.
    const Result box = importSVG(test::testData("svg", "box-dashed-folds.svg"));
    EXPECT_NEAR(box.widthMM, 90, 1e-9);
    EXPECT_NEAR(box.heightMM, 120, 1e-9);
    ASSERT_EQ(box.parts.size(), 2u);
    const Part& outline = box.parts[0];
    EXPECT_EQ(outline.color.toStdString(), "#ff0000");
    ASSERT_EQ(outline.paths.size(), 1u);
    EXPECT_TRUE(outline.paths.front().closed);
    EXPECT_NEAR(outline.paths.front().length(), 420, 1e-9);

    const Part& folds = box.parts[1];
    EXPECT_FALSE(folds.engrave);
    EXPECT_EQ(folds.color.toStdString(), "#0000ff");
    ASSERT_EQ(folds.paths.size(), 25u);
    for (const Polyline& dash : folds.paths) {
        EXPECT_FALSE(dash.closed);
        EXPECT_NEAR(dash.length(), 4, 1e-9);
    }

    // Burned: the outline in one stroke, each dash in one of its own.
    const std::vector<Stroke> burned =
        strokesOf(GCodeGenerator(MachineCatalogue::quorvaneV3()).generate(cutDesignOf(box)).lines);
    ASSERT_EQ(burned.size(), 26u) << describe(burned);
    EXPECT_EQ(std::count_if(burned.begin(), burned.end(),
                            [](const Stroke& stroke) { return std::fabs(stroke.length() - 4) < 0.002; }),
              25);
    EXPECT_EQ(std::count_if(burned.begin(), burned.end(),
                            [](const Stroke& stroke) { return std::fabs(stroke.length() - 420) < 0.01; }),
              1);
}
