/*
 * Checks how paint texts turn into colours and how painted outlines turn into engrave and cut
 * parts. The first tests feed texts and single values to the colour functions through tables of
 * cases. The later ones build unit squares with painted(), hand them to parts() and flatten the
 * answer with summary(), so colour, name, mode, outline count and order are compared in one step.
 * The tests share no state and need no particular order.
 */
#include "LaserCore/svg/SVGPaints.h"

#include "SVGTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kc;
using namespace kc::SVGImporter;

namespace {

// Makes one closed unit square with its left edge at x. Cases that need distinct outlines pass
// different x values, because the same outline met twice in one colour counts once. Passing {} for
// a paint gives an empty optional, a paint that was not given, which is not the same as the text
// "none".
SVGWalker::PaintedOutlines painted(std::optional<std::string> fill, std::optional<std::string> stroke, double x = 0)
{
    const Polyline square{{{x, 0}, {x + 1, 0}, {x + 1, 1}, {x, 1}}, true};
    return SVGWalker::PaintedOutlines{{square}, SVGWalker::Paint{std::move(fill), std::move(stroke)}};
}

// The defaulted comparison covers all four fields, so comparing two vectors of these checks the
// order of the parts as well as their content. The stream operator lets GoogleTest print a
// readable line when a case fails.
struct PartSummary {
    std::string color;
    std::string name;
    bool engrave = false;
    std::size_t outlines = 0;
    bool operator==(const PartSummary&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const PartSummary& p)
    {
        return out << (p.engrave ? "engrave " : "cut ") << p.color << ' ' << p.name << " ×" << p.outlines;
    }
};

// Keeps the order of the parts and counts outlines, not points; the geometry itself is not
// compared.
std::vector<PartSummary> summary(const std::vector<Part>& found)
{
    std::vector<PartSummary> result;
    for (const Part& part : found)
        result.push_back({part.color.toStdString(), part.colorName.toStdString(), part.engrave, part.paths.size()});
    return result;
}

} // namespace

