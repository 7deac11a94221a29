#include "LaserCore/svg/SVGImporter.h"

#include "SVGTestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

using namespace kc;
using namespace kc::SVGImporter;

namespace {

using Kind = ImportError::Kind;

Polyline closedOutline(std::vector<Point2> points) { return Polyline{std::move(points), true}; }
Polyline openOutline(std::vector<Point2> points) { return Polyline{std::move(points), false}; }

} // namespace

TEST(SVGImport, ErrorsAndTheirSentences)
{
    const struct {
        std::string document;
        ImportError expected;
        QString sentence;
    } cases[] = {
        {"<html xmlns='http://www.w3.org/1999/xhtml'><body/></html>", ImportError::notSVG("html"),
         QStringLiteral("The file isn't an SVG (root element is <html>).")},
        {"<SVG><rect width='1' height='1'/></SVG>", ImportError::notSVG("SVG"),
         QStringLiteral("The file isn't an SVG (root element is <SVG>).")},
        {"<svg><text>a</text><g><text>b</text></g></svg>", ImportError::noGeometry(2),
         QStringLiteral("The SVG has no importable shapes \u2014 it contains 2 text element(s). Convert text to "
                        "paths/outlines in your design app first.")},
        {"<svg><g/><defs><rect width='1' height='1'/></defs></svg>", ImportError::noGeometry(0),
         QStringLiteral("The SVG has no importable shapes (paths, rectangles, circles, lines or polygons).")},
        {"<svg><circle r='0'/><path d='M0 0'/></svg>", ImportError::noGeometry(0),
         QStringLiteral("The SVG has no importable shapes (paths, rectangles, circles, lines or polygons).")},
    };
    for (const auto& c : cases) {
        const ImportError error = test::importError(c.document);
        EXPECT_EQ(error, c.expected) << c.document;
        EXPECT_EQ(error.sentence(), c.sentence) << c.document;
    }
    EXPECT_EQ(ImportError::tooComplex().sentence(),
              QStringLiteral("The SVG is too complex to import. Simplify it in your design app and export again."));

    for (const char* broken : {"", "<svg><rect width='1' height='1'>"}) {
        const ImportError error = test::importError(broken);
        EXPECT_EQ(error.kind(), Kind::invalidXML) << broken;
        EXPECT_TRUE(error.sentence().startsWith(QStringLiteral("The file isn't valid SVG/XML: "))) << broken;
    }
    EXPECT_TRUE(test::importError("<svg>\n<g>\n").sentence().endsWith(QStringLiteral(" (line 3)")));
}

TEST(SVGImport, ErrorsCompareByCaseAndPayload)
{
    EXPECT_EQ(ImportError::invalidXML("x"), ImportError::invalidXML("x"));
    EXPECT_NE(ImportError::invalidXML("x"), ImportError::invalidXML("y"));
    EXPECT_NE(ImportError::invalidXML("html"), ImportError::notSVG("html"));
    EXPECT_NE(ImportError::noGeometry(1), ImportError::noGeometry(2));
    EXPECT_EQ(ImportError::noGeometry(0), ImportError::noGeometry(0));
}

TEST(SVGImport, PrefixedRootImports)
{
    const Result result = test::importText(
        "<svg:svg xmlns:svg='http://www.w3.org/2000/svg'><svg:rect width='96' height='48' fill='red'/></svg:svg>");
    ASSERT_EQ(result.parts.size(), 1u);
    EXPECT_NEAR(result.widthMM, 25.4, 1e-12);
    EXPECT_NEAR(result.heightMM, 12.7, 1e-12);
}

TEST(SVGImport, WhiteOnWhiteFallsBackToOneBlackCut)
{
    const Result result = test::importText(test::millimetreSVG(
        "<rect width='10' height='5' fill='white'/><rect width='10' height='5' fill='#fff'/>"));
    ASSERT_EQ(result.parts.size(), 1u);
    EXPECT_EQ(result.parts[0].color, "#000000");
    EXPECT_EQ(result.parts[0].colorName, "black");
    EXPECT_FALSE(result.parts[0].engrave);
    EXPECT_EQ(result.parts[0].paths, (std::vector{closedOutline({{0, 5}, {10, 5}, {10, 0}, {0, 0}})}));
    EXPECT_EQ(result.paths, result.parts[0].paths);
}

TEST(SVGImport, RepeatedOutlines)
{
    const Result same = test::importText(test::millimetreSVG(
        "<rect width='10' height='5' fill='red'/><rect width='10' height='5' fill='red'/>"));
    ASSERT_EQ(same.parts.size(), 1u);
    EXPECT_EQ(same.parts[0].paths.size(), 1u);

    const Result twoPaints = test::importText(test::millimetreSVG(
        "<rect width='10' height='5' fill='red'/><rect width='10' height='5' fill='none' stroke='blue'/>"));
    ASSERT_EQ(twoPaints.parts.size(), 2u);
    EXPECT_EQ(twoPaints.parts[0].color, "#ff0000");
    EXPECT_TRUE(twoPaints.parts[0].engrave);
    EXPECT_EQ(twoPaints.parts[1].color, "#0000ff");
    EXPECT_FALSE(twoPaints.parts[1].engrave);
    EXPECT_EQ(twoPaints.parts[0].paths.size(), 1u);
    EXPECT_EQ(twoPaints.parts[1].paths.size(), 1u);
    EXPECT_EQ(twoPaints.paths.size(), 1u);
}

