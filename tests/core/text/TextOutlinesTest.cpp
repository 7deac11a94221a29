#include "LaserCore/document/FontResolver.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"

#include <QFontMetricsF>
#include <QRawFont>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kc {
namespace {

const QString sans = QStringLiteral("LiberationSans");

// The named font's metrics at `size`, measured independently of the outline code.
struct Metrics {
    double lineHeight;  // ascent + descent + leading
    double underlineThickness;
    double xHeight;
};

Metrics metricsOf(const QString& fontName, double size)
{
    const int pixels = 2048;
    const QRawFont raw = QRawFont::fromFont(FontResolver::font(FontResolver::resolve(fontName), pixels));
    const double scale = size / pixels;
    return {(raw.ascent() + raw.descent() + raw.leading()) * scale, raw.lineThickness() * scale,
            raw.xHeight() * scale};
}

double advanceOf(const QString& text, const QString& fontName, double size)
{
    const int pixels = 2048;
    return QFontMetricsF(FontResolver::font(FontResolver::resolve(fontName), pixels)).horizontalAdvance(text) * size
        / pixels;
}

int winding(const Polyline& outline, Point2 p)
{
    int w = 0;
    const std::size_t n = outline.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point2 a = outline.points[i], b = outline.points[(i + 1) % n];
        const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
        if (a.y <= p.y) {
            if (b.y > p.y && side > 0)
                ++w;
        } else if (b.y <= p.y && side < 0) {
            --w;
        }
    }
    return w;
}

int depthOf(const std::vector<Polyline>& outlines, std::size_t index)
{
    int depth = 0;
    for (std::size_t j = 0; j < outlines.size(); ++j) {
        if (j != index && winding(outlines[j], outlines[index].points.front()) != 0)
            ++depth;
    }
    return depth;
}

struct Census {
    int outer = 0; // anticlockwise
    int holes = 0; // clockwise
};

Census censusOf(const std::vector<Polyline>& outlines)
{
    Census census;
    for (const Polyline& outline : outlines)
        (outline.signedArea() > 0 ? census.outer : census.holes) += 1;
    return census;
}

// Every outer outline runs anticlockwise and every hole clockwise.
void expectOrientedByNesting(const std::vector<Polyline>& outlines)
{
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        ASSERT_TRUE(outlines[i].closed);
        const bool hole = depthOf(outlines, i) % 2 == 1;
        EXPECT_EQ(outlines[i].signedArea() < 0, hole) << "outline " << i << " runs the wrong way round";
    }
}

std::vector<Polyline> shifted(const std::vector<Polyline>& outlines, double dx, double dy)
{
    std::vector<Polyline> result = outlines;
    for (Polyline& outline : result) {
        for (Point2& p : outline.points)
            p = Point2(p.x + dx, p.y + dy);
    }
    return result;
}

void expectSameOutlines(const std::vector<Polyline>& actual, const std::vector<Polyline>& expected, double tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        ASSERT_EQ(actual[i].points.size(), expected[i].points.size()) << "outline " << i;
        EXPECT_EQ(actual[i].closed, expected[i].closed);
        for (std::size_t k = 0; k < actual[i].points.size(); ++k) {
            EXPECT_NEAR(actual[i].points[k].x, expected[i].points[k].x, tolerance) << "outline " << i << " point " << k;
            EXPECT_NEAR(actual[i].points[k].y, expected[i].points[k].y, tolerance) << "outline " << i << " point " << k;
        }
    }
}

TextStyle aligned(LineAlignment alignment)
{
    TextStyle style;
    style.alignment = alignment;
    return style;
}

