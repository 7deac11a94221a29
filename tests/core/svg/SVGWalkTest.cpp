#include "LaserCore/svg/SVGWalker.h"

#include "SVGTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kc;

namespace {

// The bounds of every outline drawn, in bed millimetres.
std::vector<Rect> drawnBounds(const std::string& document)
{
    std::vector<Rect> result;
    for (const Polyline& outline : test::walk(document).output)
        result.push_back(Shapes::bounds({outline}));
    return result;
}

std::vector<Rect> drawnBoundsMM(const std::string& body) { return drawnBounds(test::millimetreSVG(body)); }

// A 1 × 1 square at (x, y) of the drawing, and where it lands on the bed.
std::string square(double x, double y = 0, const std::string& more = "")
{
    return "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"1\" height=\"1\" " + more + "/>";
}
Rect squareOnBed(double x, double y = 0) { return Rect(x, 99 - y, 1, 1); }

void expectRects(const std::vector<Rect>& actual, const std::vector<Rect>& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < actual.size(); ++i)
        test::expectNear(actual[i], expected[i], 1e-9, what + " #" + std::to_string(i));
}

} // namespace

TEST(SVGWalk, References)
{
    const struct {
        const char* what;
        std::string body;
        std::vector<Rect> drawn;
    } cases[] = {
        {"a use of its own group draws the content once more",
         "<g id='g'>" + square(0) + "<use href='#g' x='10'/></g>",
         {squareOnBed(0), squareOnBed(10)}},
        {"xlink:href, and href winning over it",
         "<defs>" + square(0, 0, "id='a'") + square(5, 0, "id='b'") + "</defs>"
             "<use xlink:href='#a'/><use href='#b' xlink:href='#a'/>",
         {squareOnBed(0), squareOnBed(5)}},
        {"references that name nothing or are not local draw nothing",
         square(0, 0, "id='a'") + "<use href='#missing'/><use href='a'/><use href='other.svg#a'/><use/>",
         {squareOnBed(0)}},
        {"the first element with an identifier wins",
         "<defs>" + square(1, 0, "id='a'") + square(2, 0, "id='a'") + "</defs><use href='#a'/>",
         {squareOnBed(1)}},
        {"defs content only through use",
         "<defs>" + square(3, 0, "id='a'") + "</defs>",
         {}},
        {"a use of a defs element draws nothing",
         "<defs id='d'>" + square(3) + "</defs><use href='#d'/>",
         {}},
        {"a symbol without viewBox draws at the use's x and y",
         "<symbol id='s'>" + square(1, 1) + "</symbol><use href='#s' x='10' y='20'/>",
         {squareOnBed(11, 21)}},
        {"a symbol with a viewBox is scaled to the use's size",
         "<symbol id='s' viewBox='0 0 10 10'><rect width='10' height='10'/></symbol>"
             "<use href='#s' x='5' y='5' width='20' height='20'/><use href='#s' width='0'/>",
         {Rect(5, 75, 20, 20)}},
        {"a symbol's own fill is not read, its visibility is",
         "<symbol id='s' visibility='hidden'>" + square(1) + "</symbol><use href='#s'/>",
         {}},
        {"use x and y move the target",
         square(0, 0, "id='a'") + "<use href='#a' x='2' y='3'/>",
         {squareOnBed(0), squareOnBed(2, 3)}},
        {"use transform acts after x and y",
         square(0, 0, "id='a'") + "<use href='#a' x='2' transform='scale(2)'/>",
         {squareOnBed(0), Rect(4, 98, 2, 2)}},
    };
    for (const auto& c : cases)
        expectRects(drawnBoundsMM(c.body), c.drawn, c.what);
}

TEST(SVGWalk, ReferenceChainsStopAfterThirtyTwo)
{
    // The root's use leads to g1, whose use leads to g2, and so on: 33 references in a row.
    std::string body = "<use href='#g1'/><defs>";
    for (int i = 1; i <= 33; ++i)
        body += "<g id='g" + std::to_string(i) + "'>" + square(i) + "<use href='#g" + std::to_string(i + 1) + "'/></g>";
    body += "</defs>";
    std::vector<Rect> expected;
    for (int i = 1; i <= 32; ++i)
        expected.push_back(squareOnBed(i));
    expectRects(drawnBoundsMM(body), expected, "chain");

    // Two references to each other stop when the cycle comes round.
    expectRects(drawnBoundsMM("<defs><g id='a'>" + square(1) + "<use href='#b'/></g><g id='b'>" + square(2)
                              + "<use href='#a'/></g></defs><use href='#a'/>"),
                {squareOnBed(1), squareOnBed(2)}, "cycle");
}

