#include "LaserCore/document/LayerMode.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/gcode/GenerationError.h"

#include "GCodeFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kc;
using namespace kc::fixtures;

namespace {

std::vector<std::string> generatedLines(const GCodeGenerator& generator, const Document& document)
{
    return lines(generator.generate(document).lines);
}

// The lines that start with `prefix`, in order.
std::vector<std::string> linesStartingWith(const std::vector<std::string>& all, const std::string& prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : all) {
        if (line.starts_with(prefix))
            found.push_back(line);
    }
    return found;
}

} // namespace

TEST(JobAssembly, LineRectangleWorkedExample)
{
    const Layer cut = makeLayer(QStringLiteral("Cut"), LayerMode::line, 80, 1500);
    Document document;
    document.layers = {cut};
    document.items = {rectangleItem(QStringLiteral("Box"), cut, 10, 5, 30, 15)};

    const GeneratedJob job = GCodeGenerator(testMachine()).generate(document);

    EXPECT_EQ(lines(job.lines), slashed("G21 / G90 / M5 S0 / ; Layer: Cut - Line 80% @ 1500 mm/min x 1 / M4 S0 / "
                                        "G0 X10 Y5 / G1 X30 S800 F1500 / Y15 / X10 / Y5 / M5 S0 / M5 S0 / G0 X0 Y0"));
    EXPECT_NEAR(job.estimatedSeconds, 2 * std::sqrt(125.0) / 6000 * 60 + 60.0 / 1500 * 60, 1e-9);
    EXPECT_NEAR(job.estimatedSeconds, 2.6236, 1e-4);
    EXPECT_EQ(job.bounds, Rect(10, 5, 20, 10));
}

TEST(JobAssembly, LayerCommentShowsTheStoredValues)
{
    Layer layer = makeLayer(QStringLiteral("Cut / score"), LayerMode::line, 80, 1500);
    layer.passes = 2;
    Layer zeroPasses = makeLayer(QStringLiteral("Fill me"), LayerMode::fill, 12.5, 3000.25);
    zeroPasses.passes = 0;
    Document document;
    document.layers = {layer, zeroPasses};
    document.items = {rectangleItem(QStringLiteral("A"), layer, 10, 10, 20, 20),
                      rectangleItem(QStringLiteral("B"), zeroPasses, 10, 10, 20, 20)};

    const std::vector<std::string> all = generatedLines(GCodeGenerator(testMachine()), document);
    EXPECT_EQ(linesStartingWith(all, ";"),
              (std::vector<std::string>{"; Layer: Fill me - Fill 12.5% @ 3000.25 mm/min x 0",
                                        "; Layer: Cut / score - Line 80% @ 1500 mm/min x 2"}));
    EXPECT_EQ(linesStartingWith(all, "Y20").size(), 2u) << "the square is cut twice";
}

TEST(JobAssembly, LayersBurnPicturesThenFillsThenLinesInDocumentOrder)
{
    const Layer line1 = makeLayer(QStringLiteral("Line one"), LayerMode::line, 50, 1000);
    const Layer line2 = makeLayer(QStringLiteral("Line two"), LayerMode::line, 50, 1000);
    const Layer image = makeLayer(QStringLiteral("Photo"), LayerMode::image, 50, 1000);
    const Layer fill = makeLayer(QStringLiteral("Engrave"), LayerMode::fill, 50, 1000);
    Layer empty = makeLayer(QStringLiteral("Empty"), LayerMode::image, 50, 1000);
    Layer off = makeLayer(QStringLiteral("Off"), LayerMode::fill, 50, 1000);
    off.enabled = false;
    Layer hiddenOnly = makeLayer(QStringLiteral("Hidden only"), LayerMode::fill, 50, 1000);
    Document document;
    document.layers = {line1, empty, line2, image, off, fill, hiddenOnly};
    JobItem hidden = rectangleItem(QStringLiteral("H"), hiddenOnly, 10, 10, 20, 20);
    hidden.hidden = true;
    document.items = {rectangleItem(QStringLiteral("a"), line1, 10, 10, 20, 20),
                      rectangleItem(QStringLiteral("b"), line2, 10, 10, 20, 20),
                      rectangleItem(QStringLiteral("c"), image, 10, 10, 20, 20),
                      rectangleItem(QStringLiteral("d"), fill, 10, 10, 20, 20),
                      rectangleItem(QStringLiteral("e"), off, 10, 10, 20, 20), hidden};

    const std::vector<std::string> comments = linesStartingWith(generatedLines(GCodeGenerator(testMachine()), document), ";");
    ASSERT_EQ(comments.size(), 4u);
    EXPECT_TRUE(comments[0].starts_with("; Layer: Photo -")) << comments[0];
    EXPECT_TRUE(comments[1].starts_with("; Layer: Engrave -")) << comments[1];
    EXPECT_TRUE(comments[2].starts_with("; Layer: Line one -")) << comments[2];
    EXPECT_TRUE(comments[3].starts_with("; Layer: Line two -")) << comments[3];
}