TEST(TextOutlines, LinesAreAlignedAndStackedAtTheLinePitch)
{
    const double size = 100;
    const double pitch = 1.1 * metricsOf(sans, size).lineHeight;
    const double widthDifference = advanceOf(QStringLiteral("BB"), sans, size) - advanceOf(QStringLiteral("A"), sans, size);
    ASSERT_GT(widthDifference, 0);
    const std::vector<Polyline> a = Shapes::onBaseline(QStringLiteral("A"), sans, size, {});
    const std::vector<Polyline> bb = Shapes::onBaseline(QStringLiteral("BB"), sans, size, {});

    const struct {
        LineAlignment alignment;
        double firstLineShift;
    } cases[] = {
        {LineAlignment::left, 0},
        {LineAlignment::center, widthDifference / 2},
        {LineAlignment::right, widthDifference},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(LineAlignments::rawValue(c.alignment).toStdString());
        const std::vector<Polyline> both = Shapes::onBaseline(QStringLiteral("A\nBB"), sans, size, aligned(c.alignment));
        std::vector<Polyline> first, second;
        for (const Polyline& outline : both)
            (Shapes::bounds({outline}).minY() > -pitch / 2 ? first : second).push_back(outline);
        expectSameOutlines(first, shifted(a, c.firstLineShift, 0), 1e-3);
        expectSameOutlines(second, shifted(bb, 0, -pitch), 1e-3);
    }
}

TEST(TextOutlines, ATrailingLineFeedAddsAnEmptyLine)
{
    const TextStyle right = aligned(LineAlignment::right);
    expectSameOutlines(Shapes::onBaseline(QStringLiteral("A\n"), sans, 50, right),
                       Shapes::onBaseline(QStringLiteral("A"), sans, 50, right), 1e-9);
    // The empty line still takes its place: a line after it sits two pitches down.
    const double pitch = 1.1 * metricsOf(sans, 50).lineHeight;
    const Rect third = Shapes::bounds(Shapes::onBaseline(QStringLiteral("A\n\nA"), sans, 50, right));
    const Rect single = Shapes::bounds(Shapes::onBaseline(QStringLiteral("A"), sans, 50, right));
    EXPECT_NEAR(third.minY(), single.minY() - 2 * pitch, 1e-3);
}

TEST(TextOutlines, ALineSeparatorDoesNotDropTheRestOfTheLine)
{
    const std::vector<Polyline> separated = Shapes::onBaseline(QStringLiteral("A\u2028B"), sans, 50, {});
    const std::vector<Polyline> a = Shapes::onBaseline(QStringLiteral("A"), sans, 50, {});
    const std::vector<Polyline> b = Shapes::onBaseline(QStringLiteral("B"), sans, 50, {});
    ASSERT_EQ(separated.size(), a.size() + b.size());
    EXPECT_NEAR(Shapes::bounds(separated).minY(), Shapes::bounds(a).minY(), 1e-9) << "one baseline";
    EXPECT_GT(Shapes::bounds(separated).maxX(), Shapes::bounds(a).maxX() + Shapes::bounds(b).width / 2);
}

TEST(TextOutlines, VeryLongLinesKeepTheirLength)
{
    // Long enough that laying it out at the usual reference size would overflow Qt's measure.
    const QString wall(20000, QLatin1Char('W'));
    const double pitch = 1.1 * metricsOf(sans, 10).lineHeight;
    const std::vector<Polyline> both =
        Shapes::onBaseline(wall + QStringLiteral("\nW"), sans, 10, aligned(LineAlignment::right));
    std::vector<Polyline> first, second;
    for (const Polyline& outline : both)
        (Shapes::bounds({outline}).minY() > -pitch / 2 ? first : second).push_back(outline);
    const double expected = 20000 * advanceOf(QStringLiteral("W"), sans, 10);
    EXPECT_NEAR(Shapes::bounds(first).width, expected, expected * 0.002);
    EXPECT_NEAR(Shapes::bounds(second).maxX(), Shapes::bounds(first).maxX(), 0.01) << "right edges line up";
}

TEST(TextOutlines, GlyphsWithoutBarsKeepTheirOwnOutlines)
{
    const std::vector<Polyline> oo = Shapes::onBaseline(QStringLiteral("oo"), sans, 100, {});
    ASSERT_EQ(oo.size(), 4u); // two rings of two outlines each
    for (const Polyline& outline : oo)
        EXPECT_TRUE(outline.closed);
}

