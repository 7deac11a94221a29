#include "DocumentSamples.h"

#include "LaserCore/document/Document.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace kc;
using kc::test::everyFieldDocument;
using kc::test::sampleId;

namespace {

// Two values of one record type: how they compare and how they hash.
struct Pair {
    std::string name;
    bool equal = false;
    std::size_t qHashA = 0, qHashB = 0;
    std::size_t stdHashA = 0, stdHashB = 0;
};

template <typename T>
Pair pair(std::string name, const T& a, const T& b)
{
    constexpr std::size_t seed = 7;
    return {std::move(name), a == b, qHash(a, seed), qHash(b, seed), std::hash<T>{}(a), std::hash<T>{}(b)};
}

template <typename T, typename Change>
T changed(T value, Change change)
{
    change(value);
    return value;
}

VectorNode nodeAt(Point2 p, std::optional<Point2> in, std::optional<Point2> out)
{
    return VectorNode(p, in, out, false);
}

} // namespace

TEST(Hashing, EqualRecordsHashEqualAndChangedOnesApart)
{
    const Document design = everyFieldDocument();
    const Layer layer = design.layers[0];
    const JobItem shape = design.items[0];
    const JobItem text = design.items[2];
    const TextPath onPath = *text.textStyle.onPath;
    const Polyline outline = std::get<ShapeContent>(shape.content).paths[0];
    const VectorPath path = (*shape.nodes)[0];
    const PenPath pen = *design.items[3].pen;
    const ImageAdjustments adjustments = std::get<ImageContent>(design.items[1].content).adjustments;
    const auto negative = [](double& value) { value = -0.0; };

    struct Case { Pair pair; bool equal; };
    const Case cases[] = {
        {pair("two builds of one design", design, everyFieldDocument()), true},
        {pair("−0 in an item deep in the design", changed(design, [](Document& d) { d.items[0].x = 0; }),
              changed(design, [](Document& d) { d.items[0].x = -0.0; })), true},
        {pair("−0 power", changed(layer, [&](Layer& l) { l.powerPercent = 0; }),
              changed(layer, [&](Layer& l) { negative(l.powerPercent); })), true},
        {pair("−0 point", changed(outline, [](Polyline& p) { p.points[0] = {0, 0}; }),
              changed(outline, [](Polyline& p) { p.points[0] = {-0.0, -0.0}; })), true},
        {pair("−0 handle", nodeAt({1, 1}, Point2(0, 0), std::nullopt), nodeAt({1, 1}, Point2(-0.0, 0), std::nullopt)), true},
        {pair("−0 corner radius", changed(shape, [](JobItem& i) { i.cornerRadius = 0; }),
              changed(shape, [](JobItem& i) { i.cornerRadius = -0.0; })), true},
        {pair("−0 curve", changed(text.textStyle, [](TextStyle& s) { s.curve = 0; }),
              changed(text.textStyle, [&](TextStyle& s) { negative(s.curve); })), true},
        {pair("−0 brightness", changed(adjustments, [](ImageAdjustments& a) { a.brightness = 0; }),
              changed(adjustments, [&](ImageAdjustments& a) { negative(a.brightness); })), true},
        {pair("−0 pen point", changed(pen, [](PenPath& p) { p.points[0] = {0, 0}; }),
              changed(pen, [](PenPath& p) { p.points[0] = {0, -0.0}; })), true},
        {pair("same reference", NodeRef(1, 2), NodeRef(1, 2)), true},

        {pair("absent handle, handle at the origin", nodeAt({1, 1}, std::nullopt, std::nullopt),
              nodeAt({1, 1}, Point2(0, 0), std::nullopt)), false},
        {pair("incoming handle, outgoing handle", nodeAt({1, 1}, Point2(2, 2), std::nullopt),
              nodeAt({1, 1}, std::nullopt, Point2(2, 2))), false},
        {pair("absent sheet, sheet 0", changed(shape, [](JobItem& i) { i.sheet.reset(); }),
              changed(shape, [](JobItem& i) { i.sheet = 0; })), false},
        {pair("absent clip, empty clip", changed(shape, [](JobItem& i) { i.clip.reset(); }),
              changed(shape, [](JobItem& i) { i.clip = std::vector<Polyline>{}; })), false},
        {pair("absent reading direction, forward", changed(onPath, [](TextPath& p) { p.reversed.reset(); }),
              changed(onPath, [](TextPath& p) { p.reversed = false; })), false},
        {pair("absent sheet count, 0", changed(design, [](Document& d) { d.sheetCount.reset(); }),
              changed(design, [](Document& d) { d.sheetCount = 0; })), false},
        {pair("references swapped", NodeRef(1, 2), NodeRef(2, 1)), false},
        {pair("passes", layer, changed(layer, [](Layer& l) { l.passes += 1; })), false},
        {pair("outline closed flag", outline, changed(outline, [](Polyline& p) { p.closed = !p.closed; })), false},
        {pair("path closed flag", path, changed(path, [](VectorPath& p) { p.closed = !p.closed; })), false},
        {pair("smooth pen", pen, changed(pen, [](PenPath& p) { p.smooth = !p.smooth; })), false},
        {pair("inverted picture", adjustments, changed(adjustments, [](ImageAdjustments& a) { a.invert = !a.invert; })), false},
        {pair("alignment", text.textStyle, changed(text.textStyle, [](TextStyle& s) { s.alignment = LineAlignment::center; })), false},
        {pair("text laid on another shape", onPath, changed(onPath, [](TextPath& p) { p.shapeID = sampleId(11); })), false},
        {pair("empty shape, empty text", changed(shape, [](JobItem& i) { i.content = ShapeContent{}; }),
              changed(shape, [](JobItem& i) { i.content = TextContent{}; })), false},
        {pair("one item's identifier", design, changed(design, [](Document& d) { d.items[2].id = sampleId(1234); })), false},
        {pair("one picture byte", design, changed(design, [](Document& d) {
                  std::get<ImageContent>(d.items[1].content).data[0] = 'x'; })), false},
        {pair("a group's name", design, changed(design, [](Document& d) {
                  d.setGroupName(QStringLiteral("Back panel"), sampleId(99)); })), false},
        {pair("an item's layer", design, changed(design, [](Document& d) { d.items[0].layerID = sampleId(2); })), false},
    };
    for (const Case& c : cases) {
        const Pair& p = c.pair;
        ASSERT_EQ(p.equal, c.equal) << p.name;
        if (c.equal) {
            EXPECT_EQ(p.qHashA, p.qHashB) << p.name << ": equal values must hash equal";
            EXPECT_EQ(p.stdHashA, p.stdHashB) << p.name << ": equal values must hash equal";
        } else {
            EXPECT_NE(p.qHashA, p.qHashB) << p.name << ": the difference is not hashed";
        }
    }
}
