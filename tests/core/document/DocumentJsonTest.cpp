/*
 * Checks how a design is turned into JSON text and read back, from exact bytes and key sets to
 * refusals of malformed, out-of-range or oversized input. Most reading tests wrap a short JSON
 * fragment in a minimal document, decode it, and compare either the resulting Document or the kind
 * and location of the error thrown. Writing tests encode sample documents, or write them through a
 * sink that counts or discards the bytes, and expect a refusal to name its place or come before
 * the first byte. Later tests tie the two sides together: repeated ids get the same replacements
 * on each read, and whatever the writer accepts under a budget must open under that budget.
 */
#include "DocumentSamples.h"

#include "LaserCore/document/DocumentJson.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "tests/core/gcode/GCodeFixtures.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stop_token>

using namespace kc;
using kc::test::everyFieldDocument;
using kc::test::sampleId;
using kc::test::sampleItem;
using kc::test::sampleLayer;
using ReadKind = JsonFields::ReadError::Kind;

namespace {

// Parses a fragment whose root must be an object, since object() gives an empty one for an array
// root. A parse error is recorded with EXPECT because ASSERT needs a function returning void, so
// the caller still runs, on an empty object.
QJsonValue json(const char* text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.object();
}

// QJsonObject hands out its keys sorted, so this shows which keys are present and nothing about
// the order they were written in. An empty object gives an empty string.
QString keysOf(const QJsonObject& object)
{
    return object.keys().join(u' ');
}

// Keys of every object of a JSON text in the order they appear, checked for ascending order.
// Walks the raw text, so it sees what the writer emitted rather than what a parser reorders.
std::vector<std::string> unsortedObjects(const QByteArray& text)
{
    // The text must be well-formed JSON: an unmatched closing bracket or a colon outside an object
    // would touch lastKey while it is empty. An empty result means that no key was out of order.
    std::vector<std::string> problems;
    // An array gets an entry too, which stays empty because no colon follows directly inside it.
    // This keeps the nesting in step, so after {"a":[{"z":1}],"b":2 the key b is compared with a
    // and not with z.
    std::vector<std::string> lastKey; // one per open object or array
    std::string pendingString;
    bool inString = false, escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is dropped together with it, so an escaped quote
            // does not end the string. Keys are therefore compared without their escaped
            // characters, which is enough for plain key names.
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
            // String values land here as well as keys, but a colon can only follow a key, so at
            // that point pendingString holds the key just closed.
            pendingString.clear();
        } else if (c == '{' || c == '[') {
            lastKey.emplace_back();
        } else if (c == '}' || c == ']') {
            lastKey.pop_back();
        } else if (c == ':') {
            // An empty last key means that this is the first key of the object. The test asks for
            // strictly ascending order, so a key repeated right after itself is reported as well:
            // for "a" then "a", a < a is false.
            if (!lastKey.back().empty() && !(lastKey.back() < pendingString))
                problems.push_back(lastKey.back() + " before " + pendingString);
            lastKey.back() = pendingString;
        }
    }
    return problems;
}

// Decodes text that must be refused and returns the error for closer checks. Only ReadError is
// caught, so an exception of another type leaves the helper and fails the test.
JsonFields::ReadError readFailure(const QByteArray& text)
{
    try {
        DocumentJson::decode(text);
    } catch (const JsonFields::ReadError& error) {
        return error;
    }
    ADD_FAILURE() << "read without an error: " << text.constData();
    // Reached only after the failure above is recorded. The placeholder lets the caller finish,
    // and even if its kind happens to match the expected one, the test has already failed.
    return JsonFields::ReadError(ReadKind::dataCorrupted, {}, {});
}

// The fragment is placed last in the item and must be neither empty nor end in a comma. It must
// supply the content. A key already given here, such as width, can be given again, and the range
// tests count on the later value being the one read.
QByteArray documentWithItem(const char* itemFields)
{
    return QByteArray(R"({"layers": [], "items": [{"id": "6F1C2A3B-0000-4000-8000-000000000010",
        "name": "A", "layerID": "6F1C2A3B-0000-4000-8000-000000000001",
        "x": 0, "y": 0, "width": 1, "height": 1, )") + itemFields + "}]}";
}