TEST(TextOutlines, BarsMergeWithTheLettersTheyCross)
{
    TextStyle struck;
    struck.strikethrough = true;
    // The bar at half the x-height crosses both rings of "oo": one outline around everything,
    // and each counter is cut in two.
    const std::vector<Polyline> oo = Shapes::onBaseline(QStringLiteral("oo"), sans, 100, struck);
    const Census census = censusOf(oo);
    EXPECT_EQ(census.outer, 1);
    EXPECT_EQ(census.holes, 4);
    expectOrientedByNesting(oo);

    TextStyle underlined;
    underlined.underline = true;
    // The descenders of both p's reach through the underline; the o stands clear above it.
    const std::vector<Polyline> pop = Shapes::onBaseline(QStringLiteral("pop"), sans, 100, underlined);
    const Census popCensus = censusOf(pop);
    EXPECT_EQ(popCensus.outer, 2);
    EXPECT_EQ(popCensus.holes, 3);
    expectOrientedByNesting(pop);
    const double width = advanceOf(QStringLiteral("pop"), sans, 100);
    const Rect all = Shapes::bounds(pop);
    EXPECT_NEAR(all.minX(), 0, 1e-3) << "the bar starts at the line's start";
    EXPECT_NEAR(all.maxX(), width, 1e-3) << "the bar ends at the line's advance";
}

TEST(TextOutlines, UnderlineUnderASpaceIsTheBarAlone)
{
    TextStyle underlined;
    underlined.underline = true;
    const double size = 100;
    const std::vector<Polyline> bar = Shapes::onBaseline(QStringLiteral(" "), sans, size, underlined);
    ASSERT_EQ(bar.size(), 1u);
    const Rect box = Shapes::bounds(bar);
    EXPECT_NEAR(box.width, advanceOf(QStringLiteral(" "), sans, size), 1e-3);
    EXPECT_NEAR(box.height, std::max(metricsOf(sans, size).underlineThickness, 0.04 * size), 1e-3);
    EXPECT_LT(box.maxY(), 0.5) << "an underline sits at the baseline or below";
    EXPECT_GT(bar[0].signedArea(), 0);

    TextStyle struck;
    struck.strikethrough = true;
    const Rect strike = Shapes::bounds(Shapes::onBaseline(QStringLiteral(" "), sans, size, struck));
    EXPECT_NEAR(strike.midY(), metricsOf(sans, size).xHeight / 2, 1e-3);
}

TEST(TextOutlines, MissingFontsAndCharactersFallBack)
{
    const std::vector<Polyline> missing = Shapes::onBaseline(QStringLiteral("Hello"), QStringLiteral("NoSuchFont-Bold"), 10, {});
    EXPECT_FALSE(missing.empty());
    // Liberation Sans has no snowman; a fallback font draws it rather than leaving a gap.
    const std::vector<Polyline> snowman = Shapes::onBaseline(QStringLiteral("\u2603"), sans, 10, {});
    EXPECT_GT(snowman.size(), 1u);
    EXPECT_TRUE(Shapes::onBaseline(QStringLiteral("x"), sans, 0, {}).empty());
    EXPECT_TRUE(Shapes::onBaseline(QStringLiteral("x"), sans, std::nan(""), {}).empty());
}

TEST(TextOutlines, TextStartsAtTheOrigin)
{
    const Rect box = Shapes::bounds(Shapes::text(QStringLiteral("Hi\nthere"), sans, 20, {}));
    EXPECT_DOUBLE_EQ(box.minX(), 0);
    EXPECT_DOUBLE_EQ(box.minY(), 0);
}

TEST(TextOutlines, CurveOfZeroLeavesOutlinesAlone)
{
    const std::vector<Polyline> straight = Shapes::onBaseline(QStringLiteral("Arc"), sans, 10, {});
    EXPECT_EQ(Shapes::curved(straight, 0), straight);
}

