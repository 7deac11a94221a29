#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/gcode/GenerationError.h"

#include "GCodeFixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace kc;
using namespace kc::fixtures;

namespace {

Layer switchedOff(const QString& name, LayerMode mode = LayerMode::fill)
{
    Layer layer = makeLayer(name, mode, 50, 1000);
    layer.enabled = false;
    return layer;
}

std::vector<JobProblem> validate(const Document& document)
{
    return GCodeGenerator(testMachine()).validate(document);
}

} // namespace

TEST(Validation, NothingToBurnReasons)
{
    const Layer on = makeLayer(QStringLiteral("On"), LayerMode::line, 50, 1000);
    const Layer engrave = switchedOff(QStringLiteral("Engrave"));
    const Layer photo = switchedOff(QStringLiteral("Photo"), LayerMode::image);
    const Layer guide = switchedOff(QStringLiteral("Guide"), LayerMode::line);
    const Layer lowerGuide = switchedOff(QStringLiteral("guide"), LayerMode::line);
    const Layer fillGuide = switchedOff(QStringLiteral("Guide"), LayerMode::fill);
    auto item = [](const Layer& layer, bool hidden = false) {
        JobItem result = rectangleItem(QStringLiteral("Item"), layer, 10, 10, 20, 20);
        result.hidden = hidden;
        return result;
    };
    JobItem orphan = item(on);
    orphan.layerID = QUuid::createUuid();

    struct Case {
        const char* name;
        std::vector<Layer> layers;
        std::vector<JobItem> items;
        JobProblem expected;
    };
    const Case cases[] = {
        {"no items", {on}, {}, JobProblem::emptyDesign()},
        {"every item hidden", {on}, {item(on, true), item(on, true)}, JobProblem::allHidden()},
        {"one switched-off layer", {on, engrave}, {item(engrave)}, JobProblem::layersOff({QStringLiteral("Engrave")})},
        {"two layers in layer order, not item order", {on, engrave, photo}, {item(photo), item(engrave)},
         JobProblem::layersOff({QStringLiteral("Engrave"), QStringLiteral("Photo")})},
        {"a switched-off guide layer is not reported", {guide}, {item(guide)}, JobProblem::emptyDesign()},
        {"\"guide\" in lower case is reported", {lowerGuide}, {item(lowerGuide)},
         JobProblem::layersOff({QStringLiteral("guide")})},
        {"a Fill layer named Guide is reported", {fillGuide}, {item(fillGuide)},
         JobProblem::layersOff({QStringLiteral("Guide")})},
        {"an item on no layer", {on}, {orphan}, JobProblem::emptyDesign()},
        {"a switched-off layer with only hidden items", {on, engrave}, {item(engrave, true), item(on, true)},
         JobProblem::allHidden()},
    };
    for (const Case& c : cases) {
        Document document;
        document.layers = c.layers;
        document.items = c.items;
        EXPECT_EQ(validate(document), std::vector<JobProblem>{c.expected}) << c.name;
    }
}

TEST(Validation, ItemsOutsideTheWorkAreaInItemOrder)
{
    const Layer on = makeLayer(QStringLiteral("On"), LayerMode::line, 50, 1000);
    const Layer off = switchedOff(QStringLiteral("Off"));
    JobItem turned = rectangleItem(QStringLiteral("Turned"), on, 0, 0, 40, 20);
    turned.rotation = 90; // frame inside, rotated bounds reach y = −10
    // Frames stored with a negative size reach from x + width to x (y + height to y).
    JobItem backwards = rectangleItem(QStringLiteral("Backwards"), on, 0, 0, 10, 10);
    backwards.x = 5;
    backwards.width = -20; // its outline runs to x = −15
    JobItem downwards = rectangleItem(QStringLiteral("Downwards"), on, 0, 0, 10, 10);
    downwards.y = 5;
    downwards.height = -10; // runs to y = −5
    JobItem inside = rectangleItem(QStringLiteral("Backwards inside"), on, 0, 0, 10, 10);
    inside.x = 30;
    inside.width = -20; // 10 … 30
    inside.height = -5;
    inside.y = 20; // 15 … 20
    Document document;
    document.layers = {on, off};
    document.items = {rectangleItem(QStringLiteral("Edge"), on, 390, 390, 400.0005, 400.0005),
                      rectangleItem(QStringLiteral("Past"), on, 390, 390, 400.002, 395), turned,
                      rectangleItem(QStringLiteral("Left"), on, -1, 10, 10, 20),
                      rectangleItem(QStringLiteral("Off layer"), off, -100, 10, 10, 20), backwards, downwards,
                      inside};
    EXPECT_EQ(validate(document),
              (std::vector<JobProblem>{JobProblem::outsideWorkArea(QStringLiteral("Past")),
                                       JobProblem::outsideWorkArea(QStringLiteral("Turned")),
                                       JobProblem::outsideWorkArea(QStringLiteral("Left")),
                                       JobProblem::outsideWorkArea(QStringLiteral("Backwards")),
                                       JobProblem::outsideWorkArea(QStringLiteral("Downwards"))}));
}