// Two outcomes must stay apart: no paint gives an empty optional, while a text that can't be read
// as a colour gives black. A gradient reference therefore still counts as painted.
TEST(SVGColors, ColourTexts)
{
    // Short hex digits are doubled: #abc is aa, bb, cc, or 170, 187, 204. Channels in rgb() are
    // rounded and limited, so 300, -5 and 127.5 become 255, 0 and 128.
    const struct {
        std::optional<std::string> text;
        std::optional<Color> color;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" none ", std::nullopt},
        {"transparent", std::nullopt},
        {"red", Color{255, 0, 0}},
        {" RED\t", Color{255, 0, 0}},
        {"lightGrey", Color{211, 211, 211}},
        {"darkblue", Color{0, 0, 0}},        // a name outside the table
        {"url(#gradient)", Color{0, 0, 0}},
        {"currentColor", Color{0, 0, 0}},
        {"inherit", Color{0, 0, 0}},
        {"#FFF", Color{255, 255, 255}},
        {"#abc", Color{170, 187, 204}},
        {"#abcd", Color{170, 187, 204}},     // the alpha digit is dropped
        {"#abcde", Color{0, 0, 0}},
        {"#12345678", Color{0x12, 0x34, 0x56}},
        {"#ggg", Color{0, 0, 0}},
        {"#", Color{0, 0, 0}},
        {"rgb(255, 0, 0)", Color{255, 0, 0}},
        {"rgb(100%, 50%, 0%)", Color{255, 128, 0}},
        {"rgba(0,0,255,0.5)", Color{0, 0, 255}},
        {"rgb(0 128 0)", Color{0, 128, 0}},
        {"rgb(300, -5, 127.5)", Color{255, 0, 128}},
        {"rgb(1, 2)", Color{0, 0, 0}},
        {"rgb", Color{0, 0, 0}},
        {"hsl(0, 100%, 50%)", Color{0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The view points into the case's own string, which outlives the call.
        const std::optional<Color> color = parseColor(c.text ? std::optional<std::string_view>(*c.text) : std::nullopt);
        // This has to be an ASSERT: if only the parsed side had a value, the comparison below
        // would dereference an empty optional.
        ASSERT_EQ(color.has_value(), c.color.has_value()) << c.text.value_or("(no text)");
        if (color) {
            EXPECT_EQ(*color, *c.color) << *c.text << " gave " << color->red << ", " << color->green << ", " << color->blue;
        }
    }
}

TEST(SVGColors, ChannelsRoundHalvesUp)
{
    // 0.49999999999999994 is the largest double below 0.5. Adding 0.5 to it rounds to 1.0, so
    // rounding by floor(value + 0.5) would give 1 here, not 0. Percentages are scaled to 255
    // first: 20% is 51, and 50% is 127.5, taken up to 128.
    const struct {
        double value;
        bool percent;
        int channel;
    } cases[] = {
        {127.5, false, 128}, {0.5, false, 1}, {0.49999999999999994, false, 0}, {254.5, false, 255},
        {255, false, 255},   {1e9, false, 255}, {-3, false, 0},  {-0.5, false, 0},
        {50, true, 128},     {100, true, 255},  {0, true, 0},    {20, true, 51},
    };
    for (const auto& c : cases)
        EXPECT_EQ(channel(c.value, c.percent), c.channel) << c.value << (c.percent ? "%" : "");
}

TEST(SVGColors, LightnessAndPlainNames)
{
    // A grey's lightness is its channel over 255, here 34 / 255, so the channel weights add up to
    // one. Pure red shows the red weight alone. No paint counts as light as white.
    EXPECT_DOUBLE_EQ(luminance("#222222"), 0x22 / 255.0);
    EXPECT_DOUBLE_EQ(luminance("#ff0000"), 0.299);
    EXPECT_EQ(luminance("none"), 1);
    EXPECT_EQ(luminance(std::nullopt), 1);

    // The name is that of a near colour, so #e30613 needs no exact match to be red. No paint is
    // named black, although its lightness is 1.
    const struct {
        std::optional<std::string> text;
        const char* name;
    } cases[] = {
        {"#808080", "grey"}, {"#00ff00", "green"}, {"#ffffff", "white"}, {"#f4ffff", "white"},
        {"#ff0000", "red"},  {"#e30613", "red"},   {"#0a0a0a", "black"}, {"#ffa500", "orange"},
        {"#004000", "black"}, // equally far from black and green: the earlier name
        {"none", "black"},   {std::nullopt, "black"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(colorName(c.text ? std::optional<std::string_view>(*c.text) : std::nullopt), QString::fromLatin1(c.name))
            << c.text.value_or("(no text)");
}

// A fill that isn't nearly white engraves in its own colour. With a nearly white fill or "none",
// the stroke is cut instead; if there is no stroke either, nearly white yields nothing and "none"
// yields a black cut. A fill that was not given engraves in black, even beside a blue stroke.
TEST(SVGParts, PaintDecidesEngraveOrCut)
{
    using Paints = std::vector<SVGWalker::PaintedOutlines>;
    // #f4ffff has one channel at 244, just under the 245 of #f5f5f5, which is enough to engrave
    // it. The equal lightness pair comes to 0.299 × 4 + 0.114 × 45 = 6.326 and 0.587 × 10 + 0.114
    // × 4 = 6.326, so only the input order can decide. In the mixed case blue and #00F join into
    // one cut part of two outlines at the place of the first, while red stays two parts, one
    // engraved and one cut.
    const struct {
        const char* what;
        Paints painted;
        std::vector<PartSummary> parts;
    } cases[] = {
        {"white fill, red stroke", {painted("#FFF", "red")}, {{"#ff0000", "red", false, 1}}},
        {"nearly white fill with a stroke", {painted("#f5f5f5", "blue")}, {{"#0000ff", "blue", false, 1}}},
        {"nearly white fill alone", {painted("#f5f5f5", std::nullopt)}, {}},
        {"light but not white", {painted("#f4ffff", std::nullopt)}, {{"#f4ffff", "white", true, 1}}},
        {"no fill anywhere, blue stroke", {painted(std::nullopt, "blue")}, {{"#000000", "black", true, 1}}},
        {"no fill, no stroke", {painted("none", std::nullopt)}, {{"#000000", "black", false, 1}}},
        {"stroke none", {painted("none", "none")}, {{"#000000", "black", false, 1}}},
        {"gradient", {painted("url(#g)", std::nullopt)}, {{"#000000", "black", true, 1}}},
        {"currentColor", {painted("currentColor", std::nullopt)}, {{"#000000", "black", true, 1}}},
        {"inherit", {painted("inherit", std::nullopt)}, {{"#000000", "black", true, 1}}},
        {"unknown name", {painted("darkblue", std::nullopt)}, {{"#000000", "black", true, 1}}},
        {"darkest first",
         {painted("#222222", {}, 0), painted("#000000", {}, 2), painted("#ff0000", {}, 4)},
         {{"#000000", "black", true, 1}, {"#222222", "black", true, 1}, {"#ff0000", "red", true, 1}}},
        {"equal lightness keeps the order met",
         {painted("#04002d", {}, 0), painted("#000a04", {}, 2)},
         {{"#04002d", "black", true, 1}, {"#000a04", "black", true, 1}}},
        {"equal lightness keeps the order met, the other way",
         {painted("#000a04", {}, 0), painted("#04002d", {}, 2)},
         {{"#000a04", "black", true, 1}, {"#04002d", "black", true, 1}}},
        {"engrave before cut, cut in the order met",
         {painted("none", "blue", 0), painted("red", {}, 2), painted("none", "red", 4), painted("none", "#00F", 6)},
         {{"#ff0000", "red", true, 1}, {"#0000ff", "blue", false, 2}, {"#ff0000", "red", false, 1}}},
        {"the same outline twice in one colour",
         {painted("red", {}), painted("#f00", {})},
         {{"#ff0000", "red", true, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(summary(parts(c.painted)), c.parts) << c.what;
}

TEST(SVGParts, OutlinesOfFewerThanTwoPointsAreLeftOut)
{
    SVGWalker::PaintedOutlines entry = painted("red", {});
    entry.paths.push_back(Polyline{{{5, 5}}, false});
    // The second group holds nothing but a single point, so it must yield no part, though a fill
    // that was not given would otherwise engrave in black. The first group keeps its square and
    // loses the added point.
    const std::vector<Part> found = parts({entry, SVGWalker::PaintedOutlines{{Polyline{{{1, 1}}, true}}, {}}});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].paths.size(), 1u);
}
