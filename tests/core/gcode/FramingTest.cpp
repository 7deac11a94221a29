#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/gcode/GCodeWords.h"

#include "GCodeFixtures.h"

#include <gtest/gtest.h>

using namespace kc;
using namespace kc::fixtures;

namespace {

Document boxDocument()
{
    const Layer layer = makeLayer(QStringLiteral("Cut"), LayerMode::line, 80, 1500);
    Document document;
    document.layers = {layer};
    document.items = {rectangleItem(QStringLiteral("Box"), layer, 10, 5, 30, 15)};
    return document;
}

} // namespace

TEST(Framing, TracesTheBurnedBoundsAnticlockwise)
{
    struct Case {
        const char* name;
        std::optional<double> faint;
        std::optional<double> feed;
        const char* expected;
    };
    const Case cases[] = {
        {"laser off at G0", std::nullopt, std::nullopt,
         "G21 / G90 / M5 S0 / G0 X10 Y5 / G0 X30 / G0 Y15 / G0 X10 / G0 Y5"},
        {"laser off at a feed", std::nullopt, 2000.0,
         "G21 / G90 / M5 S0 / G0 X10 Y5 / G1 X30 S0 F2000 / Y15 / X10 / Y5"},
        {"faint 1 %", 1.0, std::nullopt,
         "G21 / G90 / M5 S0 / G0 X10 Y5 / M3 S10 / G1 X30 S10 F3000 / Y15 / X10 / Y5 / M5 S0"},
        {"faint 10 % is capped at 3 %", 10.0, std::nullopt,
         "G21 / G90 / M5 S0 / G0 X10 Y5 / M3 S30 / G1 X30 S30 F3000 / Y15 / X10 / Y5 / M5 S0"},
        {"faint at a feed", 2.0, 1200.0,
         "G21 / G90 / M5 S0 / G0 X10 Y5 / M3 S20 / G1 X30 S20 F1200 / Y15 / X10 / Y5 / M5 S0"},
        {"faint 0.35 % is S3.5 rounded away from zero", 0.35, std::nullopt,
         "G21 / G90 / M5 S0 / G0 X10 Y5 / M3 S4 / G1 X30 S4 F3000 / Y15 / X10 / Y5 / M5 S0"},
        {"faint 0 is no faint power", 0.0, std::nullopt,
         "G21 / G90 / M5 S0 / G0 X10 Y5 / G0 X30 / G0 Y15 / G0 X10 / G0 Y5"},
        {"negative faint power is no faint power", -4.0, 2000.0,
         "G21 / G90 / M5 S0 / G0 X10 Y5 / G1 X30 S0 F2000 / Y15 / X10 / Y5"},
    };
    const GCodeGenerator generator(testMachine());
    for (const Case& c : cases)
        EXPECT_EQ(lines(generator.frame(boxDocument(), c.faint, c.feed)), slashed(c.expected)) << c.name;
}

TEST(Framing, NothingToFrameGivesNoLines)
{
    Document document = boxDocument();
    document.items[0].hidden = true;
    EXPECT_TRUE(GCodeGenerator(testMachine()).frame(document, 1.0, std::nullopt).empty());
    document.items[0].hidden = false;
    document.layers[0].enabled = false;
    EXPECT_TRUE(GCodeGenerator(testMachine()).frame(document, std::nullopt, std::nullopt).empty());
}

TEST(Framing, AFrameStartingAtTheOriginHasNoFirstTravel)
{
    const Layer layer = makeLayer(QStringLiteral("Cut"), LayerMode::line, 80, 1500);
    Document document;
    document.layers = {layer};
    document.items = {rectangleItem(QStringLiteral("Box"), layer, 0, 0, 20, 10)};
    EXPECT_EQ(lines(GCodeGenerator(testMachine()).frame(document, std::nullopt, std::nullopt)),
              slashed("G21 / G90 / M5 S0 / G0 X20 / G0 Y10 / G0 X0 / G0 Y0"));
}

