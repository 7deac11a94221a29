// A design holds at most as many layers, objects, groups and characters of one text as the
// window works through within its bound: reading refuses more with a sentence and its place in
// the file, saving refuses before it writes anything. The large texts are made here.
#include "LaserCore/document/DocumentJson.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

using namespace kc;

namespace {

// Builds a well-formed identifier from a number padded to twelve digits: uuid(7, '2') ends in
// "8200-000000000007". The kind is 1 for layers, 2 for groups and 3 for items, so equal numbers of
// different kinds do not clash.
QByteArray uuid(qsizetype number, char kind)
{
    return QByteArray("6F1C2A3B-0000-4000-8") + kind + "00-" + QByteArray::number(number).rightJustified(12, '0');
}

QByteArray layer(qsizetype number)
{
    return R"({"id":")" + uuid(number, '1') + R"(","mode":"line","name":"L","powerPercent":50,"speed":1000})";
}

// Every item refers to layer 0, so a design with items needs that layer. Without a group the key
// is left out altogether, not written as null.
QByteArray item(qsizetype number, const QByteArray& content, std::optional<qsizetype> group)
{
    QByteArray text = R"({"content":)" + content;
    if (group)
        text += R"(,"groupID":")" + uuid(*group, '2') + '"';
    text += R"(,"height":1,"id":")" + uuid(number, '3') + R"(","layerID":")" + uuid(0, '1')
        + R"(","name":"I","width":1,"x":0,"y":0})";
    return text;
}

const QByteArray square = R"({"shape":{"paths":[]}})";

// The key "_0" holds the characters; it is also the last part of the place that a refusal of a
// long text reports.
QByteArray text(qsizetype characters)
{
    return R"({"text":{"_0":")" + QByteArray(characters, 'a') + R"(","fontName":"Helvetica"}})";
}

// A design of `layers` layers and `items` items made by `itemAt`.
QByteArray design(qsizetype layers, qsizetype items, const std::function<QByteArray(qsizetype)>& itemAt)
{
    QByteArray out = R"({"items":[)";
    for (qsizetype index = 0; index < items; ++index) {
        if (index > 0)
            out += ',';
        out += itemAt(index);
    }
    out += R"(],"layers":[)";
    // At least one layer is written even when none is asked for, because the items refer to layer
    // 0.
    for (qsizetype index = 0; index < std::max<qsizetype>(layers, 1); ++index) {
        if (index > 0)
            out += ',';
        out += layer(index);
    }
    return out + "]}";
}

struct Outcome {
    bool read = false;
    QString location;
    QString sentence;
};

// Turns a refusal into a value, so that one table can hold both outcomes. An exception of another
// type passes through and fails the test.
Outcome read(const QByteArray& text, const DocumentJson::Limits& limits)
{
    try {
        DocumentJson::decode(text, limits);
        return {true, {}, {}};
    } catch (const JsonFields::ReadError& error) {
        return {false, error.location(), error.description()};
    }
}

// The four limits differ from one another, so a sentence that quotes the wrong one does not match.
// Limits not set here keep their defaults.
DocumentJson::Limits small()
{
    DocumentJson::Limits limits;
    limits.maximumLayers = 3;
    limits.maximumItems = 4;
    limits.maximumGroups = 2;
    limits.maximumTextLength = 5;
    return limits;
}

} // namespace

