#include "LaserCore/document/DocumentJson.h"
#include "LaserCore/document/JsonTree.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace kc;

namespace {

// Whether a design text holding `value` under a key of no meaning reads; Qt's parser judged
// design files before this reader did, so every text it accepted must still be accepted.
bool designReads(const QByteArray& value)
{
    try {
        DocumentJson::decode("{\"items\": [], \"layers\": [], \"note\": " + value + "}");
        return true;
    } catch (const JsonFields::ReadError&) {
        return false;
    }
}

bool qtReads(const QByteArray& value)
{
    QJsonParseError error{};
    QJsonDocument::fromJson("{\"note\": " + value + "}", &error);
    return error.error == QJsonParseError::NoError;
}

const JsonTree::Limits roomy{1000, 10000, 1000};

} // namespace

TEST(JsonTree, AcceptsExactlyWhatQtsParserAccepted)
{
    const QByteArray deep = QByteArray(1022, '[') + QByteArray(1022, ']');
    const QByteArray tooDeep = QByteArray(1023, '[') + QByteArray(1023, ']');
    const QByteArray cases[] = {
        "0", "-0", ".5", "1.", "-.5", "1.e5", "1E+5", "5e-324", "123456789012345678901234567890",
        "01", "-", "1e", "1e+", "+1", "1e-400", "1e400", "0x10", "NaN", "Infinity",
        "true", "false", "null", "tru", "nul", "True",
        "\"plain\"", "\"tab\tand\x01control\"", "\"\\ud800 lone\"", "\"\\u00e9\\n\\/\"", "\"\\x\"", "\"\\u12\"",
        "\"\xC3\xA9\"", "\"\xF4\x8F\xBF\xBF\"", "\"\xFF\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"",
        "\"\xE2\x82\"", "\"unterminated",
        "[]", "{}", "[1,]", "[,1]", "[1 2]", "{\"a\" 1}", "{\"a\":1,}", "{1:2}", "[1,[2,[3]]]",
        "[{\"x\":1,\"y\":2},{\"y\":3,\"x\":4}]", "[{\"x\":1,\"y\":2},{\"x\":1}]", "[{\"x\":01,\"y\":2}]",
        "[{\"x\":1,\"y\":2,\"z\":3}]", "[{\"x\":1,\"x\":2}]", "[{\"x\":1,\"y\":2},]", "[{\"x\":1,\"y\":2}",
        "[ { \"x\" : 1 , \"y\" : 2 } ]", "[{\"x\":1e999,\"y\":2}]", "[{\"x\":-,\"y\":2}]",
        deep, tooDeep, "1} x",
    };
    for (const QByteArray& value : cases)
        EXPECT_EQ(designReads(value), qtReads(value)) << value.left(80).constData();
    EXPECT_NO_THROW(DocumentJson::decode("\xEF\xBB\xBF{\"items\": [], \"layers\": []}\n")) << "a byte-order mark";
}

TEST(JsonTree, PointsInAnyLayoutReadAsTheSamePoints)
{
    struct Case {
        const char* what;
        QByteArray text;
    };
    const Case cases[] = {
        {"compact", R"([{"x":1.5,"y":-2},{"x":0,"y":1e-07}])"},
        {"pretty-printed", "[\n    {\n        \"x\": 1.5,\n        \"y\": -2\n    },\n    {\n        \"x\": 0,\n        \"y\": 1e-07\n    }\n]"},
        {"keys the other way round", R"([{"y":-2,"x":1.5},{"y":1e-07,"x":0}])"},
        {"an extra key", R"([{"x":1.5,"y":-2,"z":1},{"x":0,"y":1e-07}])"},
        {"a repeated key", R"([{"x":9,"x":1.5,"y":-2},{"x":0,"y":1e-07}])"},
    };
    const std::vector<Point2> expected{{1.5, -2}, {0, 1e-07}};
    for (const Case& c : cases) {
        const Document document = DocumentJson::decode(
            R"({"layers": [], "items": [{"id": "6F1C2A3B-0000-4000-8000-000000000010", "name": "A",
                "layerID": "6F1C2A3B-0000-4000-8000-000000000001", "x": 0, "y": 0, "width": 1, "height": 1,
                "content": {"shape": {"paths": [{"closed": true, "points": )" + c.text + "}]}}}]}");
        EXPECT_EQ(std::get<ShapeContent>(document.items.at(0).content).paths.list().at(0).points, expected) << c.what;
    }
}

TEST(JsonTree, ListsOfPointsArePackedAndCountedAsPoints)
{
    const JsonTree tree = JsonTree::parse(R"({"a":[{"x":1,"y":2},{"x":3,"y":4}],"b":[{"x":1}],"c":[]})", roomy);
    EXPECT_TRUE(tree.root().member(u"a").isPoints());
    EXPECT_EQ(tree.root().member(u"a").size(), 2);
    EXPECT_FALSE(tree.root().member(u"b").isPoints()) << "an object that is no point is kept as it is";
    EXPECT_EQ(tree.root().member(u"b").size(), 1);
    EXPECT_FALSE(tree.root().member(u"c").isPoints());

    const QByteArray threePoints = R"({"a":[{"x":1,"y":2},{"x":3,"y":4},{"x":5,"y":6}]})";
    EXPECT_NO_THROW(JsonTree::parse(threePoints, {2, 10, 3}));
    EXPECT_THROW(JsonTree::parse(threePoints, {2, 10, 2}), JsonTree::TooLarge);
    EXPECT_NO_THROW(JsonTree::parse(threePoints, {1, 10, 3})) << "a list of points is no container";
}