TEST(JobAssembly, FeedCarriesAcrossLayersWhilePowerIsWrittenAgain)
{
    const Layer first = makeLayer(QStringLiteral("First"), LayerMode::line, 80, 1500);
    Layer second = makeLayer(QStringLiteral("Second"), LayerMode::line, 80, 1500);
    second.constantPower = true;
    Document document;
    document.layers = {first, second};
    document.items = {rectangleItem(QStringLiteral("A"), first, 10, 5, 30, 15),
                      rectangleItem(QStringLiteral("B"), second, 40, 5, 50, 15)};

    EXPECT_EQ(generatedLines(GCodeGenerator(testMachine()), document),
              slashed("G21 / G90 / M5 S0 / ; Layer: First - Line 80% @ 1500 mm/min x 1 / M4 S0 / "
                      "G0 X10 Y5 / G1 X30 S800 F1500 / Y15 / X10 / Y5 / M5 S0 / "
                      "; Layer: Second - Line 80% @ 1500 mm/min x 1 / M3 S0 / "
                      "G0 X40 / G1 X50 S800 / Y15 / X40 / Y5 / M5 S0 / M5 S0 / G0 X0 Y0"));
}

TEST(JobAssembly, AirAssistAndPauseCloseTheLayerInOrder)
{
    Layer layer = makeLayer(QStringLiteral("Cut"), LayerMode::line, 100, 600);
    layer.airAssist = true;
    layer.pauseAfter = true;
    Document document;
    document.layers = {layer};
    document.items = {shapeItem(QStringLiteral("Line"), layer, {Polyline{{{0, 10}, {0, 20}}, false}})};

    EXPECT_EQ(generatedLines(GCodeGenerator(testMachine()), document),
              slashed("G21 / G90 / M5 S0 / ; Layer: Cut - Line 100% @ 600 mm/min x 1 / M8 / M4 S0 / "
                      "G0 Y10 / G1 Y20 S1000 F600 / M5 S0 / M9 / ; Paused after Cut - resume to continue / M0 / "
                      "M5 S0 / G0 Y0"));
}

TEST(JobAssembly, TheFinalTravelIsLeftOutWhenTheHeadIsHome)
{
    const Layer layer = makeLayer(QStringLiteral("Cut"), LayerMode::line, 100, 600);
    Document document;
    document.layers = {layer};
    document.items = {shapeItem(QStringLiteral("Line"), layer, {Polyline{{{10, 0}, {0, 0}}, false}})};

    const std::vector<std::string> all = generatedLines(GCodeGenerator(testMachine()), document);
    EXPECT_EQ(all.back(), "M5 S0");
    EXPECT_EQ(all[all.size() - 3], "G1 X0 S1000 F600");
}

TEST(JobAssembly, PassesBelowOneBurnOnce)
{
    for (const int passes : {0, -3}) {
        Layer layer = makeLayer(QStringLiteral("Cut"), LayerMode::line, 100, 600);
        layer.passes = passes;
        Document document;
        document.layers = {layer};
        document.items = {shapeItem(QStringLiteral("Line"), layer, {Polyline{{{10, 10}, {20, 10}}, false}})};
        const std::vector<std::string> all = generatedLines(GCodeGenerator(testMachine()), document);
        EXPECT_EQ(linesStartingWith(all, "G1").size(), 1u) << passes << " passes";
        EXPECT_EQ(linesStartingWith(all, ";").front(), "; Layer: Cut - Line 100% @ 600 mm/min x " + std::to_string(passes));
    }
}

