#include "DocumentSamples.h"

#include "LaserCore/document/DocumentJson.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "tests/core/gcode/GCodeFixtures.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kc;
using kc::test::everyFieldDocument;
using kc::test::sampleId;
using kc::test::sampleItem;
using kc::test::sampleLayer;
using ReadKind = JsonFields::ReadError::Kind;

namespace {

QJsonValue json(const char* text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

QString keysOf(const QJsonObject& object)
{
    return object.keys().join(u' ');
}

// Keys of every object of a JSON text in the order they appear, checked for ascending order.
// Walks the raw text, so it sees what the writer emitted rather than what a parser reorders.
std::vector<std::string> unsortedObjects(const QByteArray& text)
{
    std::vector<std::string> problems;
    std::vector<std::string> lastKey; // one per open object or array
    std::string pendingString;
    bool inString = false, escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            else
                pendingString += c;
            continue;
        }
        if (c == '"') {
            inString = true;
            pendingString.clear();
        } else if (c == '{' || c == '[') {
            lastKey.emplace_back();
        } else if (c == '}' || c == ']') {
            lastKey.pop_back();
        } else if (c == ':') {
            if (!lastKey.back().empty() && !(lastKey.back() < pendingString))
                problems.push_back(lastKey.back() + " before " + pendingString);
            lastKey.back() = pendingString;
        }
    }
    return problems;
}

JsonFields::ReadError readFailure(const QByteArray& text)
{
    try {
        DocumentJson::decode(text);
    } catch (const JsonFields::ReadError& error) {
        return error;
    }
    ADD_FAILURE() << "read without an error: " << text.constData();
    return JsonFields::ReadError(ReadKind::dataCorrupted, {}, {});
}

QByteArray documentWithItem(const char* itemFields)
{
    return QByteArray(R"({"layers": [], "items": [{"id": "6F1C2A3B-0000-4000-8000-000000000010",
        "name": "A", "layerID": "6F1C2A3B-0000-4000-8000-000000000001",
        "x": 0, "y": 0, "width": 1, "height": 1, )") + itemFields + "}]}";
}

QByteArray documentWithLayer(const char* layerFields)
{
    return QByteArray(R"({"items": [], "layers": [{"id": "6F1C2A3B-0000-4000-8000-000000000001",
        "name": "A", "powerPercent": 50, "speed": 1000, )") + layerFields + "}]}";
}

} // namespace

TEST(DocumentJson, EveryFieldRoundTripsToAnEqualDocument)
{
    const Document original = everyFieldDocument();
    const QByteArray text = DocumentJson::encode(original);
    const Document back = DocumentJson::decode(text);
    EXPECT_EQ(back, original) << text.constData();
    EXPECT_EQ(DocumentJson::encode(back), text) << "writing what was read changes the text";
}

TEST(DocumentJson, DefaultLayersAndEmptyDesignRoundTrip)
{
    Document document;
    document.layers = Document::defaultLayers();
    EXPECT_EQ(DocumentJson::decode(DocumentJson::encode(document)), document);
}

