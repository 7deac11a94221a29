/*
 * Checks how filled outlines become scan lines. Most tests pass outlines through hatched(), which
 * runs the hatch alone on a new emitter, and compare the whole output with a list written out by
 * hand. Others generate a complete document, to see the layer's start and stop around the hatch
 * and the second hatch of a cross hatch. The expected text depends on order: a word still in force
 * from the line before is left out, so a changed move also changes the text of the moves after it.
 */
#include "LaserCore/gcode/GCodeGenerator.h"

#include "GCodeFixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kc;
using namespace kc::fixtures;

namespace {

// 50 % of the test machine's maximum of 1000 gives the S500 in the expected lines, and 3000 mm/min
// gives F3000.
Layer fillLayer(double interval = 1, double angle = 0)
{
    Layer layer = makeLayer(QStringLiteral("Engrave"), LayerMode::fill, 50, 3000);
    layer.lineInterval = interval;
    layer.scanAngle = angle;
    return layer;
}

// The hatch follows the angle given here, not layer.scanAngle; that is how one layer can be
// hatched at both 30° and 120° further down. A test that sets a scan angle has to pass it again.
std::vector<std::string> hatched(const std::vector<Polyline>& outlines, const Layer& layer, double angle = 0,
                                 const GCodeGenerator& generator = GCodeGenerator(testMachine()))
{
    GCodeEmitter emitter(generator.profile.maxSpindle, generator.rapidFeed);
    generator.hatch(outlines, layer, angle, emitter);
    return lines(emitter.lines());
}

// Counting "G0" gives the number of scan lines only where each line has a single span, because a
// gap between two spans is crossed by another G0.
std::size_t count(const std::vector<std::string>& all, const std::string& prefix)
{
    return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const std::string& line) {
        return line.starts_with(prefix);
    }));
}

} // namespace

TEST(Hatch, WorkedExample)
{
    const Layer layer = fillLayer();
    Document document;
    document.layers = {layer};
    document.items = {rectangleItem(QStringLiteral("Plate"), layer, 20, 20, 30, 24)};

    // Lines lie half an interval inside the edge: 20.5, 21.5, 22.5 and 23.5 for a plate from 20 to
    // 24. Each burn from 20 to 30 gets 2.5 mm at S0 on both sides, hence 17.5 and 32.5. One line's
    // run-out ends where the next run-in starts, so the travel between them writes only Y.
    EXPECT_EQ(lines(GCodeGenerator(testMachine()).generate(document).lines),
              slashed("G21 / G90 / M5 S0 / ; Layer: Engrave - Fill 50% @ 3000 mm/min x 1 / M4 S0 / "
                      "G0 X17.5 Y20.5 / G1 X20 S0 F3000 / X30 S500 / X32.5 S0 / G0 Y21.5 / G1 X30 / X20 S500 / "
                      "X17.5 S0 / G0 Y22.5 / G1 X20 / X30 S500 / X32.5 S0 / G0 Y23.5 / G1 X30 / X20 S500 / "
                      "X17.5 S0 / M5 S0 / M5 S0 / G0 X0 Y0"));
}

TEST(Hatch, BidirectionalAlternatesOnlyOnLinesWithSpans)
{
    // Two squares one above the other with a gap of 3 mm: the lines across the gap have no span.
    const std::vector<Polyline> outlines{rectangle(20, 20, 30, 22), rectangle(20, 25, 30, 27)};
    EXPECT_EQ(hatched(outlines, fillLayer()),
              slashed("G0 X17.5 Y20.5 / G1 X20 S0 F3000 / X30 S500 / X32.5 S0 / "
                      "G0 Y21.5 / G1 X30 / X20 S500 / X17.5 S0 / "
                      "G0 Y25.5 / G1 X20 / X30 S500 / X32.5 S0 / "
                      "G0 Y26.5 / G1 X30 / X20 S500 / X17.5 S0"));

    Layer oneWay = fillLayer();
    oneWay.bidirectional = false;
    const std::vector<std::string> forwardOnly = hatched(outlines, oneWay);
    // One-way lines end at X32.5 and start at X17.5, so each of the four travels has to write X.
    // With alternating directions only the first one does.
    EXPECT_EQ(count(forwardOnly, "G0 X17.5"), 4u) << "every line starts on the left without bidirectional";
}