// The mode is left out, so a fragment without one is the way to provoke a missing key at
// layers[0]. As in the item helper, the fragment comes last and may repeat speed or powerPercent
// with another value.
QByteArray documentWithLayer(const char* layerFields)
{
    return QByteArray(R"({"items": [], "layers": [{"id": "6F1C2A3B-0000-4000-8000-000000000001",
        "name": "A", "powerPercent": 50, "speed": 1000, )") + layerFields + "}]}";
}

} // namespace

// Comparing the texts as well as the documents catches what equality alone could miss, such as a
// value that is read but then written in another form.
TEST(DocumentJson, EveryFieldRoundTripsToAnEqualDocument)
{
    const Document original = everyFieldDocument();
    const QByteArray text = DocumentJson::encode(original);
    const Document back = DocumentJson::decode(text);
    EXPECT_EQ(back, original) << text.constData();
    EXPECT_EQ(DocumentJson::encode(back), text) << "writing what was read changes the text";
}

// With no items and no options set, equality also proves that reading invents neither: an absent
// option must not come back as a present one.
TEST(DocumentJson, DefaultLayersAndEmptyDesignRoundTrip)
{
    Document document;
    document.layers = Document::defaultLayers();
    EXPECT_EQ(DocumentJson::decode(DocumentJson::encode(document)), document);
}