TEST(TextOutlines, FullCircleClosesIntoARing)
{
    const std::vector<Polyline> straight = Shapes::text(QStringLiteral("HHHHHHHHHHHH"), sans, 10, {});
    const Rect b = Shapes::bounds(straight);
    const std::vector<Polyline> ring = Shapes::curved(straight, 360);
    const Rect box = Shapes::bounds(ring);
    const double R = b.width / (2 * std::numbers::pi);
    EXPECT_NEAR(box.width, 2 * (R + b.height), 0.02 * R);
    EXPECT_NEAR(box.height, 2 * (R + b.height), 0.02 * R);
    // Every point lies between the inner radius R and R + height (the box centre is only nearly
    // the ring's centre), and the letters go all the way round.
    const Point2 centre = box.center();
    bool sectorHit[36] = {};
    for (const Polyline& outline : ring) {
        for (const Point2& p : outline.points) {
            const double r = distance(p, centre);
            ASSERT_GE(r, R - 0.02 * R);
            ASSERT_LE(r, R + b.height + 0.02 * R);
            const double angle = std::atan2(p.y - centre.y, p.x - centre.x) + std::numbers::pi;
            sectorHit[std::clamp(static_cast<int>(angle / (2 * std::numbers::pi) * 36), 0, 35)] = true;
        }
    }
    for (int sector = 0; sector < 36; ++sector)
        EXPECT_TRUE(sectorHit[sector]) << "no letter in the ring's sector " << sector;
}

TEST(TextOutlines, FullCircleJoinsTheEndsOfTheBottomEdge)
{
    // A 100 × 10 band: its bottom edge is cut into 400 pieces, so its corner (100, 0) is point 400.
    const std::vector<Polyline> ring = Shapes::curved(Shapes::rectangle(100, 10), 360);
    ASSERT_EQ(ring.size(), 1u);
    ASSERT_GT(ring[0].points.size(), 400u);
    EXPECT_NEAR(ring[0].points[0].x, ring[0].points[400].x, 1e-9);
    EXPECT_NEAR(ring[0].points[0].y, ring[0].points[400].y, 1e-9);
    const double R = 100 / (2 * std::numbers::pi);
    const Rect box = Shapes::bounds(ring);
    EXPECT_NEAR(box.width, 2 * (R + 10), 1e-6);
    EXPECT_NEAR(box.height, 2 * (R + 10), 1e-3);
}

TEST(TextOutlines, ArchAndBowlBendTheBottomEdgeOntoTheArc)
{
    const std::vector<Polyline> straight = Shapes::text(QStringLiteral("Smile"), sans, 10, {});
    const Rect b = Shapes::bounds(straight);
    const Rect arch = Shapes::bounds(Shapes::curved(straight, 90));
    const Rect bowl = Shapes::bounds(Shapes::curved(straight, -90));
    EXPECT_EQ(arch.minX(), 0);
    EXPECT_EQ(bowl.minY(), 0);
    EXPECT_GT(arch.height, b.height);
    EXPECT_GT(bowl.height, b.height);

    // A very deep bowl stops at W ÷ (1.25 H) radians.
    const double limit = b.width / (1.25 * b.height) * 180 / std::numbers::pi;
    expectSameOutlines(Shapes::curved(straight, -100000), Shapes::curved(straight, -limit), 1e-9);
}

Polyline circle(Point2 centre, double radius, int segments)
{
    Polyline outline;
    outline.closed = true;
    for (int i = 0; i < segments; ++i) {
        const double angle = 2 * std::numbers::pi * i / segments;
        outline.points.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
    }
    return outline;
}

TEST(TextOutlines, TextOnACircleSitsOnTopOutsideOrInside)
{
    const Point2 centre(100, 100);
    const double radius = 40;
    const std::vector<Polyline> word = Shapes::onBaseline(QStringLiteral("HELLO"), sans, 8, {});
    const double capHeight = Shapes::bounds(Shapes::onBaseline(QStringLiteral("H"), sans, 8, {})).height;

    for (const int side : {1, -1}) {
        SCOPED_TRACE(side);
        const std::vector<Polyline> laid = Shapes::along(word, circle(centre, radius, 180), 0.5, side, capHeight, std::nullopt);
        ASSERT_EQ(laid.size(), word.size());
        const Rect box = Shapes::bounds(laid);
        EXPECT_NEAR(box.midX(), centre.x, 1.0) << "centred on the top";
        EXPECT_GT(box.minY(), centre.y) << "on the top half";
        for (const Polyline& outline : laid) {
            for (const Point2& p : outline.points) {
                const double r = distance(p, centre);
                if (side > 0)
                    ASSERT_GT(r, radius) << "outside the circle";
                else
                    ASSERT_LT(r, radius) << "inside the circle";
            }
        }
        // Reading left to right: the first letter is the leftmost.
        EXPECT_LT(Shapes::bounds({laid.front()}).midX(), Shapes::bounds({laid.back()}).midX());
    }
}

