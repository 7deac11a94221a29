// Text items in generated jobs: their outlines on the bed, hatched on Fill layers and thinned on
// Line layers.
#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "tests/support/GCodeMoves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace kc {
namespace {

MachineProfile machine()
{
    MachineProfile profile;
    profile.id = QStringLiteral("text-test");
    profile.displayName = QStringLiteral("Text Test");
    profile.workWidth = 400;
    profile.workHeight = 400;
    profile.maxSpindle = 1000;
    return profile;
}

Layer layer(LayerMode mode)
{
    Layer layer;
    layer.id = QUuid::createUuid();
    layer.name = QStringLiteral("Text");
    layer.mode = mode;
    layer.powerPercent = 40;
    layer.speed = 2000;
    layer.lineInterval = 0.2;
    return layer;
}

JobItem textItem(const Layer& on, const QString& text, Rect frame)
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = text;
    item.layerID = on.id;
    item.content = TextContent{text, QStringLiteral("Helvetica-Bold")};
    item.x = frame.x;
    item.y = frame.y;
    item.width = frame.width;
    item.height = frame.height;
    return item;
}

Document designWith(const Layer& on, const JobItem& item)
{
    Document document;
    document.layers = {on};
    document.items = {item};
    return document;
}

using Move = test::GCodeMove;
using test::movesOf;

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

bool insideText(const std::vector<Polyline>& outlines, Point2 p)
{
    int w = 0;
    for (const Polyline& outline : outlines)
        w += winding(outline, p);
    return w != 0;
}

TEST(TextInGCode, OutlinesFillTheItemsFrame)
{
    const Layer fill = layer(LayerMode::fill);
    const Rect frame(20, 30, 60, 18);
    const std::vector<Polyline> outlines = GCodeGenerator::paths(textItem(fill, QStringLiteral("Kestrel"), frame));
    ASSERT_FALSE(outlines.empty());
    const Rect box = Shapes::bounds(outlines);
    EXPECT_NEAR(box.minX(), frame.minX(), 1e-9);
    EXPECT_NEAR(box.minY(), frame.minY(), 1e-9);
    EXPECT_NEAR(box.maxX(), frame.maxX(), 1e-9);
    EXPECT_NEAR(box.maxY(), frame.maxY(), 1e-9);

    // Laid at size 100 and stretched into the frame: the same letters as the outline builders give.
    const std::vector<Polyline> expected =
        Shapes::place(Shapes::text(QStringLiteral("Kestrel"), QStringLiteral("Helvetica-Bold"), 100, {}), frame);
    EXPECT_EQ(outlines, expected);
}

TEST(TextInGCode, RotatedTextTurnsAboutTheFramesCentre)
{
    const Layer fill = layer(LayerMode::fill);
    JobItem item = textItem(fill, QStringLiteral("Up"), Rect(100, 100, 40, 20));
    item.rotation = 90;
    const Rect box = Shapes::bounds(GCodeGenerator::paths(item));
    EXPECT_NEAR(box.midX(), 120, 1e-6);
    EXPECT_NEAR(box.midY(), 110, 1e-6);
    EXPECT_NEAR(box.width, 20, 1e-6);
    EXPECT_NEAR(box.height, 40, 1e-6);
}

TEST(TextInGCode, FillHatchBurnsOnlyInsideTheLettersAndTheirFrame)
{
    const Layer fill = layer(LayerMode::fill);
    const Rect frame(50, 60, 80, 25);
    TextStyle underlined;
    underlined.underline = true;
    JobItem item = textItem(fill, QStringLiteral("Oak & Ash"), frame);
    item.textStyle = underlined;
    const std::vector<Polyline> outlines = GCodeGenerator::paths(item);

    const GeneratedJob job = GCodeGenerator(machine()).generate(designWith(fill, item));
    int burning = 0;
    for (const Move& move : movesOf(job.lines)) {
        if (!move.cut || move.s <= 0)
            continue;
        ++burning;
        for (const Point2 p : {move.from, move.to}) {
            ASSERT_GE(p.x, frame.minX() - 0.001);
            ASSERT_LE(p.x, frame.maxX() + 0.001);
            ASSERT_GE(p.y, frame.minY() - 0.001);
            ASSERT_LE(p.y, frame.maxY() + 0.001);
        }
        const Point2 middle = (move.from + move.to) * 0.5;
        EXPECT_TRUE(insideText(outlines, middle)) << "a hatch span burns outside the letters at (" << middle.x << ", "
                                                  << middle.y << ")";
    }
    // Rows 0.2 mm apart over a 25 mm tall text, several spans each.
    EXPECT_GT(burning, 125);
}

TEST(TextInGCode, LineLayersCutThinnedOutlines)
{
    const Layer line = layer(LayerMode::line);
    const JobItem item = textItem(line, QStringLiteral("Cut"), Rect(10, 10, 6, 2));
    const std::vector<Polyline> thinned = GCodeGenerator::thinned(GCodeGenerator::paths(item), 0.05);

    const GeneratedJob job = GCodeGenerator(machine()).generate(designWith(line, item));
    std::size_t cuts = 0;
    for (const Move& move : movesOf(job.lines)) {
        if (move.cut && move.s > 0)
            ++cuts;
    }
    std::size_t thinnedPoints = 0;
    for (const Polyline& outline : thinned)
        thinnedPoints += outline.points.size(); // each closed outline: n − 1 cuts plus the closing one
    // A closing move shorter than the printed precision writes nothing.
    EXPECT_LE(cuts, thinnedPoints);
    EXPECT_GE(cuts, thinnedPoints - thinned.size());
    std::size_t fullPoints = 0;
    for (const Polyline& outline : GCodeGenerator::paths(item))
        fullPoints += outline.points.size();
    EXPECT_LT(thinnedPoints, fullPoints) << "small text has crowded points to drop";
}

} // namespace
} // namespace kc