TEST(Validation, PassCountsAboveTheLimitOnlyWhereTheLayerBurnsSomething)
{
    const auto layer = [](const QString& name, int passes, bool enabled = true) {
        Layer result = makeLayer(name, LayerMode::line, 50, 1000);
        result.passes = passes;
        result.enabled = enabled;
        return result;
    };
    const Layer normal = layer(QStringLiteral("Normal"), 1);
    const Layer many = layer(QStringLiteral("Many"), 1001);
    const Layer manyOff = layer(QStringLiteral("Many off"), 5000, false);
    const Layer manyUnused = layer(QStringLiteral("Many unused"), 5000);
    Layer twin = layer(QStringLiteral("Twin"), 5000); // shares an identifier, so it burns the same items
    twin.id = normal.id;
    JobItem hiddenOnMany = rectangleItem(QStringLiteral("Hidden"), many, 10, 10, 20, 20);
    hiddenOnMany.hidden = true;
    const JobItem onNormal = rectangleItem(QStringLiteral("On normal"), normal, 10, 10, 20, 20);
    const JobItem onMany = rectangleItem(QStringLiteral("On many"), many, 10, 10, 20, 20);
    const JobItem outside = rectangleItem(QStringLiteral("Outside"), many, -5, 10, 20, 20);

    struct Case {
        const char* name;
        std::vector<Layer> layers;
        std::vector<JobItem> items;
        std::vector<JobProblem> expected;
    };
    const Case cases[] = {
        {"a burning layer", {normal, many}, {onNormal, onMany}, {JobProblem::tooManyPasses(QStringLiteral("Many"))}},
        {"after the items outside, in layer order", {many, normal, twin}, {onNormal, outside},
         {JobProblem::outsideWorkArea(QStringLiteral("Outside")), JobProblem::tooManyPasses(QStringLiteral("Many")),
          JobProblem::tooManyPasses(QStringLiteral("Twin"))}},
        {"a switched-off layer", {normal, manyOff}, {onNormal, rectangleItem(QStringLiteral("Off"), manyOff, 10, 10, 20, 20)}, {}},
        {"a layer with only hidden items", {normal, many}, {onNormal, hiddenOnMany}, {}},
        {"a layer without items", {normal, manyUnused}, {onNormal}, {}},
    };
    for (const Case& c : cases) {
        Document document;
        document.layers = c.layers;
        document.items = c.items;
        EXPECT_EQ(validate(document), c.expected) << c.name;
    }
}