TEST(TextOutlines, OpenPathsReadLeftToRightUnlessForced)
{
    const std::vector<Polyline> word = Shapes::onBaseline(QStringLiteral("Go"), sans, 5, {});
    const Polyline leftToRight{{{0, 0}, {50, 0}}, false};
    const Polyline rightToLeft{{{50, 0}, {0, 0}}, false};
    expectSameOutlines(Shapes::along(word, rightToLeft, 0, 1, 3.5, std::nullopt),
                       Shapes::along(word, leftToRight, 0, 1, 3.5, std::nullopt), 1e-9);

    // Forced along the given direction: laid from x = 50 towards 0, upside down.
    const Rect forced = Shapes::bounds(Shapes::along(word, rightToLeft, 0, 1, 3.5, false));
    EXPECT_LT(forced.maxY(), 0);
    EXPECT_GT(forced.minX(), 40);

    // align 1 ends the text at the path's end.
    const Rect atEnd = Shapes::bounds(Shapes::along(word, leftToRight, 1, 0, 3.5, std::nullopt));
    EXPECT_NEAR(atEnd.maxX(), 50, 1e-6);
}

TEST(TextOutlines, PathsWithoutLengthLeaveOutlinesUnchanged)
{
    const std::vector<Polyline> word = Shapes::onBaseline(QStringLiteral("a"), sans, 5, {});
    const Polyline cases[] = {
        Polyline{},
        Polyline{{{3, 3}}, false},
        Polyline{{{3, 3}, {3, 3}, {3, 3}}, false},
        Polyline{{{3, 3}, {3, 3}}, true},
    };
    for (const Polyline& path : cases)
        EXPECT_EQ(Shapes::along(word, path, 0.5, 1, 3.5, std::nullopt), word);
}

TEST(TextOutlines, TextAlongThePathOfTheStyle)
{
    TextStyle style;
    EXPECT_TRUE(Shapes::textAlongPath(QStringLiteral("abc"), sans, style).empty());

    style.onPath = TextPath{Polyline{{{0, 0}, {100, 0}}, false}, 10, 0.5, 1, std::nullopt, std::nullopt};
    EXPECT_TRUE(Shapes::textAlongPath(QString(), sans, style).empty()) << "a lone space has no outline";
    EXPECT_FALSE(Shapes::textAlongPath(QStringLiteral("two\nlines"), sans, style).empty());
    EXPECT_EQ(Shapes::textAlongPath(QStringLiteral("two\nlines"), sans, style),
              Shapes::textAlongPath(QStringLiteral("two lines"), sans, style));

    style.underline = true;
    const std::vector<Polyline> bar = Shapes::textAlongPath(QString(), sans, style);
    ASSERT_EQ(bar.size(), 1u);
    EXPECT_NEAR(Shapes::bounds(bar).width, advanceOf(QStringLiteral(" "), sans, 10), 1e-3);
}

TEST(TextOutlines, StyledTextAppliesTheWholeStyle)
{
    TextStyle curvedStyle;
    curvedStyle.curve = 120;
    expectSameOutlines(Shapes::styledText(QStringLiteral("Hey"), sans, 20, curvedStyle),
                       Shapes::curved(Shapes::text(QStringLiteral("Hey"), sans, 20, {}), 120), 1e-9);

    TextStyle onPath;
    onPath.onPath = TextPath{circle({0, 0}, 30, 90), 6, 0.5, 1, std::nullopt, std::nullopt};
    const std::vector<Polyline> laid = Shapes::styledText(QStringLiteral("Round"), sans, 999, onPath);
    expectSameOutlines(laid, Shapes::normalised(Shapes::textAlongPath(QStringLiteral("Round"), sans, onPath)), 1e-9);
    EXPECT_LT(Shapes::bounds(laid).width, 60) << "the path's own font size is used";
}

} // namespace
} // namespace kc