TEST(DocumentJson, TextIsCompactWithSortedKeysAndWholeIntegers)
{
    const QByteArray text = DocumentJson::encode(everyFieldDocument());
    EXPECT_TRUE(unsortedObjects(text).empty()) << unsortedObjects(text).front();
    EXPECT_TRUE(text.startsWith("{\"groupNames\":{")) << text.constData();
    EXPECT_TRUE(text.contains("\"points\":[{\"x\":0,\"y\":0},{\"x\":1,\"y\":0.5},{\"x\":-2.25,\"y\":1e-07}]"))
        << "points are written tightly, numbers in their shortest form";
    EXPECT_TRUE(text.contains("\"passes\":3,")) << text.constData();
    EXPECT_TRUE(text.contains("\"threshold\":128}")) << text.constData();
    EXPECT_TRUE(text.contains("\"speed\":2400,")) << "a whole double is written without a fraction";
    EXPECT_TRUE(text.contains("\"sheetCount\":4,"));
    EXPECT_TRUE(text.contains("\"6F1C2A3B-0000-4000-8000-000000000099\":\"Front panel\""))
        << "group keys are upper-case canonical identifiers";
    EXPECT_TRUE(text.contains("\"id\":\"6F1C2A3B-0000-4000-8000-000000000010\""));
    EXPECT_TRUE(text.contains("\"data\":\"iVBORw0KGgoA/yBiaW5hcnk=\"")) << "padded standard Base64";
    EXPECT_TRUE(text.contains("\"_0\":\"Caf\u00E9 \u201Cline\u201D\\nsecond \\\\ \\\"quoted\\\"\""))
        << "text is UTF-8 with only the escapes JSON needs";
    EXPECT_FALSE(text.contains("null"));
    EXPECT_FALSE(text.contains('\n')) << "a line break outside of text";
    EXPECT_EQ(QJsonDocument::fromJson(text).toJson(QJsonDocument::Compact), text)
        << "the text differs from Qt's compact form of the same values";
}

TEST(DocumentJson, QtKeepsObjectKeysSortedWhateverTheInsertionOrder)
{
    QJsonObject object;
    for (const char* key : {"zeta", "_0", "layers", "layerID", "Alpha", "items", "hOut", "hIn"})
        object.insert(QLatin1String(key), 1);
    EXPECT_EQ(keysOf(object), QStringLiteral("Alpha _0 hIn hOut items layerID layers zeta"));
    EXPECT_TRUE(unsortedObjects(QJsonDocument(object).toJson()).empty());
}