// Designs a file can hold whose numbers G-code cannot carry: outline points so far out that
// placing them in their frame gives values that are not numbers, feeds that print as 0 or with
// an exponent, and fill layers whose hatch lines cannot be laid out.
TEST(Validation, NumbersTheControllerCannotReadAreRefused)
{
    constexpr double huge = 1.7e308;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const auto layer = [](const char* name, LayerMode mode, double speed = 1000, double interval = 0.1, double angle = 0) {
        Layer result = makeLayer(QString::fromUtf8(name), mode, 50, speed);
        result.lineInterval = interval;
        result.scanAngle = angle;
        return result;
    };
    const Layer line = layer("Line", LayerMode::line);
    const auto farPoints = [&](const Layer& on) {
        JobItem item = rectangleItem(QStringLiteral("Far"), on, 10, 10, 30, 30);
        item.content = ShapeContent{{Polyline{{{-huge, -huge}, {huge, -huge}, {huge, huge}}, true}}};
        return item;
    };
    const auto textOnHugePath = [&](const Layer& on) {
        JobItem item;
        item.id = QUuid::createUuid();
        item.name = QStringLiteral("Far text");
        item.layerID = on.id;
        item.x = 10;
        item.y = 10;
        item.width = 20;
        item.height = 5;
        item.content = TextContent{QStringLiteral("W"), QStringLiteral("Helvetica")};
        item.textStyle.onPath = TextPath{Polyline{{{-huge, 0}, {huge, 0}}, false}, 12, 0.5, 1, std::nullopt, std::nullopt};
        return item;
    };
    const auto box = [](const char* name, const Layer& on) { return rectangleItem(QString::fromUtf8(name), on, 10, 10, 20, 20); };
    const auto picture = [](const Layer& on) {
        JobItem item = rectangleItem(QStringLiteral("Photo"), on, 10, 10, 20, 20);
        item.content = ImageContent{};
        return item;
    };
    const auto speedProblem = [](const char* name) { return JobProblem::invalidSpeed(QString::fromUtf8(name)); };
    const auto hatchProblem = [](const char* name) { return JobProblem::invalidHatch(QString::fromUtf8(name)); };

    const Layer slow = layer("Slow", LayerMode::line, 1e-300);
    const Layer crawl = layer("Crawl", LayerMode::line, 0.5);
    const Layer fast = layer("Fast", LayerMode::line, huge);
    const Layer edges = layer("Edges", LayerMode::line, 1000000);
    const Layer slowest = layer("Slowest", LayerMode::line, 1);
    const Layer flat = layer("Flat", LayerMode::fill, 1000, 0);
    const Layer backwards = layer("Backwards", LayerMode::fill, 1000, -0.1);
    const Layer unknown = layer("Unknown", LayerMode::fill, 1000, nan);
    const Layer endless = layer("Endless", LayerMode::fill, 1000, inf);
    const Layer tilted = layer("Tilted", LayerMode::fill, 1000, 0.1, nan);
    const Layer spun = layer("Spun", LayerMode::fill, 1000, 0.1, inf);
    const Layer imageFlat = layer("Image flat", LayerMode::image, 1000, 0);
    const Layer lineFlat = layer("Line flat", LayerMode::line, 1000, 0, nan);

    struct Case {
        const char* name;
        std::vector<Layer> layers;
        std::vector<JobItem> items;
        std::vector<JobProblem> expected;
    };
    const Case cases[] = {
        {"points far outside their frame", {line}, {box("Near", line), farPoints(line)},
         {JobProblem::unreachablePoints(QStringLiteral("Far"))}},
        {"text on a huge path", {line}, {textOnHugePath(line)}, {JobProblem::unreachablePoints(QStringLiteral("Far text"))}},
        {"far points on a fill layer", {flat}, {farPoints(flat)},
         {JobProblem::unreachablePoints(QStringLiteral("Far")), hatchProblem("Flat")}},
        {"feeds below 1 and far above what a controller takes, in layer order", {line, fast, crawl, slow},
         {box("A", slow), box("B", fast), box("C", crawl), box("D", line)},
         {speedProblem("Fast"), speedProblem("Crawl"), speedProblem("Slow")}},
        {"the ends of the feed range", {edges, slowest}, {box("A", edges), box("B", slowest)}, {}},
        {"fill intervals of 0, below 0, not a number and infinite", {flat, backwards, unknown, endless},
         {box("A", flat), box("B", backwards), box("C", unknown), box("D", endless)},
         {hatchProblem("Flat"), hatchProblem("Backwards"), hatchProblem("Unknown"), hatchProblem("Endless")}},
        {"scan angles that are not numbers", {tilted, spun}, {box("A", tilted), box("B", spun)},
         {hatchProblem("Tilted"), hatchProblem("Spun")}},
        {"text hatched on an Image layer", {imageFlat}, {textOnHugePath(imageFlat), box("Shape", imageFlat)},
         {JobProblem::unreachablePoints(QStringLiteral("Far text")), hatchProblem("Image flat")}},
        {"layers that hatch nothing", {flat, imageFlat, lineFlat},
         {picture(flat), box("Traced", imageFlat), box("Line", lineFlat)}, {}},
    };
    for (const Case& c : cases) {
        Document document;
        document.layers = c.layers;
        document.items = c.items;
        EXPECT_EQ(validate(document), c.expected) << c.name;
    }
}

