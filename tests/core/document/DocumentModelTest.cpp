#include "DocumentSamples.h"

#include "LaserCore/base/UuidText.h"
#include "LaserCore/document/Document.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace kc;
using kc::test::everyFieldDocument;
using kc::test::sampleId;

namespace {

JobItem textOnPathOf(int id, const std::optional<QUuid>& shape)
{
    JobItem item;
    item.id = sampleId(id);
    item.content = TextContent{QStringLiteral("T"), QStringLiteral("F")};
    item.textStyle.onPath = TextPath{Polyline{}, 10, 0.5, 1, shape, std::nullopt};
    return item;
}

JobItem shapeItem(int id)
{
    JobItem item;
    item.id = sampleId(id);
    return item;
}

} // namespace

TEST(Enumerations, RawValuesAndLabelsInTableOrder)
{
    QStringList raw, labels;
    for (DitherMethod method : DitherMethods::allCases) {
        raw << DitherMethods::rawValue(method);
        labels << DitherMethods::label(method);
    }
    EXPECT_EQ(raw.join(u' '), QStringLiteral("stucki jarvis floydSteinberg atkinson threshold grayscale ordered halftone"));
    EXPECT_EQ(labels.join(u','),
              QStringLiteral("Stucki,Jarvis,Floyd\u2013Steinberg,Atkinson,Threshold,Grayscale,Ordered,Halftone"));

    raw.clear();
    labels.clear();
    for (LayerMode mode : LayerModes::allCases) {
        raw << LayerModes::rawValue(mode);
        labels << LayerModes::label(mode);
    }
    EXPECT_EQ(raw.join(u' '), QStringLiteral("line fill image"));
    EXPECT_EQ(labels.join(u' '), QStringLiteral("Line Fill Image"));

    EXPECT_EQ(LayerModes::fromRawValue(QStringLiteral("fill")), LayerMode::fill);
    EXPECT_FALSE(LayerModes::fromRawValue(QStringLiteral("Fill")).has_value()) << "case matters";
    EXPECT_FALSE(DitherMethods::fromRawValue(QStringLiteral("floyd")).has_value());
    EXPECT_EQ(LineAlignments::fromRawValue(QStringLiteral("right")), LineAlignment::right);
}

TEST(LineAlignment, Offsets)
{
    EXPECT_EQ(LineAlignments::offset(LineAlignment::left, 30, 50), 0);
    EXPECT_EQ(LineAlignments::offset(LineAlignment::center, 30, 50), 10);
    EXPECT_EQ(LineAlignments::offset(LineAlignment::right, 30, 50), 20);
}

TEST(LayerDetail, NearestLevelWithTiesToTheCoarser)
{
    struct Case {
        double interval;
        Layer::Detail level;
    };
    const Case cases[] = {
        {0.15, Layer::Detail::fast},   {0.125, Layer::Detail::fast},  {1, Layer::Detail::fast},
        {0.1, Layer::Detail::normal},  {0.124, Layer::Detail::normal}, {0.085, Layer::Detail::normal},
        {0.0849, Layer::Detail::fine}, {0.07, Layer::Detail::fine},   {0, Layer::Detail::fine},
        {-1, Layer::Detail::fine},
    };
    for (const Case& c : cases) {
        Layer layer;
        layer.lineInterval = c.interval;
        EXPECT_EQ(layer.detail(), c.level) << c.interval;
    }

    Layer layer;
    layer.setDetail(Layer::Detail::fine);
    EXPECT_EQ(layer.lineInterval, 0.07);
    layer.setDetail(Layer::Detail::fast);
    EXPECT_EQ(layer.lineInterval, 0.15);

    EXPECT_EQ(LayerDetail::fromRawValue(0.1), Layer::Detail::normal);
    EXPECT_EQ(LayerDetail::fromRawValue(0.07), Layer::Detail::fine);
    EXPECT_FALSE(LayerDetail::fromRawValue(0.1000001).has_value());
    EXPECT_EQ(LayerDetail::label(Layer::Detail::fine), QStringLiteral("Fine"));
}