TEST(DocumentJson, KeysWrittenForEachRecord)
{
    using namespace DocumentJson;
    Layer layer = sampleLayer(1);
    layer.constantPower = false;
    JobItem plainItem = sampleItem(10, sampleId(1), ShapeContent{});
    JobItem leftText = sampleItem(11, sampleId(1), TextContent{QStringLiteral("Hi"), QStringLiteral("Arial")});
    leftText.textStyle.alignment = LineAlignment::left;
    Document bare;
    ImageAdjustments sharpened;
    sharpened.sharpen = 0.5;
    const TextPath path{Polyline{}, 10, 0.5, 1, std::nullopt, std::nullopt};

    struct Case {
        const char* what;
        QJsonObject written;
        const char* keys;
    };
    const Case cases[] = {
        {"layer with constantPower false", toJson(layer),
         "airAssist bidirectional crossHatch dither enabled id lineInterval minPowerPercent mode name passes "
         "pauseAfter powerPercent scanAngle speed threshold"},
        {"layer with constantPower true", toJson(sampleLayer(1)),
         "airAssist bidirectional constantPower crossHatch dither enabled id lineInterval minPowerPercent mode "
         "name passes pauseAfter powerPercent scanAngle speed threshold"},
        {"visible item with the plain style", toJson(plainItem),
         "content flipX flipY height id layerID name rotation width x y"},
        {"item with every optional field", toJson(everyFieldDocument().items[0]),
         "content cornerRadius flipX flipY groupID height hidden id layerID name nodes rotation sheet width x y"},
        {"picture with a clip", toJson(everyFieldDocument().items[1]),
         "clip content flipX flipY height id layerID name rotation width x y"},
        {"text styled only by alignment", toJson(leftText.textStyle), "alignment"},
        {"plain text style", toJson(TextStyle{}), ""},
        {"styled text item", toJson(everyFieldDocument().items[2]),
         "content flipX flipY height id layerID name rotation textStyle width x y"},
        {"every style field", toJson(everyFieldDocument().items[2].textStyle),
         "alignment curve onPath strikethrough underline"},
        {"text content", toJson(leftText.content), "text"},
        {"text content inside", toJson(leftText.content)[u"text"].toObject(), "_0 fontName"},
        {"shape content inside", toJson(plainItem.content)[u"shape"].toObject(), "paths"},
        {"picture content inside", toJson(everyFieldDocument().items[1].content)[u"image"].toObject(),
         "adjustments data"},
        {"adjustments with sharpen 0", toJson(ImageAdjustments{}), "brightness contrast gamma invert"},
        {"adjustments with sharpen", toJson(sharpened), "brightness contrast gamma invert sharpen"},
        {"text path without options", toJson(path), "align fontSize path side"},
        {"text path with options", toJson(*everyFieldDocument().items[2].textStyle.onPath),
         "align fontSize path reversed shapeID side"},
        {"corner node", toJson(VectorNode({1, 2})), "p"},
        {"smooth node with handles", toJson(VectorNode({1, 2}, Point2(0, 0), Point2(2, 2), true)), "hIn hOut p smooth"},
        {"vector path", toJson(VectorPath{}), "closed nodes"},
        {"pen", toJson(PenPath{}), "closed points smooth"},
        {"polyline", toJson(Polyline{}), "closed points"},
        {"point", toJson(Point2{}), "x y"},
        {"design without options", toJson(bare), "items layers"},
        {"design with every option", toJson(everyFieldDocument()), "groupNames items layers sheetCount usesYourSettings"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keysOf(c.written), QString::fromLatin1(c.keys)) << c.what;
}

TEST(DocumentJson, MissingKeysReadAsTheirDefaults)
{
    const Document layerOnly = DocumentJson::decode(documentWithLayer(R"("mode": "fill")"));
    ASSERT_EQ(layerOnly.layers.size(), 1u);
    Layer expectedLayer;
    expectedLayer.id = sampleId(1);
    expectedLayer.name = QStringLiteral("A");
    expectedLayer.mode = LayerMode::fill;
    expectedLayer.powerPercent = 50;
    expectedLayer.speed = 1000;
    expectedLayer.passes = 1;
    expectedLayer.enabled = true;
    expectedLayer.lineInterval = 0.1;
    expectedLayer.dither = DitherMethod::stucki;
    expectedLayer.minPowerPercent = 0;
    expectedLayer.threshold = 128;
    expectedLayer.scanAngle = 0;
    expectedLayer.crossHatch = false;
    expectedLayer.bidirectional = true;
    expectedLayer.airAssist = false;
    expectedLayer.pauseAfter = false;
    expectedLayer.constantPower = false;
    EXPECT_EQ(layerOnly.layers[0], expectedLayer);
    EXPECT_FALSE(layerOnly.sheetCount || layerOnly.usesYourSettings || layerOnly.groupNames);

    const Document itemOnly = DocumentJson::decode(documentWithItem(R"("content": {"image": {"data": "", "adjustments": {}}})"));
    ASSERT_EQ(itemOnly.items.size(), 1u);
    const JobItem& item = itemOnly.items[0];
    EXPECT_EQ(item.rotation, 0);
    EXPECT_FALSE(item.flipX || item.flipY || item.hidden);
    EXPECT_TRUE(item.textStyle.isPlain());
    EXPECT_FALSE(item.groupID || item.pen || item.sheet || item.clip || item.cornerRadius || item.nodes);
    EXPECT_EQ(std::get<ImageContent>(item.content).adjustments, ImageAdjustments{}) << "gamma must default to 1";

    const VectorNode node = DocumentJson::readVectorNode(json(R"({"p": {"x": 1, "y": 2}})"));
    EXPECT_EQ(node, VectorNode({1, 2}));
}

TEST(DocumentJson, NullReadsAsAbsent)
{
    const Document document = DocumentJson::decode(
        R"({"items": [], "layers": [], "sheetCount": null, "usesYourSettings": null, "groupNames": null})");
    EXPECT_EQ(document, Document{});
    const Document item = DocumentJson::decode(documentWithItem(
        R"("content": {"text": {"_0": "x", "fontName": "F"}}, "rotation": null, "groupID": null, "textStyle": null)"));
    EXPECT_EQ(item.items.at(0).rotation, 0);
    EXPECT_FALSE(item.items.at(0).groupID);
}

TEST(DocumentJson, AlignmentThatCannotBeReadIsCentred)
{
    for (const char* style : {R"({"alignment": "justified"})", R"({"alignment": 3})", R"({"alignment": "Left"})",
                              R"({"alignment": null})", "{}"}) {
        EXPECT_EQ(DocumentJson::readTextStyle(json(style)).alignment, LineAlignment::center) << style;
    }
    EXPECT_EQ(DocumentJson::readTextStyle(json(R"({"alignment": "left"})")).alignment, LineAlignment::left);
}

TEST(DocumentJson, ContentNeedsExactlyOneCase)
{
    const auto twoCases = readFailure(documentWithItem(
        R"("content": {"image": {"data": "", "adjustments": {}}, "text": {"_0": "x", "fontName": "F"}})"));
    EXPECT_EQ(twoCases.kind(), ReadKind::typeMismatch);
    EXPECT_EQ(twoCases.description(), QStringLiteral("Invalid number of keys found, expected one."));
    EXPECT_EQ(twoCases.location(), QStringLiteral("items[0].content"));

    const auto noCase = readFailure(documentWithItem(R"("content": {"circle": {}})"));
    EXPECT_EQ(noCase.description(), QStringLiteral("Invalid number of keys found, expected one."));

    const Document extraKey = DocumentJson::decode(documentWithItem(R"("content": {"shape": {"paths": []}, "note": 1})"));
    EXPECT_TRUE(extraKey.items.at(0).isShape());
}

TEST(DocumentJson, UnreadableDocuments)
{
    struct Case {
        const char* what;
        QByteArray text;
        ReadKind kind;
        const char* location;
    };
    const Case cases[] = {
        {"not JSON", "{\"items\": [", ReadKind::dataCorrupted, ""},
        {"top level array", "[]", ReadKind::typeMismatch, ""},
        {"items missing", R"({"layers": []})", ReadKind::keyNotFound, ""},
        {"items null", R"({"layers": [], "items": null})", ReadKind::keyNotFound, ""},
        {"items not an array", R"({"layers": [], "items": {}})", ReadKind::typeMismatch, "items"},
        {"unknown mode", documentWithLayer(R"("mode": "Fill")"), ReadKind::dataCorrupted, "layers[0].mode"},
        {"mode missing", documentWithLayer(R"("passes": 1)"), ReadKind::keyNotFound, "layers[0]"},
        {"unknown dither", documentWithLayer(R"("mode": "fill", "dither": "Stucki")"), ReadKind::dataCorrupted,
         "layers[0].dither"},
        {"fractional passes", documentWithLayer(R"("mode": "fill", "passes": 1.5)"), ReadKind::typeMismatch,
         "layers[0].passes"},
        {"passes as text", documentWithLayer(R"("mode": "fill", "passes": "1")"), ReadKind::typeMismatch,
         "layers[0].passes"},
        {"passes beyond an int", documentWithLayer(R"("mode": "fill", "passes": 1e12)"), ReadKind::dataCorrupted,
         "layers[0].passes"},
        {"optional key of the wrong type", documentWithLayer(R"("mode": "fill", "enabled": 1)"),
         ReadKind::typeMismatch, "layers[0].enabled"},
        {"identifier in braces",
         R"({"items": [], "layers": [{"id": "{6F1C2A3B-0000-4000-8000-000000000001}", "name": "A", "mode": "fill", "powerPercent": 1, "speed": 1}]})",
         ReadKind::dataCorrupted, "layers[0].id"},
        {"Base64 without padding", documentWithItem(R"("content": {"image": {"data": "QQ", "adjustments": {}}})"),
         ReadKind::dataCorrupted, "items[0].content.image.data"},
        {"Base64 with a line break",
         documentWithItem(R"("content": {"image": {"data": "QUFB\nQUFB", "adjustments": {}}})"),
         ReadKind::dataCorrupted, "items[0].content.image.data"},
        {"point without y", documentWithItem(R"("content": {"shape": {"paths": [{"closed": true, "points": [{"x": 1}]}]}})"),
         ReadKind::keyNotFound, "items[0].content.shape.paths[0].points[0]"},
        {"text without its value", documentWithItem(R"("content": {"text": {"fontName": "F"}})"),
         ReadKind::keyNotFound, "items[0].content.text"},
        {"group name not text", R"({"items": [], "layers": [], "groupNames": {"A": 1}})", ReadKind::typeMismatch,
         "groupNames.A"},
        {"sheet count with a fraction", R"({"items": [], "layers": [], "sheetCount": 2.5})", ReadKind::typeMismatch,
         "sheetCount"},
        {"number beyond a double", R"({"items": [], "layers": [], "sheetCount": 1e999})", ReadKind::dataCorrupted, ""},
        {"NaN literal", R"({"items": [], "layers": [], "sheetCount": NaN})", ReadKind::dataCorrupted, ""},
        {"invalid UTF-8", "{\"items\": [], \"layers\": [], \"x\": \"\xff\"}", ReadKind::dataCorrupted, ""},
        // Of several problems, the first in the record's field order is reported.
        {"layers before items", R"({"items": [{}], "layers": [{}]})", ReadKind::keyNotFound, "layers[0]"},
        {"layers before group names", R"({"groupNames": 1, "items": [], "layers": [{}]})", ReadKind::keyNotFound,
         "layers[0]"},
        {"picture data before adjustments", documentWithItem(R"("content": {"image": {"data": "QQ", "adjustments": 1}})"),
         ReadKind::dataCorrupted, "items[0].content.image.data"},
    };
    for (const Case& c : cases) {
        const auto error = readFailure(c.text);
        EXPECT_EQ(error.kind(), c.kind) << c.what << ": " << error.what();
        EXPECT_EQ(error.location(), QString::fromLatin1(c.location)) << c.what << ": " << error.what();
        EXPECT_FALSE(QString::fromUtf8(error.what()).isEmpty()) << c.what;
    }
}

TEST(DocumentJson, ErrorsReadAsSentencesWithTheirPlace)
{
    const auto error = readFailure(documentWithLayer(R"("passes": 1)"));
    EXPECT_STREQ(error.what(), "The key \u201Cmode\u201D is missing. The problem is at layers[0].");
}

TEST(DocumentJson, IdentifiersAreReadInEitherCase)
{
    const Document document = DocumentJson::decode(
        R"({"items": [], "layers": [{"id": "6f1c2a3b-0000-4000-8000-00000000000a", "name": "A", "mode": "line", "powerPercent": 1, "speed": 1}]})");
    EXPECT_EQ(document.layers.at(0).id, QUuid(QStringLiteral("6F1C2A3B-0000-4000-8000-00000000000A")));
    EXPECT_TRUE(DocumentJson::encode(document).contains("6F1C2A3B-0000-4000-8000-00000000000A"));
}

TEST(DocumentJson, NumbersThatAreNotFiniteMakeWritingFail)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        Document document;
        const char* location;
    };
    std::vector<Case> cases;
    auto withLayer = [](double speed) {
        Document d;
        d.layers = {sampleLayer(1)};
        d.layers[0].speed = speed;
        return d;
    };
    cases.push_back({"NaN speed", withLayer(nan), "layers[0].speed"});
    cases.push_back({"infinite speed", withLayer(-inf), "layers[0].speed"});
    Document point = everyFieldDocument();
    std::get<ShapeContent>(point.items[0].content).paths.edit()[1].points[0].y = inf;
    cases.push_back({"infinite point", point, "items[0].content.shape.paths[1].points[0].y"});
    Document curve = everyFieldDocument();
    curve.items[3].textStyle.curve = nan;
    cases.push_back({"NaN curve", curve, "items[3].textStyle.curve"});
    Document sharpen = everyFieldDocument();
    std::get<ImageContent>(sharpen.items[1].content).adjustments.sharpen = nan;
    cases.push_back({"NaN sharpen", sharpen, "items[1].content.image.adjustments.sharpen"});

    for (const Case& c : cases) {
        try {
            DocumentJson::encode(c.document);
            ADD_FAILURE() << c.what << " was written";
        } catch (const JsonFields::WriteError& error) {
            EXPECT_EQ(error.location(), QString::fromLatin1(c.location)) << c.what;
        }
    }
}