TEST(DesignCounts, aDesignBeyondACountIsRefusedWithASentenceAndItsPlace)
{
    // All items share group 7 here, so four objects count as one group and stay within the limit
    // of two. The other maker gives each item its own group: three items then exceed the groups'
    // limit while staying within the four objects allowed.
    const auto inOneGroup = [](qsizetype index) { return item(index, square, 7); };
    const auto eachInAGroup = [](qsizetype index) { return item(index, square, index); };
    struct Case {
        const char* what;
        QByteArray text;
        DocumentJson::Limits limits;
        const char* location; // nothing: read
        const char* sentence;
    };
    // Cases come in pairs, one exactly at a limit and one a step beyond, since a count equal to
    // the limit is accepted. Too many groups are reported at "items", because groups exist only as
    // identifiers on items. In the text case the first item has 1 character and the second 6, so
    // the place must name items[1].
    const Case cases[] = {
        {"layers at the limit", design(3, 0, inOneGroup), small(), nullptr, nullptr},
        {"a layer more", design(4, 0, inOneGroup), small(), "layers",
         "The design holds more than 3 layers, more than Kestrelcut can open."},
        {"objects at the limit", design(1, 4, inOneGroup), small(), nullptr, nullptr},
        {"an object more", design(1, 5, inOneGroup), small(), "items",
         "The design holds more than 4 objects, more than Kestrelcut can open."},
        {"groups at the limit", design(1, 2, eachInAGroup), small(), nullptr, nullptr},
        {"a group more", design(1, 3, eachInAGroup), small(), "items",
         "The design holds more than 2 groups, more than Kestrelcut can open."},
        {"a text at the limit", design(1, 1, [](qsizetype i) { return item(i, text(5), {}); }), small(), nullptr,
         nullptr},
        {"a character more", design(1, 2, [](qsizetype i) { return item(i, text(i == 1 ? 6 : 1), {}); }), small(),
         "items[1].content.text._0",
         "The design holds more than 5 characters in one text, more than Kestrelcut can open."},
        // The files the window could not show, with the design's own limits. The objects are
        // counted before any is read: empty ones stand in for them.
        {"100,000 layers", design(100'000, 0, inOneGroup), {}, "layers",
         "The design holds more than 1000 layers, more than Kestrelcut can open."},
        {"a text of 10,000,000 characters", design(1, 1, [](qsizetype i) { return item(i, text(10'000'000), {}); }),
         {}, "items[0].content.text._0",
         "The design holds more than 100000 characters in one text, more than Kestrelcut can open."},
        {"200,000 objects", design(1, 200'000, [](qsizetype) { return QByteArray("{}"); }), {}, "items",
         "The design holds more than 100000 objects, more than Kestrelcut can open."},
    };
    for (const Case& c : cases) {
        const Outcome outcome = read(c.text, c.limits);
        if (!c.location) {
            EXPECT_TRUE(outcome.read) << c.what << ": " << outcome.sentence.toStdString();
            continue;
        }
        EXPECT_FALSE(outcome.read) << c.what;
        EXPECT_EQ(outcome.location, QString::fromLatin1(c.location)) << c.what;
        EXPECT_EQ(outcome.sentence, QString::fromUtf8(c.sentence)) << c.what;
    }
}

TEST(DesignCounts, savingRefusesADesignBeyondACountBeforeWritingAnything)
{
    const DocumentJson::Limits limits = small();
    // The starting design is already at its limits of three layers and four objects, so adding one
    // of either is enough to exceed them.
    const Document within = DocumentJson::decode(design(3, 4, [](qsizetype i) { return item(i, square, 1); }), limits);
    struct Case {
        const char* what;
        std::function<void(Document&)> change;
        const char* sentence; // nothing: written
    };
    const Case cases[] = {
        {"within", [](Document&) {}, nullptr},
        {"a layer more", [](Document& d) { d.layers.push_back(d.layers.front()); },
         "This design holds more than 3 layers, more than a design file can hold. Make it smaller, then save again."},
        {"an object more", [](Document& d) { d.items.push_back(d.items.front()); },
         "This design holds more than 4 objects, more than a design file can hold. Make it smaller, then save again."},
        {"a text too long", [](Document& d) { d.items.front().content = TextContent{QStringLiteral("abcdef"), {}}; },
         "This design holds more than 5 characters in one text, more than a design file can hold. Make it smaller, "
         "then save again."},
    };
    for (const Case& c : cases) {
        // Each case changes its own copy, so that one case's excess does not carry over into the
        // next.
        Document changed = within;
        c.change(changed);
        qsizetype written = 0;
        // The writer hands its output to this function, which keeps nothing but the number of
        // bytes.
        JsonWriter out([&written](const char*, qsizetype size) { written += size; });
        try {
            DocumentJson::write(changed, out, limits);
            out.flush();
            // Reaching this point means that nothing was refused, which is right only for a case
            // without a sentence.
            EXPECT_EQ(c.sentence, nullptr) << c.what;
            EXPECT_GT(written, 0) << c.what;
        } catch (const DocumentJson::TooLarge& error) {
            ASSERT_NE(c.sentence, nullptr) << c.what << ": " << error.what();
            EXPECT_EQ(QString::fromUtf8(error.what()), QString::fromUtf8(c.sentence)) << c.what;
            // Text still held in the writer would not have been counted yet. Flushing brings it
            // out, so the zero below covers it too.
            out.flush();
            EXPECT_EQ(written, 0) << c.what << ": written before refusing";
        }
    }
}