TEST(SVGWalk, WhatIsDrawnAndCounted)
{
    const struct {
        const char* what;
        std::string body;
        std::vector<Rect> drawn;
        int skippedText;
    } cases[] = {
        {"a switch draws every child", "<switch>" + square(0) + square(2) + "</switch>", {squareOnBed(0), squareOnBed(2)}, 0},
        {"groups and links draw their children", "<g><a>" + square(0) + "</a></g>", {squareOnBed(0)}, 0},
        {"text counts once, its spans not", "<g><text>A<tspan>b</tspan><tspan>c</tspan></text></g>", {}, 1},
        {"two texts and a rectangle", "<text>a</text>" + square(0) + "<text>b</text>", {squareOnBed(0)}, 2},
        {"hidden text counts", "<text visibility='hidden'>a</text><text display='none'>b</text>", {}, 2},
        {"text in defs counts only when used", "<defs><text id='t'>a</text><text>b</text></defs><use href='#t'/>", {}, 1},
        {"text under a group with display none is never reached", "<g display='none'><text>a</text></g>", {}, 0},
        {"visibility hidden passes down, visible wins back",
         "<g visibility='hidden'>" + square(0) + square(2, 0, "visibility='visible'") + square(4, 0, "visibility='inherit'") + "</g>",
         {squareOnBed(2)}, 0},
        {"collapse hides", square(0, 0, "style='visibility:collapse'"), {}, 0},
        {"display none hides everything inside",
         "<g style='display:none'>" + square(0, 0, "display='inline'") + "</g>", {}, 0},
        {"never-drawn elements", "<clipPath>" + square(0) + "</clipPath><mask>" + square(1) + "</mask><pattern>" + square(2)
             + "</pattern><marker>" + square(3) + "</marker><image width='5' height='5'/><foreignObject>" + square(4) + "</foreignObject>",
         {}, 0},
        {"unknown elements are not entered", "<unknown>" + square(0) + "</unknown>", {}, 0},
        {"names are case-sensitive", "<G>" + square(0) + "</G><Rect width='1' height='1'/>", {}, 0},
        {"prefixed elements draw", "<svg:rect xmlns:svg='http://www.w3.org/2000/svg' width='1' height='1'/>", {squareOnBed(0)}, 0},
    };
    for (const auto& c : cases) {
        const test::Walked walked = test::walk(test::millimetreSVG(c.body));
        std::vector<Rect> bounds;
        for (const Polyline& outline : walked.output)
            bounds.push_back(Shapes::bounds({outline}));
        expectRects(bounds, c.drawn, c.what);
        EXPECT_EQ(walked.skippedText, c.skippedText) << c.what;
    }
}