TEST(JobAssembly, PassCountsAboveTheLimitRefuseTheJobUnwritten)
{
    struct Case { int passes; bool refused; };
    const Case cases[] = {{std::numeric_limits<int>::max(), true}, {GCodeGenerator::maxPasses + 1, true},
                          {GCodeGenerator::maxPasses, false}, {20, false}};
    for (const Case& c : cases) {
        Layer deep = makeLayer(QStringLiteral("Deep cut"), LayerMode::line, 100, 600);
        deep.passes = c.passes;
        Document document;
        document.layers = {deep};
        document.items = {shapeItem(QStringLiteral("Line"), deep, {Polyline{{{10, 10}, {20, 10}}, false}})};
        try {
            const std::vector<std::string> all = generatedLines(GCodeGenerator(testMachine()), document);
            EXPECT_FALSE(c.refused) << c.passes << " passes were generated";
            EXPECT_EQ(linesStartingWith(all, "G1").size(), std::size_t(c.passes)) << "one cut per pass";
        } catch (const GenerationError& error) {
            EXPECT_TRUE(c.refused) << c.passes << " passes were refused";
            EXPECT_EQ(error.problem(), JobProblem::tooManyPasses(QStringLiteral("Deep cut")));
            EXPECT_EQ(error.sentence(),
                      QStringLiteral("The “Deep cut” layer has too many passes. Set at most 20 passes in Layers."));
        }
    }
}

TEST(JobAssembly, PowerBeyondTheRangeIsClamped)
{
    const Layer strong = makeLayer(QStringLiteral("Strong"), LayerMode::line, 120, 600);
    const Layer negative = makeLayer(QStringLiteral("Negative"), LayerMode::line, -5, 600);
    Document document;
    document.layers = {strong, negative};
    document.items = {shapeItem(QStringLiteral("a"), strong, {Polyline{{{10, 10}, {20, 10}}, false}}),
                      shapeItem(QStringLiteral("b"), negative, {Polyline{{{10, 20}, {20, 20}}, false}})};
    const std::vector<std::string> all = generatedLines(GCodeGenerator(testMachine()), document);
    EXPECT_NE(std::find(all.begin(), all.end(), "G1 X20 S1000 F600"), all.end());
    EXPECT_NE(std::find(all.begin(), all.end(), "G1 X20 S0"), all.end());
}

TEST(JobAssembly, ValidationProblemsRefuseTheJob)
{
    Layer layer = makeLayer(QStringLiteral("Cut"), LayerMode::line, 100, 600);
    Document document;
    document.layers = {layer};
    JobItem hidden = rectangleItem(QStringLiteral("Box"), layer, 10, 10, 20, 20);
    hidden.hidden = true;
    document.items = {hidden};
    try {
        GCodeGenerator(testMachine()).generate(document);
        FAIL() << "a design whose items are all hidden was generated";
    } catch (const GenerationError& error) {
        EXPECT_EQ(error.problem(), JobProblem::allHidden());
        EXPECT_EQ(error.sentence(), JobProblem::allHidden().description());
    }
}

TEST(JobAssembly, ALayerSpeedOutsideTheFeedRangeRefusesTheJob)
{
    // 1e-300 would be written F0 and 1.7e308 with an exponent; the controller reads neither.
    for (const double speed : {0.0, -100.0, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1e-300, 0.5, 1000001.0, 1.7e308}) {
        const Layer good = makeLayer(QStringLiteral("Score"), LayerMode::line, 50, 1000);
        const Layer bad = makeLayer(QStringLiteral("Deep cut"), LayerMode::fill, 100, speed);
        Document document;
        document.layers = {good, bad};
        document.items = {rectangleItem(QStringLiteral("A"), good, 10, 10, 20, 20),
                          rectangleItem(QStringLiteral("B"), bad, 10, 10, 20, 20)};
        try {
            GCodeGenerator(testMachine()).generate(document);
            ADD_FAILURE() << "a layer at speed " << speed << " was generated";
        } catch (const GenerationError& error) {
            EXPECT_EQ(error.problem(), JobProblem::invalidSpeed(QStringLiteral("Deep cut")));
            EXPECT_EQ(error.sentence(),
                      QStringLiteral("The “Deep cut” layer has no usable speed. Set its speed in Layers to a number from 1 to 1000000 mm/min."));
        }
    }
}

