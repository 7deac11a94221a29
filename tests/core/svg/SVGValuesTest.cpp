#include "LaserCore/svg/SVGMatrix.h"
#include "LaserCore/svg/SVGScanner.h"
#include "LaserCore/svg/SVGValues.h"

#include "SVGTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

using namespace kc;
using namespace kc::SVGImporter;

TEST(SVGNumbers, GrammarQuirks)
{
    const struct {
        std::string text;
        std::vector<double> numbers;
    } cases[] = {
        {"1.5.5", {1.5, 0.5}},
        {"10-5", {10, -5}},
        {"5.", {5}},
        {"5.e2", {500}},
        {"+3", {3}},
        {"-.5e-1", {-0.05}},
        {"2e", {2}},            // an "e" without digits stays unread and ends the list
        {"2e+x", {2}},
        {"2E3", {2000}},
        {"1e-999", {0}},        // too small to represent: zero
        {"1 2 1e999 3", {1, 2}}, // not finite: unreadable, the list ends there
        {"1e999", {}},
        {"\t\n\f\r ,1,2", {1, 2}},
        {"3 .", {3}},
        {"abc 1", {}},
        {"-", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbers(c.text), c.numbers) << '"' << c.text << '"';
}

TEST(SVGNumbers, UnreadableNumberLeavesThePositionAfterTheSeparators)
{
    SVGScanner scanner("  , x");
    EXPECT_EQ(scanner.number(), std::nullopt);
    EXPECT_EQ(scanner.position(), 4u);
    EXPECT_EQ(scanner.peek(), 'x');

    SVGScanner huge(" 1e999");
    EXPECT_EQ(huge.number(), std::nullopt);
    EXPECT_EQ(huge.position(), 1u);
}

TEST(SVGValues, ViewBox)
{
    EXPECT_EQ(viewBox("0 0 10 20"), (ViewBox{0, 0, 10, 20}));
    EXPECT_EQ(viewBox("-5,-5,10,20"), (ViewBox{-5, -5, 10, 20}));
    EXPECT_EQ(viewBox("0 0 10 20 trailing words"), (ViewBox{0, 0, 10, 20}));
    for (const char* invalid : {"0 0 10", "0 0 0 5", "0 0 5 -1", "0 0 10 20 30", "", "none"})
        EXPECT_EQ(viewBox(invalid), std::nullopt) << invalid;
}

TEST(SVGValues, LengthsAndUnits)
{
    const struct {
        std::string text;
        std::optional<double> number;
        std::string unit;
        std::optional<double> millimetres; // number × millimetres per unit
    } cases[] = {
        {"10mm", 10, "mm", 10},
        {"10 MM", 10, "MM", 10},
        {" 7 \n", 7, "", 7 * millimetresPerPixel},
        {"3px", 3, "px", 3 * millimetresPerPixel},
        {"2in", 2, "in", 50.8},
        {"12pt", 12, "pt", 4.233333333333333},
        {"1pc", 1, "pc", 4.233333333333333},
        {"2cm", 2, "cm", 20},
        {"4Q", 4, "Q", 1},
        {"1em", 1, "em", 4.233333333333333},
        {"1ex", 1, "ex", 2.1166666666666667},
        {"3furlong", 3, "furlong", std::nullopt},
        {"50%", 50, "%", std::nullopt},
        {"mm", std::nullopt, "", std::nullopt},
        {"", std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto length = numberAndUnit(c.text);
        ASSERT_EQ(length.has_value(), c.number.has_value()) << c.text;
        if (!length)
            continue;
        EXPECT_EQ(length->number, *c.number) << c.text;
        EXPECT_EQ(length->unit, c.unit) << c.text;
        const auto perUnit = millimetresPerUnit(length->unit);
        ASSERT_EQ(perUnit.has_value(), c.millimetres.has_value()) << c.text;
        if (perUnit) {
            EXPECT_NEAR(length->number * *perUnit, *c.millimetres, 1e-12) << c.text;
        }
    }
}

TEST(SVGValues, FontSizes)
{
    // Each text over an inherited size of 20 user units; nothing leaves the 20 in force.
    const struct {
        const char* text;
        std::optional<double> size;
    } cases[] = {
        {"12", 12},
        {"12px", 12},
        {" 9pt ", 12},
        {"2mm", 2 / millimetresPerPixel},
        {"1.5em", 30},
        {"1.5EM", 30},
        {"2ex", 20},
        {"150%", 30},
        {"medium", 16},
        {"X-Large", 24},
        {"larger", 24},
        {"smaller", 20 / 1.2},
        {"0", 0},
        {"-3", std::nullopt},
        {"inherit", std::nullopt},
        {"big", std::nullopt},
        {"12furlong", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<FontSize> size = fontSize(c.text);
        ASSERT_EQ(size.has_value(), c.size.has_value()) << c.text;
        if (size) {
            EXPECT_NEAR(size->of(20), *c.size, 1e-12) << c.text;
        }
    }

    // Lengths of one element's drawing: em and ex follow its font size, anything else as before.
    EXPECT_EQ(userLength("2em", 100, 12), 24);
    EXPECT_EQ(userLength("2EX", 100, 12), 12);
    EXPECT_EQ(userLength("50%", 100, 12), 50);
    EXPECT_EQ(userLength("3", 100, 12), 3);
    EXPECT_EQ(userLength("2em", 100), 32); // a length of the whole file: 16 pixels to the em
    EXPECT_EQ(userLength("em", 100, 12), std::nullopt);
}

TEST(SVGValues, Tokens)
{
    EXPECT_EQ(tokens(" xMinYMax,, slice "), (std::vector<std::string_view>{"xMinYMax", "slice"}));
    EXPECT_TRUE(tokens(" , ").empty());
}

TEST(SVGMatrix, ProductActsWithTheRightFactorFirst)
{
    // translate × scale: the point is scaled first, then moved.
    const SVGMatrix m = SVGMatrix::translate(10, 0).concatenating(SVGMatrix::scale(2, 2));
    EXPECT_EQ(m.apply(1, 1), Point2(12, 2));
    const SVGMatrix general{1, 2, 3, 4, 5, 6};
    const SVGMatrix other{7, 8, 9, 10, 11, 12};
    EXPECT_EQ(general.concatenating(other), (SVGMatrix{31, 46, 39, 58, 52, 76}));
}

TEST(SVGValues, TransformLists)
{
    const struct {
        std::string text;
        Point2 in;
        Point2 out;
    } cases[] = {
        {"translate(10)", {1, 1}, {11, 1}},
        {"translate(10, 5)", {1, 1}, {11, 6}},
        {"scale(2)", {1, 3}, {2, 6}},
        {"scale(2 3)", {1, 1}, {2, 3}},
        {"rotate(90 5 5)", {6, 5}, {5, 6}},
        {"rotate(90 5 5)", {5, 5}, {5, 5}},
        {"rotate(30, 5)", {10, 0}, {10 * std::cos(std::numbers::pi / 6), 10 * std::sin(std::numbers::pi / 6)}}, // about the origin
        {"skewX(45)", {0, 2}, {2, 2}},
        {"skewY(45)", {2, 0}, {2, 2}},
        {"matrix(1 0 0 1 3 4)", {0, 0}, {3, 4}},
        {"translate(10,0) scale(2)", {1, 1}, {12, 2}},          // the last entry acts first
        {"translate(10,0)scale(2)", {1, 1}, {12, 2}},
        {"translate(5) scale(x) translate(100)", {0, 0}, {5, 0}}, // reading stops at the broken entry
        {"Translate(3) scale(2)", {1, 1}, {2, 2}},              // an unknown name changes nothing
        {"matrix(1 0 0 1 5) translate(1)", {0, 0}, {1, 0}},     // five numbers: ignored
        {"rotate() translate(1)", {0, 0}, {1, 0}},
        {"translate(1", {0, 0}, {0, 0}},
        {"translate (2) , scale(3)", {1, 1}, {5, 3}},
        {"", {4, 4}, {4, 4}},
    };
    for (const auto& c : cases)
        test::expectNear(transformMatrix(c.text).apply(c.in.x, c.in.y), c.out, 1e-12, c.text);
}

TEST(SVGValues, ViewBoxIntoViewport)
{
    const ViewBox wide{0, 0, 200, 100};
    const struct {
        std::string preserveAspectRatio;
        SVGMatrix expected;
    } cases[] = {
        {"", {0.5, 0, 0, 0.5, 0, 25}},
        {"xMidYMid meet", {0.5, 0, 0, 0.5, 0, 25}},
        {"xMinYMin", {0.5, 0, 0, 0.5, 0, 0}},
        {"xMinYMax", {0.5, 0, 0, 0.5, 0, 50}},
        {"defer xMinYMax", {0.5, 0, 0, 0.5, 0, 50}},
        {"xMidYMid slice", {1, 0, 0, 1, -50, 0}},
        {"xMaxYMid slice", {1, 0, 0, 1, -100, 0}},
        {"none", {0.5, 0, 0, 1, 0, 0}},
        {"whatever", {0.5, 0, 0, 0.5, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(viewBoxMatrix(wide, c.preserveAspectRatio, 100, 100), c.expected) << c.preserveAspectRatio;

    // The box's origin is moved to the viewport's corner.
    EXPECT_EQ(viewBoxMatrix({10, 20, 100, 100}, "", 50, 50), (SVGMatrix{0.5, 0, 0, 0.5, -5, -10}));
}