TEST(BurnedBounds, UnionOfTheItemsThatBurn)
{
    const Layer on = makeLayer(QStringLiteral("On"), LayerMode::line, 80, 1500);
    Layer off = makeLayer(QStringLiteral("Off"), LayerMode::fill, 80, 1500);
    off.enabled = false;
    Document document;
    document.layers = {on, off};
    JobItem turned = rectangleItem(QStringLiteral("Turned"), on, 100, 100, 140, 120);
    turned.rotation = 90; // bounds (110, 90)–(130, 130)
    JobItem hidden = rectangleItem(QStringLiteral("Hidden"), on, 0, 0, 300, 300);
    hidden.hidden = true;
    JobItem orphan = rectangleItem(QStringLiteral("Orphan"), on, 0, 0, 300, 300);
    orphan.layerID = QUuid::createUuid();
    document.items = {rectangleItem(QStringLiteral("A"), on, 10, 5, 30, 15), turned, hidden, orphan,
                      rectangleItem(QStringLiteral("Off"), off, 0, 0, 300, 300)};

    const std::optional<Rect> bounds = GCodeGenerator(testMachine()).burnedBounds(document);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_NEAR(bounds->minX(), 10, 1e-9);
    EXPECT_NEAR(bounds->minY(), 5, 1e-9);
    EXPECT_NEAR(bounds->maxX(), 130, 1e-9);
    EXPECT_NEAR(bounds->maxY(), 130, 1e-9);

    document.items = {hidden, orphan};
    EXPECT_FALSE(GCodeGenerator(testMachine()).burnedBounds(document).has_value());

    // A frame stored with a negative width covers x + width … x.
    JobItem backwards = rectangleItem(QStringLiteral("Backwards"), on, 0, 0, 10, 10);
    backwards.x = 30;
    backwards.width = -20; // 10 … 30
    document.items = {rectangleItem(QStringLiteral("B"), on, 40, 0, 50, 10), backwards};
    EXPECT_EQ(GCodeGenerator(testMachine()).burnedBounds(document), Rect(10, 0, 40, 10));
}

TEST(LaserOff, WordRules)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"G1 X10 S800 F1500", "G1 X10 S0 F1500"},
        {"M4 S0", "M5 S0"},
        {"M3 S30", "M5 S0"},
        {"G1  X10", "G1 X10"},
        {"  G0 X1 Y2  ", "G0 X1 Y2"},
        {"G1 X10 SD", "G1 X10 SD"},
        {"G1 X10 S", "G1 X10 S"},
        {"; Layer: M3 S800", "; Layer: M3 S800"},
        {"M0", "M0"},
        {"M8", "M8"},
        {"", ""},
        {"   ", ""},
        {"S-5", "S0"},
        {"S+5", "S0"},
        {"S1e3", "S0"},
    };
    GCodeLines in;
    for (const Case& c : cases)
        in.append(c.in);
    const GCodeLines out = GCodeGenerator::laserOff(in);
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], cases[i].out) << "from \"" << cases[i].in << "\"";
}

TEST(LaserOff, NoSpellingTheControllerAcceptsCanFire)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"m3", "M5"},
        {"m4 s800", "M5 S0"},
        {"M03 S800", "M5 S0"},
        {"M04", "M5"},
        {"M3.0", "M5"},
        {"M3S800", "M5 S0"},
        {"G1X10S800F1500", "G1 X10 S0 F1500"},
        {"M 3", "M5"},
        {"G1 X10 s800", "G1 X10 S0"},
        {"G1 X10 S 800", "G1 X10 S0"},
        {"G1 X10 S.5", "G1 X10 S0"},
        {"M259", "M5"},
        {"(note) M3", "(note) M5"},
        {"G1 X10 ; M3 S800", "G1 X10 ; M5 S0"},
        {"G1 X10 (M3 S800)", "G1 X10 (M3 S800)"},
        {"$H", "$H"},
        {"m5 s0", "m5 s0"},
    };
    GCodeLines in;
    for (const Case& c : cases)
        in.append(c.in);
    const GCodeLines out = GCodeGenerator::laserOff(in);
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i], cases[i].out) << "from \"" << cases[i].in << "\"";
        EXPECT_FALSE(GCodeWords::controllerCouldFire(out[i])) << "\"" << out[i] << "\" could still fire";
    }
}

TEST(LaserOff, AGeneratedJobRunsWithTheLaserDisabled)
{
    Layer fill = makeLayer(QStringLiteral("Engrave"), LayerMode::fill, 50, 3000);
    fill.lineInterval = 1;
    fill.constantPower = true;
    fill.airAssist = true;
    fill.pauseAfter = true;
    Document document = boxDocument();
    document.layers.push_back(fill);
    document.items.push_back(rectangleItem(QStringLiteral("Plate"), fill, 20, 20, 30, 24));

    const GeneratedJob job = GCodeGenerator(testMachine()).generate(document);
    const GCodeLines test = GCodeGenerator::laserOff(job.lines);
    ASSERT_EQ(test.size(), job.lines.size());
    for (std::size_t i = 0; i < test.size(); ++i) {
        const std::string_view line = test[i];
        EXPECT_FALSE(GCodeWords::controllerCouldFire(line)) << line;
        if (job.lines[i].starts_with("G0") || job.lines[i].starts_with(";") || job.lines[i] == "M0"
            || job.lines[i] == "M8" || job.lines[i] == "M9") {
            EXPECT_EQ(line, job.lines[i]) << "moves without power, comments, pauses and air assist stay";
        }
    }
}