TEST(DocumentJson, HostileStructureIsRefusedBeforeParsing)
{
    // Far deeper than any design: Qt's parser stops at 1024 levels.
    const QByteArray deep = "{\"items\": " + QByteArray(100000, '[') + QByteArray(100000, ']') + "}";
    EXPECT_EQ(readFailure(deep).kind(), ReadKind::dataCorrupted);

    QByteArray points = R"({"items": [], "layers": [], "x": [)";
    for (int i = 0; i < 1000; ++i)
        points += R"({"x": 1, "y": 2},)";
    points += "{}]}";
    const DocumentJson::Limits tight{500, 100000};
    const auto error = [&] {
        try {
            DocumentJson::decode(points, tight);
        } catch (const JsonFields::ReadError& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }();
    EXPECT_EQ(error, QStringLiteral("The design holds too many objects or values to be opened."));
    EXPECT_NO_THROW(DocumentJson::decode(points)) << "the ordinary limits allow a thousand points";

    // Braces inside strings are text, not structure.
    const QByteArray braces = "{\"items\": [], \"layers\": [], \"x\": \"" + QByteArray(1000, '{') + "\"}";
    EXPECT_NO_THROW(DocumentJson::decode(braces, tight));
}

TEST(DocumentJson, LayersSharingAnIdAreReadAsLayersOfTheirOwn)
{
    // Three layers carrying one id: a fill at 50 %, a line at 50 % and a line at 100 %.
    GCodeGenerator generator(fixtures::testMachine());
    Document written;
    written.layers = {fixtures::makeLayer(QStringLiteral("Engrave"), LayerMode::fill, 50, 3000),
                      fixtures::makeLayer(QStringLiteral("Score"), LayerMode::line, 50, 3000),
                      fixtures::makeLayer(QStringLiteral("Cut"), LayerMode::line, 100, 3000)};
    const QUuid shared = written.layers[0].id;
    for (Layer& layer : written.layers)
        layer.id = shared;
    written.items = {fixtures::shapeItem(QStringLiteral("Square"), written.layers[0],
                                         {Polyline{{{10, 10}, {30, 10}, {30, 30}, {10, 30}}, true}})};
    const QByteArray text = DocumentJson::encode(written);

    const Document read = DocumentJson::decode(text);
    ASSERT_EQ(read.layers.size(), 3u);
    EXPECT_EQ(read.layers[0].id, shared) << "the first layer keeps the id";
    EXPECT_NE(read.layers[1].id, shared);
    EXPECT_NE(read.layers[2].id, shared);
    EXPECT_NE(read.layers[1].id, read.layers[2].id);
    EXPECT_EQ(read.items[0].layerID, shared) << "the item stays on the first layer";
    const Document again = DocumentJson::decode(text);
    EXPECT_EQ(again.layers[1].id, read.layers[1].id) << "the same text reads as the same design";
    EXPECT_EQ(again.layers[2].id, read.layers[2].id);

    // The square is filled once and never traced by the two line layers.
    const QString job = QString::fromUtf8(generator.generate(read).fileContents());
    EXPECT_FALSE(job.contains(QStringLiteral("S1000"))) << "the 100 % line layer burned it";
    Document fillOnly = read;
    fillOnly.layers.resize(1);
    EXPECT_EQ(job, QString::fromUtf8(generator.generate(fillOnly).fileContents()));
}