// Pins the exact bytes of the text. The checks look for fragments including their neighbouring
// punctuation, so a stray space or a changed key order shows up too.
TEST(DocumentJson, TextIsCompactWithSortedKeysAndWholeIntegers)
{
    const QByteArray text = DocumentJson::encode(everyFieldDocument());
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(unsortedObjects(text).empty()) << unsortedObjects(text).front();
    EXPECT_TRUE(text.startsWith("{\"groupNames\":{")) << text.constData();
    // Covers a whole number, a fraction, a negative number and a small one. 0.0000001 has to
    // appear as 1e-07, with the two-digit exponent that Qt writes.
    EXPECT_TRUE(text.contains("\"points\":[{\"x\":0,\"y\":0},{\"x\":1,\"y\":0.5},{\"x\":-2.25,\"y\":1e-07}]"))
        << "points are written tightly, numbers in their shortest form";
    EXPECT_TRUE(text.contains("\"passes\":3,")) << text.constData();
    // The closing brace is part of the check: threshold sorts last among the layer's keys, so
    // nothing may follow it.
    EXPECT_TRUE(text.contains("\"threshold\":128}")) << text.constData();
    EXPECT_TRUE(text.contains("\"speed\":2400,")) << "a whole double is written without a fraction";
    EXPECT_TRUE(text.contains("\"sheetCount\":4,"));
    EXPECT_TRUE(text.contains("\"6F1C2A3B-0000-4000-8000-000000000099\":\"Front panel\""))
        << "group keys are upper-case canonical identifiers";
    EXPECT_TRUE(text.contains("\"id\":\"6F1C2A3B-0000-4000-8000-000000000010\""));
    // The sample value contains both a slash and a trailing equals sign, so the URL-safe alphabet
    // or a writer that drops the padding would fail here.
    EXPECT_TRUE(text.contains("\"data\":\"iVBORw0KGgoA/yBiaW5hcnk=\"")) << "padded standard Base64";
    EXPECT_TRUE(text.contains("\"_0\":\"Caf\u00E9 \u201Cline\u201D\\nsecond \\\\ \\\"quoted\\\"\""))
        << "text is UTF-8 with only the escapes JSON needs";
    EXPECT_FALSE(text.contains("null"));
    EXPECT_FALSE(text.contains('\n')) << "a line break outside of text";
    // Parsing and printing with Qt gives an independent reference. Equal bytes mean that key
    // order, number format and escaping all agree with it, in places the fragment checks above do
    // not reach.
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

// Compares the exact set of keys, so both a key that goes missing and one that is newly written
// fail. This fixes which defaults are left out of the text and which are written regardless.
TEST(DocumentJson, KeysWrittenForEachRecord)
{
    using namespace DocumentJson;
    Layer layer = sampleLayer(1);
    // The unchanged sample layer serves as the opposite case in the table: constantPower is
    // written when true and left out when false.
    layer.constantPower = false;
    JobItem plainItem = sampleItem(10, sampleId(1), ShapeContent{});
    JobItem leftText = sampleItem(11, sampleId(1), TextContent{QStringLiteral("Hi"), QStringLiteral("Arial")});
    // Moves the style away from the default centre alignment. With nothing else set, alignment
    // must be the only key, whereas a plain style writes an empty object and is dropped from the
    // item altogether.
    leftText.textStyle.alignment = LineAlignment::left;
    Document bare;
    ImageAdjustments sharpened;
    // Sharpen is the one adjustment left out at its default. Brightness, contrast, gamma and
    // invert appear even for ImageAdjustments{}.
    sharpened.sharpen = 0.5;
    const TextPath path{Polyline{}, 10, 0.5, 1, std::nullopt, std::nullopt};

    struct Case {
        const char* what;
        QJsonObject written;
        const char* keys;
    };
    // Expected keys are listed in sorted order, matching keysOf. Empty containers still write
    // their keys: a default polyline has closed and points, and a bare design has items and
    // layers.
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

// The text gives only the required keys, so the rest must come from the reader.
TEST(DocumentJson, MissingKeysReadAsTheirDefaults)
{
    const Document layerOnly = DocumentJson::decode(documentWithLayer(R"("mode": "fill")"));
    ASSERT_EQ(layerOnly.layers.size(), 1u);
    // The defaults are spelled out instead of being left to Layer's own initial values. A changed
    // initial value in the struct would otherwise change the meaning of existing files while this
    // test still passed.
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
    // An empty adjustments object must equal the default one, so each missing adjustment falls
    // back on its own instead of being read as zero.
    EXPECT_EQ(std::get<ImageContent>(item.content).adjustments, ImageAdjustments{}) << "gamma must default to 1";

    const VectorNode node = DocumentJson::readVectorNode(json(R"({"p": {"x": 1, "y": 2}})"));
    EXPECT_EQ(node, VectorNode({1, 2}));
}

// Null counts as absent for optional keys only. For a required key such as items it counts as
// missing, and the table of unreadable documents expects keyNotFound there.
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

// Alignment is more lenient than the other named values: an unknown word, a wrong type, wrong
// capitals, null and a missing key all give centre. By contrast, a mode of "Fill" is refused with
// dataCorrupted.
TEST(DocumentJson, AlignmentThatCannotBeReadIsCentred)
{
    for (const char* style : {R"({"alignment": "justified"})", R"({"alignment": 3})", R"({"alignment": "Left"})",
                              R"({"alignment": null})", "{}"}) {
        EXPECT_EQ(DocumentJson::readTextStyle(json(style)).alignment, LineAlignment::center) << style;
    }
    EXPECT_EQ(DocumentJson::readTextStyle(json(R"({"alignment": "left"})")).alignment, LineAlignment::left);
}

// Only known case names are counted. Image with text makes two, circle makes none, and both are
// refused with the same description; shape beside note makes one, because the unknown note is
// ignored.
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

// Fixes the kind and the location of each error, since callers can tell failures apart by both.
TEST(DocumentJson, UnreadableDocuments)
{
    struct Case {
        const char* what;
        QByteArray text;
        ReadKind kind;
        const char* location;
    };
    // A missing key is located at the object that lacks it, so a missing mode gives layers[0],
    // while a bad value is located at the key itself, as in layers[0].mode. Problems of the text
    // as a whole have an empty location. Numbers split in two: 1.5 passes is a typeMismatch
    // because it is not whole, while 1e12 is whole but beyond the 2147483647 an int holds, so it
    // is dataCorrupted.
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
        // The rows carry what() into their messages, so a failing row shows the error that was
        // actually raised.
        const auto error = readFailure(c.text);
        EXPECT_EQ(error.kind(), c.kind) << c.what << ": " << error.what();
        EXPECT_EQ(error.location(), QString::fromLatin1(c.location)) << c.what << ": " << error.what();
        EXPECT_FALSE(QString::fromUtf8(error.what()).isEmpty()) << c.what;
    }
}

TEST(DocumentJson, ErrorsReadAsSentencesWithTheirPlace)
{
    const auto error = readFailure(documentWithLayer(R"("passes": 1)"));
    // The message joins a sentence about the problem with one about its place. The comparison is
    // byte for byte, so the curly quotes must come out as UTF-8.
    EXPECT_STREQ(error.what(), "The key \u201Cmode\u201D is missing. The problem is at layers[0].");
}

TEST(DocumentJson, IdentifiersAreReadInEitherCase)
{
    const Document document = DocumentJson::decode(
        R"({"items": [], "layers": [{"id": "6f1c2a3b-0000-4000-8000-00000000000a", "name": "A", "mode": "line", "powerPercent": 1, "speed": 1}]})");
    // QUuid compares values and not spelling, so this line proves only that the lower-case form
    // was understood. The next check proves that writing restores the upper-case form.
    EXPECT_EQ(document.layers.at(0).id, QUuid(QStringLiteral("6F1C2A3B-0000-4000-8000-00000000000A")));
    EXPECT_TRUE(DocumentJson::encode(document).contains("6F1C2A3B-0000-4000-8000-00000000000A"));
}

// JSON has no way to write NaN or infinity, so encode has to throw instead of producing text that
// cannot be read back. Each case puts one such number at a different depth.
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
    // Changes the first point of the second path, which is why the expected location has paths[1]
    // and points[0].
    std::get<ShapeContent>(point.items[0].content).paths.edit()[1].points[0].y = inf;
    cases.push_back({"infinite point", point, "items[0].content.shape.paths[1].points[0].y"});
    Document curve = everyFieldDocument();
    curve.items[3].textStyle.curve = nan;
    cases.push_back({"NaN curve", curve, "items[3].textStyle.curve"});
    Document sharpen = everyFieldDocument();
    // Sharpen is left out of the text when it is 0, so the test for leaving it out must not
    // swallow NaN. A condition such as "greater than 0" is false for NaN and would drop the value
    // silently.
    std::get<ImageContent>(sharpen.items[1].content).adjustments.sharpen = nan;
    cases.push_back({"NaN sharpen", sharpen, "items[1].content.image.adjustments.sharpen"});

    for (const Case& c : cases) {
        // Any other exception type escapes and fails the test, so the failure must arrive as a
        // WriteError that knows its location.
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

    // Builds 1,000 points, the closing {} that follows the last comma, and the document itself:
    // 1,002 objects. They sit under a key that no field uses, so the limits must apply to the
    // whole text and not just to the parts a design is built from.
    QByteArray points = R"({"items": [], "layers": [], "x": [)";
    for (int i = 0; i < 1000; ++i)
        points += R"({"x": 1, "y": 2},)";
    points += "{}]}";
    // The text is about 18 KB and holds a few thousand values, far below the second limit, so it
    // is the 500 that causes the refusal.
    const DocumentJson::Limits tight{500, 100000};
    // Called at once, so the result is either the error message or, if nothing was thrown, an
    // empty string that fails the comparison below.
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
    // The string holds 1,000 opening braces, twice the limit of 500, so a scan that did not skip
    // strings would refuse it.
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
    // The ids are overwritten before the item is built from the first layer, so the item refers to
    // the id that all three layers share.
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
    // Replacement ids must follow from the text. Random ones would pass the checks above but make
    // two reads of one file unequal.
    const Document again = DocumentJson::decode(text);
    EXPECT_EQ(again.layers[1].id, read.layers[1].id) << "the same text reads as the same design";
    EXPECT_EQ(again.layers[2].id, read.layers[2].id);

    // The square is filled once and never traced by the two line layers.
    const QString job = QString::fromUtf8(generator.generate(read).fileContents());
    EXPECT_FALSE(job.contains(QStringLiteral("S1000"))) << "the 100 % line layer burned it";
    Document fillOnly = read;
    // The 50 % line layer has the same power and speed as the fill, so looking for S1000 cannot
    // reveal it. Comparing with a job from the first layer alone does: one extra traced outline
    // would make the two differ.
    fillOnly.layers.resize(1);
    EXPECT_EQ(job, QString::fromUtf8(generator.generate(fillOnly).fileContents()));
}

// These values are well-formed and of the right type but outside the range of their field, so the
// kind is dataCorrupted and the location is the field itself.
TEST(DocumentJson, ValuesNoFieldAllowsAreRefusedWithTheirPlace)
{
    struct Case {
        const char* what;
        QByteArray text;
        const char* location;
    };
    // Supplies the required content, so that an item row fails on the field under test and not on
    // missing content. The trailing comma joins it to the fields that follow.
    const char* const shape = R"("content": {"shape": {"paths": []}}, )";
    // The joined bytes live until the end of the full expression, long enough for documentWithItem
    // to copy them. For width, the item then has the key twice, first 1 and then 1e308, and the
    // refusal has to come from the second.
    auto item = [&](const char* fields) { return documentWithItem((QByteArray(shape) + fields).constData()); };
    // Together with the accepted texts below, the rows mark the borders: power from 0 to 100, at
    // most 20 passes, sheets up to 200 and lengths up to 1,000,000 mm either way. The place 2 km
    // away is 2e6 mm, twice the limit.
    const Case cases[] = {
        {"a power of a billion percent", documentWithLayer(R"("mode": "fill", "powerPercent": 1e9)"),
         "layers[0].powerPercent"},
        {"a power below nothing", documentWithLayer(R"("mode": "fill", "powerPercent": -1)"), "layers[0].powerPercent"},
        {"a lowest power above full", documentWithLayer(R"("mode": "fill", "minPowerPercent": 100.5)"),
         "layers[0].minPowerPercent"},
        {"a speed of 1e308", documentWithLayer(R"("mode": "fill", "speed": 1e308)"), "layers[0].speed"},
        {"a speed below nothing", documentWithLayer(R"("mode": "fill", "speed": -5)"), "layers[0].speed"},
        {"21 passes", documentWithLayer(R"("mode": "fill", "passes": 21)"), "layers[0].passes"},
        {"the most passes an int holds", documentWithLayer(R"("mode": "fill", "passes": 2147483647)"),
         "layers[0].passes"},
        {"no line interval", documentWithLayer(R"("mode": "fill", "lineInterval": 0)"), "layers[0].lineInterval"},
        {"a line interval of 1e-300", documentWithLayer(R"("mode": "fill", "lineInterval": 1e-300)"),
         "layers[0].lineInterval"},
        {"a width of 1e308", item(R"("width": 1e308)"), "items[0].width"},
        {"a height of 1e308", item(R"("height": 1e308)"), "items[0].height"},
        {"a place of -1e308", item(R"("x": -1e308)"), "items[0].x"},
        {"a place 2 km away", item(R"("y": 2e6)"), "items[0].y"},
        {"a corner radius of 1e308", item(R"("cornerRadius": 1e308)"), "items[0].cornerRadius"},
        {"sheet 201", item(R"("sheet": 201)"), "items[0].sheet"},
        {"a sheet count of 2147483647", R"({"items": [], "layers": [], "sheetCount": 2147483647})", "sheetCount"},
        {"a sheet count below nothing", R"({"items": [], "layers": [], "sheetCount": -1})", "sheetCount"},
    };
    for (const Case& c : cases) {
        const auto error = readFailure(c.text);
        EXPECT_EQ(error.kind(), ReadKind::dataCorrupted) << c.what << ": " << error.what();
        EXPECT_EQ(error.location(), QString::fromLatin1(c.location)) << c.what << ": " << error.what();
    }
    // The full sentences also fix how numbers are shown: 1e9 is written out in digits, while 1e308
    // keeps its exponent.
    EXPECT_EQ(readFailure(documentWithLayer(R"("mode": "fill", "powerPercent": 1e9)")).sentence(),
              QStringLiteral("The power of 1000000000 % is outside 0 to 100 %. The problem is at layers[0].powerPercent."));
    EXPECT_EQ(readFailure(item(R"("width": 1e308)")).sentence(),
              QStringLiteral("The width of 1e+308 mm is outside -1000000 to 1000000 mm. The problem is at items[0].width."));

    // The ends of every range, and what presets and earlier designs hold, still open.
    const QByteArray accepted[] = {
        documentWithLayer(R"("mode": "fill", "powerPercent": 100, "minPowerPercent": 0, "passes": 20)"),
        documentWithLayer(R"("mode": "fill", "powerPercent": 0, "speed": 0, "passes": 0, "lineInterval": 0.0254)"),
        documentWithLayer(R"("mode": "fill", "threshold": 0, "scanAngle": 720)"),
        item(R"("x": -1e6, "y": 1e6, "width": 0, "height": 1e6, "sheet": 200, "rotation": 1e6)"),
        R"({"items": [], "layers": [], "sheetCount": 200})",
        R"({"items": [], "layers": [], "sheetCount": 0})",
    };
    for (const QByteArray& text : accepted)
        EXPECT_NO_THROW(DocumentJson::decode(text)) << text.constData();
}

TEST(DocumentJson, ItemsSharingAnIdAreReadAsItemsOfTheirOwn)
{
    Document written = everyFieldDocument();
    const QUuid shared = written.items.at(0).id;
    JobItem repeat = written.items.at(0);
    repeat.name = QStringLiteral("Repeat");
    // The same item is added twice, so three items share one id. This also checks that the two
    // replacements differ from each other and not just from the original.
    written.items.push_back(repeat);
    written.items.push_back(repeat);
    const QByteArray text = DocumentJson::encode(written);

    const Document read = DocumentJson::decode(text);
    ASSERT_EQ(read.items.size(), written.items.size());
    // A set drops duplicates, so its size equals the number of items only if no two ids are the
    // same.
    QSet<QUuid> ids;
    for (const JobItem& item : read.items)
        ids.insert(item.id);
    EXPECT_EQ(ids.size(), qsizetype(read.items.size())) << "every item has an id of its own";
    EXPECT_EQ(read.items.at(0).id, shared) << "the first item keeps the id";
    // Covers all but the two added repeats. Adding 2 to the index instead of subtracting it from
    // the unsigned size avoids a wrap-around for a list shorter than two.
    for (std::size_t index = 0; index + 2 < read.items.size(); ++index)
        EXPECT_EQ(read.items[index].id, written.items[index].id) << "items of their own keep theirs";
    EXPECT_EQ(DocumentJson::decode(text), read) << "the same text reads as the same design";
    const Document unique = everyFieldDocument();
    // The counterpart: when no id is repeated, reading must not replace any.
    EXPECT_EQ(DocumentJson::decode(DocumentJson::encode(unique)), unique);
}

TEST(DocumentJson, ReadingIsHeldToItsBudgetAndRefusesWithThePlace)
{
    // A string longer than any design holds is refused once it is, long before its end: the text
    // here never ends.
    qint64 handedOut = 0;
    // Makes a source that fills the reader's buffer, first with head and then with the filler for
    // good. The head is captured by value because the argument is a temporary that is gone when
    // the reader calls, while handedOut is shared so the test can see how much was taken. Creating
    // a source resets the count.
    auto endless = [&](const QByteArray& head, char filler) {
        handedOut = 0;
        return [&, head, filler](char* into, qsizetype size) -> qsizetype {
            qsizetype given = 0;
            for (; given < size && handedOut < head.size(); ++given)
                into[given] = head[handedOut++];
            std::memset(into + given, filler, std::size_t(size - given));
            handedOut += size - given;
            // Returning 0 tells the reader that the text has ended. A reader that ignores its
            // limits therefore fails the test instead of running forever.
            return handedOut > (qint64(64) << 20) ? 0 : size; // a safety net: 64 MiB at most
        };
    };
    DocumentJson::Limits limits;
    limits.maximumStringBytes = 1'000'000;
    try {
        DocumentJson::read(endless(R"({"items": [], "layers": [], "x": ")", 'a'), limits);
        ADD_FAILURE() << "an endless string was read";
    } catch (const JsonFields::ReadError& error) {
        // The byte is counted from zero: the head has 34 characters and the last one, at offset
        // 33, is the quote that opens the string.
        EXPECT_EQ(error.sentence(),
                  QStringLiteral("The file holds a text of more than 1 MB at byte 33, longer than any design holds."));
    }
    // The allowance above the 1,000,000 byte limit leaves room for reading in blocks. The point is
    // that the refusal comes long before the 64 MiB net.
    EXPECT_LT(handedOut, 4'000'000) << "the text was read far beyond the longest string";
    static_assert(DocumentJson::Limits{}.maximumStringBytes < (qint64(1) << 30), "a 1 GiB string is refused");

    // Memory: the tree is held to the budget as it grows.
    limits = {};
    limits.maximumBytes = 1'000'000;
    try {
        DocumentJson::read(endless(R"({"items": [], "layers": [], "x": [)", '1'), limits);
        ADD_FAILURE() << "an endless number was read";
    } catch (const JsonFields::ReadError& error) {
        EXPECT_TRUE(error.sentence().contains(QStringLiteral("of memory"))) << error.what();
    }
    EXPECT_LT(handedOut, 4'000'000) << "the number was read far beyond the budget";
    // Each string is only 8 characters, far below the limit for one text, so only their sum can go
    // over the budget. The final 0 follows the last comma and keeps the array well formed.
    const QByteArray manyStrings = [] {
        QByteArray text = R"({"items": [], "layers": [], "x": [)";
        for (int i = 0; i < 100'000; ++i)
            text += R"("abcdefgh",)";
        return text + "0]}";
    }();
    try {
        DocumentJson::decode(manyStrings, limits);
        ADD_FAILURE() << "read beyond the budget";
    } catch (const JsonFields::ReadError& error) {
        // Only the beginning is compared, because the byte where reading stops depends on how the
        // memory is accounted for.
        EXPECT_TRUE(error.sentence().startsWith(QStringLiteral(
            "Opening the design would take more than 1 MB of memory, more than Kestrelcut lets a design take. "
            "Reading stopped at byte ")))
            << error.what();
    }

    // More group names than any design holds are refused before they are read.
    limits = {};
    limits.maximumGroupNames = 3;
    const QByteArray fourNames =
        R"({"items": [], "layers": [], "groupNames": {"a": "A", "b": "B", "c": "C", "d": "D"}})";
    try {
        DocumentJson::decode(fourNames, limits);
        ADD_FAILURE() << "four group names read";
    } catch (const JsonFields::ReadError& error) {
        EXPECT_EQ(error.sentence(),
                  QStringLiteral("The design names 4 groups, more than the 3 a design can hold. The problem is at groupNames."));
    }
    static_assert(DocumentJson::Limits{}.maximumGroupNames < 4'000'000);
}

TEST(DocumentJson, AStopRequestedOnceTheTextIsReadEndsTheBuildingOfTheDesign)
{
    // The source asks for the stop as it hands out the end of the text, as Escape pressed while
    // the design is built from a text already read would.
    Document design = everyFieldDocument();
    const QUuid layer = design.layers.at(0).id;
    // Gives the building step a thousand more items to go through after the text has been read.
    for (int n = 0; n < 1'000; ++n)
        design.items.push_back(sampleItem(100 + n, layer, ShapeContent{Shapes::rectangle(1, 1)}));
    const QByteArray text = DocumentJson::encode(design);

    // The run without a stop is the control. The same source must then give back the whole design,
    // so the exception in the other run can only come from the stop.
    for (const bool stopped : {false, true}) {
        std::stop_source stop;
        qsizetype position = 0;
        auto source = [&](char* into, qsizetype size) -> qsizetype {
            // Hands out at most what is left. Once everything is gone the count is 0, which is
            // both the end of the text for the reader and the moment when the stop is requested.
            const qsizetype count = std::min(size, text.size() - position);
            std::memcpy(into, text.constData() + position, std::size_t(count));
            position += count;
            if (count == 0 && stopped)
                stop.request_stop();
            return count;
        };
        if (stopped) {
            EXPECT_THROW(DocumentJson::read(source, {}, stop.get_token()), Cancelled);
        } else {
            EXPECT_EQ(DocumentJson::read(source, {}, stop.get_token()), design);
        }
        // Shows that the stop did not cut reading short, so Cancelled must have been raised after
        // the last byte was handed out.
        EXPECT_EQ(position, text.size()) << "the whole text was read before the stop";
    }
}

// The writer estimates what reading will cost and refuses above the budget. The promise runs one
// way: what is written must open, while a refused design might still have fitted, because the
// estimate lies above the memory of the parsed tree.
TEST(DocumentJson, WhatWritingAcceptsReadingOpensWithinTheSameBudget)
{
    Document design = everyFieldDocument();
    const QUuid layer = design.layers.at(0).id;
    // Adds a long text and a picture whose size differs between file and memory. The 20,000
    // letters take two bytes each in UTF-8, 40,000 in all, and the 30,000 picture bytes become
    // 40,000 Base64 characters.
    design.items.push_back(sampleItem(90, layer, TextContent{QString(20'000, u'\u00e9'), QStringLiteral("Sans")}));
    design.items.push_back(sampleItem(91, layer, ImageContent{QByteArray(30'000, 'p'), {}}));

    // Runs the real write into a sink that discards the bytes, then turns the writer's counts into
    // a cost. With a budget that is too small, write throws TooLarge before a cost is returned.
    auto costOf = [](const Document& document, const DocumentJson::Limits& limits) {
        JsonWriter out([](const char*, qsizetype) {});
        DocumentJson::write(document, out, limits);
        return DocumentJson::readingCost(out.counts());
    };
    const qint64 cost = costOf(design, {});
    const QByteArray text = DocumentJson::encode(design);
    const qint64 tree = JsonTree::parse(text, {1'000'000, 1'000'000, 1'000'000}).memory();
    // Stops the test if the estimate is not above the tree's memory, since the budgets below are
    // placed between the two.
    ASSERT_LT(tree, cost);

    // The first budget is one byte short of the parsed tree. The last two lie on either side of
    // the writer's border, so being off by one there is noticed.
    for (const qint64 budget : {tree - 1, tree + 100, (tree + cost) / 2, cost - 1, cost}) {
        DocumentJson::Limits limits;
        limits.maximumBytes = budget;
        bool written = true;
        try {
            costOf(design, limits);
        } catch (const DocumentJson::TooLarge&) {
            written = false;
        }
        // The border is inclusive: a budget equal to the cost is enough, one byte less is not.
        EXPECT_EQ(written, budget >= cost) << budget;
        if (written) {
            EXPECT_EQ(DocumentJson::decode(text, limits), design) << "written within " << budget << " but not read";
        } else if (budget < tree + 100) {
            try {
                DocumentJson::decode(text, limits);
                ADD_FAILURE() << "read beyond a budget of " << budget;
            } catch (const JsonFields::ReadError& error) {
                EXPECT_TRUE(error.sentence().contains(QStringLiteral("of memory"))) << error.what();
                if (budget > tree) {
                    EXPECT_FALSE(error.location().isEmpty()) << "a design beyond the budget is refused at its place";
                }
            }
        }
    }
}

// A refusal halfway through would leave a truncated file, so the checks must be finished before
// the first byte reaches the sink.
TEST(DocumentJson, WritingRefusesBeforeWritingAnythingThatReadingWouldRefuse)
{
    struct Case {
        const char* what;
        Document design;
        DocumentJson::Limits limits;
        QString sentence;
    };
    Document loud = everyFieldDocument();
    loud.layers.at(0).powerPercent = 1e9;
    Document manyNames = everyFieldDocument();
    manyNames.groupNames = std::map<QString, QString>{{"a", "A"}, {"b", "B"}, {"c", "C"}, {"d", "D"}};
    DocumentJson::Limits threeNames;
    threeNames.maximumGroupNames = 3;
    // Thirteen pictures at the largest picture opened, sharing their bytes: a 4.65 GB file.
    const QByteArray largest(qsizetype(256) * 1024 * 1024, Qt::Uninitialized);
    Document pictures;
    for (int index = 0; index < 13; ++index)
        pictures.items.push_back(sampleItem(100 + index, sampleId(1), ImageContent{largest, {}}));
    DocumentJson::Limits shortTexts;
    shortTexts.maximumStringBytes = 1'000'000;
    Document words;
    // One character over the limit of 1,000,000. The letter takes a single byte in UTF-8, so
    // characters and bytes agree.
    words.items.push_back(sampleItem(90, sampleId(1), TextContent{QString(1'000'001, u'w'), QStringLiteral("Sans")}));
    // Each sentence is compared whole. The first repeats the wording that reading uses for the
    // same value, so writing and reading state the range alike. The second and fourth rows tighten
    // one limit, while the others run with the defaults.
    const Case cases[] = {
        {"a power of a billion percent", loud, {},
         "This design can\u2019t be saved in a file that opens again. The power of 1000000000 % is outside 0 to 100 %. "
         "The problem is at layers[0].powerPercent."},
        {"more group names than a file holds", manyNames, threeNames,
         "This design names 4 groups, more than the 3 a design file can hold."},
        {"thirteen of the largest pictures", pictures, {},
         "Opening this design again would take more than 1 GB of memory, more than Kestrelcut lets a design take. "
         "Remove some pictures, texts or shapes, then save again."},
        {"a text longer than a file holds", words, shortTexts,
         "This design holds a text or picture of more than 1 MB in a design file, more than a design file can hold. "
         "Remove it, then save again."},
    };
    for (const Case& c : cases) {
        qint64 written = 0;
        JsonWriter out([&](const char*, qsizetype size) { written += size; });
        try {
            DocumentJson::write(c.design, out, c.limits);
            ADD_FAILURE() << c.what << " was written";
        } catch (const DocumentJson::TooLarge& error) {
            EXPECT_EQ(error.sentence(), c.sentence) << c.what;
        }
        // The writer may still hold bytes in its buffer. Without the flush, output begun before
        // the refusal would not be counted and the check below would pass wrongly.
        out.flush();
        EXPECT_EQ(written, 0) << c.what << ": written before it was refused";
    }
    // The counterpart to the thirteen: a single picture of that size stays within the default
    // limits, both for one text and for memory, so the refusal above comes from the sum.
    Document onePicture;
    onePicture.items.push_back(pictures.items.at(0));
    EXPECT_NO_THROW(DocumentJson::checkSavable(onePicture, {}))
        << "one picture at the largest size is saved";
}