TEST(SVGImport, ResultStartsAtTheOriginAndMeasuresTheContent)
{
    const Result result = test::importText(R"(<svg width="1000mm" height="1000mm" viewBox="0 0 1000 1000">)"
                                           R"(<rect x="500" y="100" width="30" height="20" fill="red"/>)"
                                           R"(<line x1="600" y1="900" x2="610" y2="900" fill="none" stroke="blue"/></svg>)");
    EXPECT_NEAR(result.widthMM, 110, 1e-9);
    EXPECT_NEAR(result.heightMM, 800, 1e-9);
    ASSERT_EQ(result.parts.size(), 2u);
    // The rectangle near the top of the drawing (small y) ends up at the top of the result.
    EXPECT_EQ(Shapes::bounds(result.parts[0].paths), Rect(0, 780, 30, 20));
    EXPECT_EQ(result.parts[1].paths, (std::vector{openOutline({{100, 0}, {110, 0}})}));
    const Rect all = Shapes::bounds(result.paths);
    EXPECT_EQ(all.x, 0);
    EXPECT_EQ(all.y, 0);
    EXPECT_EQ(result.skippedText, 0);
}

TEST(SVGImport, TextIsCountedBesideShapes)
{
    const Result result = test::importText(test::millimetreSVG("<text>a</text><rect width='2' height='2'/><text>b</text>"));
    EXPECT_EQ(result.skippedText, 2);
    ASSERT_EQ(result.parts.size(), 1u);
    EXPECT_EQ(result.parts[0].color, "#000000");
    EXPECT_TRUE(result.parts[0].engrave);
}

TEST(SVGImport, ImportsRunInParallel)
{
    const std::string document = test::millimetreSVG(
        "<style>.a{fill:#123456}</style><circle class='a' cx='10' cy='10' r='5'/><use href='#x'/>"
        "<path id='x' d='M0 0 C10 10 20 10 30 0 A5 5 0 0 1 40 0' stroke='red' fill='none'/>");
    const Result expected = test::importText(document);
    std::vector<std::future<bool>> runs;
    for (int i = 0; i < 8; ++i)
        runs.push_back(std::async(std::launch::async, [&] { return test::importText(document) == expected; }));
    for (std::future<bool>& run : runs)
        EXPECT_TRUE(run.get());
}

TEST(SVGOutlineKey, SameOutlineWhateverTheStartAndDirection)
{
    const Polyline triangle = closedOutline({{0.09, 0}, {0.10, 0}, {0.05, 0.05}});
    // Texts compare character by character: "10,0" comes before "9,0".
    EXPECT_EQ(outlineKey(triangle), "10,0;5,5;9,0c");
    EXPECT_EQ(outlineKey(closedOutline({{0.10, 0}, {0.05, 0.05}, {0.09, 0}})), outlineKey(triangle));
    EXPECT_EQ(outlineKey(closedOutline({{0.05, 0.05}, {0.10, 0}, {0.09, 0}})), outlineKey(triangle));

    const Polyline chain = openOutline({{1, 2}, {3, 4}, {-5, 0.125}});
    EXPECT_EQ(outlineKey(chain), "-500,13;300,400;100,200o");
    EXPECT_EQ(outlineKey(openOutline({{-5, 0.125}, {3, 4}, {1, 2}})), outlineKey(chain));
    EXPECT_NE(outlineKey(openOutline({{3, 4}, {1, 2}, {-5, 0.125}})), outlineKey(chain)) << "an open chain is not rotated";

    EXPECT_EQ(outlineKey(openOutline({{-0.125, 0.004}, {0.126, -0.125}})), "-13,0;13,-13o") << "halves away from zero";
    // One point text the start of another: ";" sorts after the digits, so "1,23;…" comes first.
    EXPECT_EQ(outlineKey(openOutline({{0.01, 0.02}, {0.01, 0.23}})), "1,23;1,2o");
    EXPECT_EQ(outlineKey(openOutline({{0.01, 0.23}, {0.01, 0.02}})), "1,23;1,2o");
    EXPECT_EQ(outlineKey(closedOutline({{0.01, 0.02}, {0.01, 0.23}, {0.01, 0.2}})), "1,2;1,20;1,23c");
    EXPECT_NE(outlineKey(openOutline(triangle.points)), outlineKey(triangle));
    EXPECT_EQ(outlineKey(openOutline({{1e20, 0}, {0, 0}})), "0,0;10000000000000000000000,0o");
    EXPECT_EQ(outlineKey(Polyline{}), "o");
}

TEST(SVGOutlineKey, UniqueOutlinesKeepTheFirstInOrder)
{
    const Polyline a = closedOutline({{0, 0}, {1, 0}, {1, 1}});
    const Polyline aTurned = closedOutline({{1, 1}, {1, 0}, {0, 0}});
    const Polyline b = openOutline({{0, 0}, {5, 5}});
    const Polyline c = openOutline({{0, 0}, {6, 6}});
    EXPECT_EQ(uniqueOutlines({a, b, aTurned, c, a, openOutline({{5.001, 5}, {0, 0}})}), (std::vector{a, b, c}));
}