TEST(JobAssembly, OutlinePointsThatAreNotNumbersOnTheBedRefuseTheJob)
{
    // Points at ±1.7e308 inside a 20 mm frame: stretched into the frame they are not numbers.
    for (const LayerMode mode : {LayerMode::line, LayerMode::fill, LayerMode::image}) {
        const Layer layer = makeLayer(QStringLiteral("Cut"), mode, 50, 1000);
        JobItem item = rectangleItem(QStringLiteral("Far"), layer, 10, 10, 30, 30);
        item.content = ShapeContent{{Polyline{{{-1.7e308, -1.7e308}, {1.7e308, 10}, {10, 1.7e308}}, true}}};
        Document document;
        document.layers = {layer};
        document.items = {rectangleItem(QStringLiteral("Near"), layer, 10, 10, 20, 20), item};
        try {
            const GeneratedJob job = GCodeGenerator(testMachine()).generate(document);
            ADD_FAILURE() << "generated " << job.lines.size() << " lines on a " << LayerModes::label(mode).toStdString()
                          << " layer";
        } catch (const GenerationError& error) {
            EXPECT_EQ(error.problem(), JobProblem::unreachablePoints(QStringLiteral("Far")));
        }
    }
}

TEST(JobAssembly, ASpeedOfZeroOnALayerThatBurnsNothingIsHarmless)
{
    const Layer good = makeLayer(QStringLiteral("Score"), LayerMode::line, 50, 1000);
    const Layer unused = makeLayer(QStringLiteral("Unused"), LayerMode::line, 50, 0);
    Document document;
    document.layers = {good, unused};
    document.items = {rectangleItem(QStringLiteral("A"), good, 10, 10, 20, 20)};
    EXPECT_NO_THROW(GCodeGenerator(testMachine()).generate(document));
}

TEST(JobAssembly, LayerNamesNeverBecomeLinesOfTheirOwn)
{
    const Layer layer = makeLayer(QStringLiteral("Cut\nM3 S1000\r\nG1 X300\x0c"), LayerMode::line, 10, 1000);
    Layer paused = makeLayer(QStringLiteral("Pause\rM3"), LayerMode::line, 10, 1000);
    paused.pauseAfter = true;
    Document document;
    document.layers = {layer, paused};
    document.items = {rectangleItem(QStringLiteral("A\nM3"), layer, 10, 10, 20, 20),
                      rectangleItem(QStringLiteral("B"), paused, 10, 10, 20, 20)};

    const GeneratedJob job = GCodeGenerator(testMachine()).generate(document);
    const std::vector<std::string> all = lines(job.lines);
    EXPECT_EQ(linesStartingWith(all, ";"),
              (std::vector<std::string>{"; Layer: CutM3 S1000G1 X300 - Line 10% @ 1000 mm/min x 1",
                                        "; Layer: PauseM3 - Line 10% @ 1000 mm/min x 1",
                                        "; Paused after PauseM3 - resume to continue"}));
    EXPECT_TRUE(linesStartingWith(all, "M3").empty());
    EXPECT_EQ(job.fileContents().count('\n'), static_cast<qsizetype>(all.size()));
    EXPECT_EQ(job.fileContents().count('\r'), 0);
}

TEST(JobAssembly, EffectiveOverscanFollowsTheBrakingDistance)
{
    GCodeGenerator generator(testMachine());
    EXPECT_EQ(generator.effectiveOverscan(6000), 2.5) << "no acceleration: the overscan unchanged";
    generator.overscan = 50;
    EXPECT_EQ(generator.effectiveOverscan(6000), 50) << "no acceleration: no upper limit";

    generator.overscan = 2.5;
    generator.profile.acceleration = 1000;
    EXPECT_DOUBLE_EQ(generator.effectiveOverscan(6000), 6.0);
    EXPECT_DOUBLE_EQ(generator.effectiveOverscan(3000), 2.5) << "braking 1.88 mm is below the overscan";
    EXPECT_DOUBLE_EQ(generator.effectiveOverscan(60000), 30) << "never beyond 30 mm";
    generator.profile.acceleration = 0;
    EXPECT_EQ(generator.effectiveOverscan(6000), 2.5);
}