TEST(LayerDetail, LabelsOfLineIntervals)
{
    struct Case {
        double interval;
        const char* label;
    };
    const Case cases[] = {
        {0.15, "Fast"},           {0.1504, "Fast"},           {0.1004, "Normal"},        {0.0996, "Normal"},
        {0.0704, "Fine"},         {0.1005, "253 lines/inch"}, {0.127, "200 lines/inch"}, {0.254, "100 lines/inch"},
        {0.05, "508 lines/inch"}, {0, "2540 lines/inch"},     {-3, "2540 lines/inch"},   {0.001, "2540 lines/inch"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LayerDetail::label(c.interval), QString::fromUtf8(c.label)) << c.interval;
}

TEST(DocumentModel, DefaultLayersAreMadeOncePerProcess)
{
    const auto& layers = Document::defaultLayers();
    ASSERT_EQ(layers.size(), 3u);
    EXPECT_EQ(&layers, &Document::defaultLayers());
    EXPECT_EQ(Document::defaultLayers()[0].id, layers[0].id);

    struct Expected {
        const char* name;
        LayerMode mode;
        double power, speed;
    };
    const Expected expected[] = {{"Engrave", LayerMode::fill, 60, 3000},
                                 {"Cut / score", LayerMode::line, 80, 1500},
                                 {"Photo", LayerMode::image, 60, 3000}};
    for (int i = 0; i < 3; ++i) {
        Layer want;
        want.id = layers[i].id;
        want.name = QString::fromUtf8(expected[i].name);
        want.mode = expected[i].mode;
        want.powerPercent = expected[i].power;
        want.speed = expected[i].speed;
        want.passes = 1;
        want.enabled = true;
        want.lineInterval = 0.1;
        want.dither = DitherMethod::stucki;
        want.minPowerPercent = 0;
        want.threshold = 128;
        want.scanAngle = 0;
        want.crossHatch = false;
        want.bidirectional = true;
        want.airAssist = false;
        want.pauseAfter = false;
        want.constantPower = false;
        EXPECT_EQ(layers[i], want) << expected[i].name;
        EXPECT_FALSE(layers[i].id.isNull());
    }
    EXPECT_NE(layers[0].id, layers[1].id);
}

TEST(DocumentModel, GroupNamesAreNeverPresentButEmpty)
{
    const QUuid group = sampleId(5);
    Document document;
    EXPECT_FALSE(document.groupName(group).has_value());

    document.setGroupName(QStringLiteral("  Lid \n"), group);
    EXPECT_EQ(document.groupName(group), QStringLiteral("Lid"));
    ASSERT_TRUE(document.groupNames.has_value());
    EXPECT_TRUE(document.groupNames->contains(UuidText::canonical(group))) << "keys are canonical upper-case text";

    document.setGroupName(QStringLiteral("Box"), group);
    EXPECT_EQ(document.groupName(group), QStringLiteral("Box"));

    for (const std::optional<QString>& removal : {std::optional<QString>(QStringLiteral("   ")),
                                                  std::optional<QString>(QStringLiteral("\n\t")),
                                                  std::optional<QString>()}) {
        document.setGroupName(QStringLiteral("Box"), group);
        document.setGroupName(removal, group);
        EXPECT_FALSE(document.groupNames.has_value()) << "removing the last name leaves the map absent";
    }
    document.setGroupName(std::nullopt, group);
    EXPECT_FALSE(document.groupNames.has_value()) << "un-naming without any names stays absent";
}

TEST(DocumentModel, PruneGroupNames)
{
    Document document;
    document.pruneGroupNames();
    EXPECT_FALSE(document.groupNames.has_value()) << "nothing to prune";

    JobItem grouped = shapeItem(1);
    grouped.groupID = sampleId(50);
    document.items = {grouped, shapeItem(2)};
    document.setGroupName(QStringLiteral("Kept"), sampleId(50));
    document.setGroupName(QStringLiteral("Gone"), sampleId(51));
    document.pruneGroupNames();
    ASSERT_TRUE(document.groupNames.has_value());
    EXPECT_EQ(document.groupNames->size(), 1u);
    EXPECT_EQ(document.groupName(sampleId(50)), QStringLiteral("Kept"));

    document.items = {shapeItem(1)};
    document.pruneGroupNames();
    EXPECT_FALSE(document.groupNames.has_value()) << "no item has a group any more";
}

TEST(DocumentModel, RelinkingTextFollowsCopiedShapes)
{
    EXPECT_TRUE(relinkingText({}, {}).empty());

    const std::vector<JobItem> sources{shapeItem(1), textOnPathOf(2, sampleId(1)), textOnPathOf(3, sampleId(77))};
    const std::vector<JobItem> copies{shapeItem(11), textOnPathOf(12, sampleId(1)), textOnPathOf(13, sampleId(77))};
    const auto relinked = relinkingText(copies, sources);
    ASSERT_EQ(relinked.size(), 3u);
    EXPECT_EQ(relinked[1].textStyle.onPath->shapeID, sampleId(11)) << "follows the copy of its shape";
    EXPECT_EQ(relinked[2].textStyle.onPath->shapeID, sampleId(77)) << "a shape outside the copy is kept";
    EXPECT_EQ(relinked[0], copies[0]);
    JobItem expected = copies[1];
    expected.textStyle.onPath->shapeID = sampleId(11);
    EXPECT_EQ(relinked[1], expected) << "nothing else changes";

    const std::vector<JobItem> twoCopies{shapeItem(11), textOnPathOf(12, sampleId(1))};
    EXPECT_EQ(relinkingText(twoCopies, sources), twoCopies) << "lists of different lengths stay as they are";

    const std::vector<JobItem> twinSources{shapeItem(1), shapeItem(1), textOnPathOf(2, sampleId(1))};
    const std::vector<JobItem> twinCopies{shapeItem(21), shapeItem(22), textOnPathOf(23, sampleId(1))};
    EXPECT_EQ(relinkingText(twinCopies, twinSources)[2].textStyle.onPath->shapeID, sampleId(22))
        << "with two sources of one id the later pair wins";

    const std::vector<JobItem> withoutShape{textOnPathOf(2, std::nullopt)};
    EXPECT_EQ(relinkingText(withoutShape, {shapeItem(9)}), withoutShape);
}

TEST(DocumentModel, EqualityTakesEveryField)
{
    const Document original = everyFieldDocument();
    EXPECT_EQ(everyFieldDocument(), original);

    Document otherId = original;
    otherId.items[2].id = sampleId(1234);
    EXPECT_NE(otherId, original);

    Document negativeZero = original;
    negativeZero.items[0].x = 0;
    Document positiveZero = original;
    positiveZero.items[0].x = -0.0;
    EXPECT_EQ(negativeZero, positiveZero) << "0 equals -0";

    Document notANumber = original;
    notANumber.items[0].rotation = std::nan("");
    EXPECT_NE(notANumber, notANumber) << "a value that is not a number equals nothing";

    Document absentSheet = original;
    absentSheet.items[0].sheet.reset();
    EXPECT_NE(absentSheet, original);

    Document sharedPicture = original;
    EXPECT_EQ(std::get<ImageContent>(sharedPicture.items[1].content).data.constData(),
              std::get<ImageContent>(original.items[1].content).data.constData())
        << "copies share picture bytes";
}

TEST(TextStyle, PlainAndBars)
{
    EXPECT_TRUE(TextStyle{}.isPlain());
    TextStyle left;
    left.alignment = LineAlignment::left;
    EXPECT_FALSE(left.isPlain());
    TextStyle struck;
    struck.strikethrough = true;
    EXPECT_TRUE(struck.hasBars());
    EXPECT_FALSE(TextStyle{}.hasBars());
    TextStyle curved;
    curved.curve = -0.0;
    EXPECT_TRUE(curved.isPlain()) << "a curve of -0 is straight";
}