TEST(Hatch, TwoSpansShareOneRunInAndOneRunOut)
{
    // A U shape: the lower lines cross it once, the upper ones twice. The travel over the gap
    // leaves the power in force, so the second span needs no S word.
    const Polyline u{{{20, 20}, {40, 20}, {40, 30}, {35, 30}, {35, 25}, {25, 25}, {25, 30}, {20, 30}}, true};
    const std::vector<std::string> all = hatched({u}, fillLayer(2.5));
    // The notch starts at y = 25, so the lines at 21.25 and 23.75 burn from 20 to 40, while 26.25
    // and 28.75 burn 20 to 25 and 35 to 40. Only the outer ends get a run-in or run-out; the 10 mm
    // between the spans is a plain travel.
    EXPECT_EQ(all, slashed("G0 X17.5 Y21.25 / G1 X20 S0 F3000 / X40 S500 / X42.5 S0 / "
                           "G0 Y23.75 / G1 X40 / X20 S500 / X17.5 S0 / "
                           "G0 Y26.25 / G1 X20 / X25 S500 / G0 X35 / G1 X40 / X42.5 S0 / "
                           "G0 Y28.75 / G1 X40 / X35 S500 / G0 X25 / G1 X20 / X17.5 S0"));
}

TEST(Hatch, WindingDecidesWhatBurns)
{
    struct Case {
        const char* name;
        std::vector<Polyline> outlines;
        std::vector<std::string> firstLine;
    };
    // The outlines are 1 mm tall, so one line at y = 20.5 is the whole output. A point burns where
    // the winding number is not zero. For the overlapping squares it goes 1, 2, 1, 0 at x = 20,
    // 25, 30, 35, which is one span from 20 to 35. A hole drawn the other way brings it to 0
    // between 25 and 35; drawn the same way it is 2 there and burns.
    const Case cases[] = {
        {"overlapping squares in the same direction burn their union once",
         {rectangle(20, 20, 30, 21), rectangle(25, 20, 35, 21)},
         slashed("G0 X17.5 Y20.5 / G1 X20 S0 F3000 / X35 S500 / X37.5 S0")},
        {"a hole drawn the other way stays unburned",
         {rectangle(20, 20, 40, 21), rectangle(25, 20, 35, 21, true)},
         slashed("G0 X17.5 Y20.5 / G1 X20 S0 F3000 / X25 S500 / G0 X35 / G1 X40 / X42.5 S0")},
        {"a hole drawn the same way is burned over",
         {rectangle(20, 20, 40, 21), rectangle(25, 20, 35, 21)},
         slashed("G0 X17.5 Y20.5 / G1 X20 S0 F3000 / X40 S500 / X42.5 S0")},
        {"a sliver of 0.005 mm is not burned",
         {rectangle(20, 20, 20.005, 21)},
         {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hatched(c.outlines, fillLayer()), c.firstLine) << c.name;
}

TEST(Hatch, AVertexOnALineCountsOnce)
{
    // A diamond whose side vertices lie exactly on the line v = 20.5.
    const Polyline diamond{{{30, 20}, {35, 20.5}, {30, 21}, {25, 20.5}}, true};
    // Each side vertex belongs to two edges that meet on the scan line. If neither edge counted
    // it, the span from 25 to 35 would vanish.
    EXPECT_EQ(hatched({diamond}, fillLayer()),
              slashed("G0 X22.5 Y20.5 / G1 X25 S0 F3000 / X35 S500 / X37.5 S0"));
}

TEST(Hatch, RunInsStayInsideTheWorkArea)
{
    // The run-in would start at x = -2.5 and is cut back to 0, where the burn itself starts. With
    // no S0 move left, the first G1 has to carry both S500 and F3000.
    EXPECT_EQ(hatched({rectangle(0, 0, 10, 1)}, fillLayer()), slashed("G0 Y0.5 / G1 X10 S500 F3000 / X12.5 S0"))
        << "at x = 0 the run-in disappears";
    // The run-out would end at 399 + 2.5 = 401.5.
    EXPECT_EQ(hatched({rectangle(390, 10, 399, 11)}, fillLayer()),
              slashed("G0 X387.5 Y10.5 / G1 X390 S0 F3000 / X399 S500 / X400 S0"))
        << "the run-out stops at the bed's edge";
}

TEST(Hatch, OverscanFollowsTheAcceleration)
{
    GCodeGenerator generator(testMachine());
    generator.profile.acceleration = 1000;
    Layer layer = fillLayer();
    // 6000 mm/min is 100 mm/s. Reaching it at 1000 mm/s² takes 100² / (2 * 1000) = 5 mm, and the
    // expected 6 mm on each side (20 to 14, 30 to 36) leaves some room over that.
    layer.speed = 6000;
    EXPECT_EQ(hatched({rectangle(20, 20, 30, 21)}, layer, 0, generator),
              slashed("G0 X14 Y20.5 / G1 X20 S0 F6000 / X30 S500 / X36 S0"));
}

TEST(Hatch, AtNinetyDegreesLinesRunUpwardsFromTheRightEdge)
{
    Layer layer = fillLayer(1, 90);
    layer.bidirectional = false;
    const std::vector<std::string> all = hatched({rectangle(20, 20, 22, 30)}, layer, 90);
    // Turned by 90°, the direction from one line to the next points towards smaller x, so the line
    // at 21.5 comes before the one at 20.5.
    EXPECT_EQ(all, slashed("G0 X21.5 Y17.5 / G1 Y20 S0 F3000 / Y30 S500 / Y32.5 S0 / "
                           "G0 X20.5 Y17.5 / G1 Y20 / Y30 S500 / Y32.5 S0"));
}

TEST(Hatch, CrossHatchWritesASecondFullHatchAtRightAngles)
{
    Layer layer = fillLayer(1, 0);
    layer.crossHatch = true;
    Document document;
    document.layers = {layer};
    document.items = {rectangleItem(QStringLiteral("Plate"), layer, 20, 20, 22, 22)};
    const std::vector<std::string> all = lines(GCodeGenerator(testMachine()).generate(document).lines);
    // Cuts off the five lines up to "M4 S0" and the last three (two "M5 S0" and the travel home).
    // The second hatch follows inside the same M4, so its first cut needs neither S0 nor F3000.
    EXPECT_EQ(std::vector<std::string>(all.begin() + 5, all.end() - 3),
              slashed("G0 X17.5 Y20.5 / G1 X20 S0 F3000 / X22 S500 / X24.5 S0 / G0 Y21.5 / G1 X22 / X20 S500 / X17.5 S0 / "
                      "G0 X21.5 Y17.5 / G1 Y20 / Y22 S500 / Y24.5 S0 / G0 X20.5 / G1 Y22 / Y20 S500 / Y17.5 S0"));
}

TEST(Hatch, NothingToFill)
{
    struct Case {
        const char* name;
        std::vector<Polyline> outlines;
        double interval;
    };
    // NaN fails every comparison, so a plain test for interval <= 0 would let it through to the
    // line count.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"open outlines", {Polyline{{{0, 0}, {10, 0}, {10, 10}}, false}}, 1},
        {"two-point closed outline", {Polyline{{{0, 0}, {10, 10}}, true}}, 1},
        {"interval 0", {rectangle(10, 10, 20, 20)}, 0},
        {"negative interval", {rectangle(10, 10, 20, 20)}, -1},
        {"interval not a number", {rectangle(10, 10, 20, 20)}, nan},
    };
    // The output has to be empty altogether: a lone travel would already move the head for
    // nothing.
    for (const Case& c : cases)
        EXPECT_TRUE(hatched(c.outlines, fillLayer(c.interval)).empty()) << c.name;
}

TEST(Hatch, IntervalsFinerThanAHundredthOfAMillimetreAreTakenAsOne)
{
    // A 0.1 mm tall strip: 10 lines at 0.01 mm, whatever finer interval the layer asks for.
    for (const double interval : {0.01, 0.001, 1e-12}) {
        // Without the lower limit, 1e-12 would ask for 0.1 / 1e-12, about 100 billion lines.
        const std::vector<std::string> all = hatched({rectangle(20, 20, 30, 20.1)}, fillLayer(interval));
        EXPECT_EQ(count(all, "G0"), 10u) << "interval " << interval;
    }
    // An interval above the limit is used as it is: 0.1 / 0.02 = 5 lines.
    const std::vector<std::string> coarse = hatched({rectangle(20, 20, 30, 20.1)}, fillLayer(0.02));
    EXPECT_EQ(count(coarse, "G0"), 5u);
}

TEST(Hatch, CrossHatchAtThirtyDegreesAddsAHatchAtOneHundredTwenty)
{
    Layer layer = fillLayer(1, 30);
    layer.crossHatch = true;
    const Polyline square = rectangle(100, 100, 110, 110);
    Document document;
    document.layers = {layer};
    document.items = {shapeItem(QStringLiteral("Square"), layer, {square})};
    const GCodeGenerator generator(testMachine());
    // The two single hatches serve as the reference for the job. Only travels are counted, because
    // the second hatch in the job starts with feed and power already in force and so writes
    // shorter lines than it does alone.
    const std::vector<std::string> single30 = hatched({square}, layer, 30);
    const std::vector<std::string> single120 = hatched({square}, layer, 120);
    const std::vector<std::string> all = lines(generator.generate(document).lines);
    // Each hatch starts with its own run-in travel; the job holds both, 30° first.
    const std::size_t travels = count(single30, "G0") + count(single120, "G0");
    EXPECT_EQ(count(all, "G0"), travels + 1) << "both hatches and the return home";
    // Index 5 is the first line after the job's opening and "M4 S0", so this pins down that the
    // 30° hatch comes first.
    EXPECT_EQ(all[5], single30.front());
}