TEST(Validation, ProblemsCompareCaseAndPayloadInOrder)
{
    EXPECT_NE(JobProblem::layersOff({QStringLiteral("A"), QStringLiteral("B")}),
              JobProblem::layersOff({QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_NE(JobProblem::outsideWorkArea(QStringLiteral("A")), JobProblem::imageDecodeFailed(QStringLiteral("A")));
}

TEST(Validation, Messages)
{
    struct Case {
        JobProblem problem;
        const char* message;
    };
    const Case cases[] = {
        {JobProblem::layersOff({QStringLiteral("Engrave")}),
         "Nothing to burn — the “Engrave” layer is switched off. Tick its box in Layers to burn it."},
        {JobProblem::layersOff({QStringLiteral("Engrave"), QStringLiteral("Photo")}),
         "Nothing to burn — the “Engrave” and “Photo” layers are switched off. Tick their boxes in Layers to burn them."},
        {JobProblem::layersOff({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}),
         "Nothing to burn — the “A”, “B” and “C” layers are switched off. Tick their boxes in Layers to burn them."},
        {JobProblem::outsideWorkArea(QStringLiteral("Logo")), "“Logo” goes past the edge of the work area."},
        {JobProblem::imageDecodeFailed(QStringLiteral("Cat")), "Couldn't read the image “Cat”."},
        {JobProblem::imageOverBudget(QStringLiteral("Cat"), QSize(16320, 12240)),
         "The picture “Cat” is 16320 × 12240 pixels, larger than the 128 megapixels Kestrelcut can open."},
        {JobProblem::imageOverBudget(QStringLiteral("Sale %2 %1"), QSize(16001, 8000)),
         "The picture “Sale %2 %1” is 16001 × 8000 pixels, larger than the 128 megapixels Kestrelcut can open."},
        {JobProblem::imageOverBudget(QStringLiteral("Cat"), QSize(16320, 12240), PictureDecoder::Refusal::progressiveJpeg),
         "The picture “Cat” is 16320 × 12240 pixels, and a progressive JPEG that size can’t be read in parts. Save it as "
         "a baseline JPEG, or at 128 megapixels or less."},
        {JobProblem::emptyDesign(), "Nothing to burn — add something to an enabled layer."},
        {JobProblem::allHidden(), "Nothing to burn — everything is hidden. Open the eye next to it in the Objects list."},
        {JobProblem::tooManyPasses(QStringLiteral("Cut")), "The “Cut” layer has too many passes. Set at most 20 passes in Layers."},
        {JobProblem::unreachablePoints(QStringLiteral("Logo")), "“Logo” has points the laser can't reach. Redraw it or delete it."},
        {JobProblem::invalidHatch(QStringLiteral("Fill")),
         "The “Fill” layer has no usable line interval or scan angle. Choose its detail and scan angle again in Layers."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.problem.description(), QString::fromUtf8(c.message));
        EXPECT_EQ(GenerationError(c.problem).sentence(), QString::fromUtf8(c.message));
    }
}

TEST(Validation, WarningsNameShapesWithOpenLinesOnFillLayers)
{
    const Layer fill = makeLayer(QStringLiteral("Fill"), LayerMode::fill, 50, 1000);
    const Layer line = makeLayer(QStringLiteral("Line"), LayerMode::line, 50, 1000);
    const Layer offFill = switchedOff(QStringLiteral("Off fill"));
    const std::vector<Polyline> open{Polyline{{{0, 0}, {10, 0}}, false}, Polyline{{{0, 5}, {10, 5}}, false},
                                     rectangle(0, 0, 10, 10)};
    JobItem hidden = shapeItem(QStringLiteral("Hidden"), fill, open);
    hidden.hidden = true;
    JobItem text;
    text.id = QUuid::createUuid();
    text.name = QStringLiteral("Text");
    text.layerID = fill.id;
    text.content = TextContent{QStringLiteral("Hi"), QStringLiteral("Helvetica")};
    Document document;
    document.layers = {fill, line, offFill};
    document.items = {shapeItem(QStringLiteral("Wavy"), fill, open), shapeItem(QStringLiteral("On line"), line, open),
                      shapeItem(QStringLiteral("Switched off"), offFill, open), hidden, text,
                      shapeItem(QStringLiteral("Closed"), fill, {rectangle(0, 0, 10, 10)})};
    EXPECT_EQ(GCodeGenerator(testMachine()).warnings(document),
              QStringList{QStringLiteral("“Wavy” has open lines that a Fill layer can't fill — put it on a Line layer to trace them.")});
}