TEST(SVGWalk, ViewportsAndUnits)
{
    const struct {
        const char* what;
        std::string document;
        std::vector<Rect> drawn;
    } cases[] = {
        {"viewBox 0 0 200 100 at 100 mm: 100 × 50 mm, a user unit is 0.5 mm",
         R"svg(<svg width="100mm" viewBox="0 0 200 100"><rect width="200" height="100"/><rect x="20" y="10" width="2" height="2"/></svg>)svg",
         {Rect(0, 0, 100, 50), Rect(10, 44, 1, 1)}},
        {"height only",
         R"svg(<svg height="50mm" viewBox="0 0 200 100"><rect width="200" height="100"/></svg>)svg",
         {Rect(0, 0, 100, 50)}},
        {"a viewBox alone is read in CSS pixels",
         R"svg(<svg viewBox="0 0 96 96"><rect width="96" height="96"/></svg>)svg",
         {Rect(0, 0, 25.4, 25.4)}},
        {"no viewBox, width or height: pixels, and 50 % of 100",
         R"svg(<svg><rect width="50%" height="96"/></svg>)svg",
         {Rect(0, -25.4, 50 * 0.26458333333333334, 25.4)}},
        {"no viewBox: the width sets the percentage reference but not the scale",
         R"svg(<svg width="10in" height="1in"><rect width="50%" height="100%"/></svg>)svg",
         {Rect(0, 0, 127, 25.4)}},
        {"a length in millimetres inside a scaled viewBox",
         R"svg(<svg width="100mm" viewBox="0 0 200 100"><rect width="10mm" height="1"/></svg>)svg",
         {Rect(0, 49.5, 10 / 0.26458333333333334 * 0.5, 0.5)}},
        {"meet keeps proportions and centres",
         R"svg(<svg width="100mm" height="100mm" viewBox="0 0 200 100"><rect width="200" height="100"/></svg>)svg",
         {Rect(0, 25, 100, 50)}},
        {"preserveAspectRatio none stretches",
         R"svg(<svg width="100mm" height="100mm" viewBox="0 0 200 100" preserveAspectRatio="none"><rect width="200" height="100"/></svg>)svg",
         {Rect(0, 0, 100, 100)}},
        {"percentages refer to the viewBox",
         R"svg(<svg width="100mm" viewBox="0 0 200 100"><rect width="50%" height="50%"/></svg>)svg",
         {Rect(0, 25, 50, 25)}},
        {"root transform acts before the mapping",
         R"svg(<svg width="100mm" height="100mm" viewBox="0 0 100 100" transform="translate(10 0)"><rect width="1" height="1"/></svg>)svg",
         {Rect(10, 99, 1, 1)}},
        {"root x and y are not read",
         R"svg(<svg x="30" y="30" width="100mm" height="100mm" viewBox="0 0 100 100"><rect width="1" height="1"/></svg>)svg",
         {Rect(0, 99, 1, 1)}},
        {"a nested viewport with its own viewBox",
         R"svg(<svg width="100mm" height="100mm" viewBox="0 0 100 100"><svg x="10" y="20" width="40" height="20" viewBox="0 0 10 10" preserveAspectRatio="xMaxYMin"><rect width="10" height="10"/><rect width="50%" height="1"/></svg></svg>)svg",
         {Rect(30, 60, 20, 20), Rect(30, 78, 10, 2)}},
        {"a nested viewport without viewBox only moves",
         R"svg(<svg width="100mm" height="100mm" viewBox="0 0 100 100"><svg x="10" y="20" width="40"><rect width="50%" height="1"/></svg></svg>)svg",
         {Rect(10, 79, 20, 1)}},
        {"a nested viewport of zero size draws nothing",
         R"svg(<svg width="100mm" height="100mm" viewBox="0 0 100 100"><svg width="0"><rect width="1" height="1"/></svg></svg>)svg",
         {}},
        {"the element's transform acts before its parent's",
         R"svg(<svg width="100mm" height="100mm" viewBox="0 0 100 100"><g transform="translate(10,0)"><rect width="1" height="1" transform="scale(2)"/></g></svg>)svg",
         {Rect(10, 98, 2, 2)}},
        {"a root hidden by display none draws nothing",
         R"svg(<svg display="none" width="100mm" height="100mm" viewBox="0 0 100 100"><rect width="1" height="1"/></svg>)svg",
         {}},
    };
    for (const auto& c : cases)
        expectRects(drawnBounds(c.document), c.drawn, c.what);
}

TEST(SVGWalk, PaintsInheritAndOnlyPaintsReadClasses)
{
    const test::Walked walked = test::walk(test::millimetreSVG(
        "<style>.red{fill:red} .gone{display:none} .ghost{visibility:hidden}</style>"
        "<g fill='blue' stroke='black'>"
        "<rect class='red' width='1' height='1'/>"
        "<rect width='1' height='1' class='gone'/>"
        "<rect width='1' height='1' class='ghost' style='fill:inherit;stroke:none'/>"
        "</g>"
        "<defs><style>.green{fill:green}</style></defs><rect class='green' width='1' height='1'/>"
        "<rect width='1' height='1'/>"));
    ASSERT_EQ(walked.painted.size(), 5u);
    const SVGWalker::Paint expected[] = {
        {"red", "black"},
        {"blue", "black"},      // a display of none from a class rule is not honoured
        {"inherit", "none"},    // nor a visibility from one; paint texts pass on as written
        {"green", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(walked.painted[i].paint, expected[i]) << "element " << i;
}

TEST(SVGWalk, UseTargetsTakeTheUsesPaintUnlessTheyHaveTheirOwn)
{
    const test::Walked walked = test::walk(test::millimetreSVG(
        "<defs><rect id='plain' width='1' height='1'/><rect id='own' fill='green' width='1' height='1'/>"
        "<symbol id='s' fill='yellow'><rect width='1' height='1'/></symbol></defs>"
        "<use href='#plain' fill='red'/><use href='#own' fill='red'/><use href='#s' fill='blue'/>"));
    ASSERT_EQ(walked.painted.size(), 3u);
    EXPECT_EQ(walked.painted[0].paint.fill, "red");
    EXPECT_EQ(walked.painted[1].paint.fill, "green");
    EXPECT_EQ(walked.painted[2].paint.fill, "blue");
}
