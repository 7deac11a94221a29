/*
 * Checks how a fill or stroke value is found for an element. Style sheet text goes through
 * rulesOf() into a map from class name to properties, and element() makes a node with chosen
 * attributes. The tests look at the sheet rules alone, then at the node's own style and
 * attributes, and last at paintValue(), which joins both.
 */
#include "LaserCore/svg/SVGStyles.h"

#include "SVGTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace kc;

namespace {

// addStyleSheet() adds to the rules it is given, so each call starts from an empty map to keep the
// cases apart.
SVGStyles::ClassRules rulesOf(const std::string& sheet)
{
    SVGStyles::ClassRules rules;
    SVGStyles::addStyleSheet(sheet, rules);
    return rules;
}

// An unknown class and a known class without the property both give an empty optional, so a case
// expecting nothing doesn't tell which of the two happened.
std::optional<std::string> ruleValue(const SVGStyles::ClassRules& rules, const std::string& className,
                                     const std::string& property)
{
    const auto rule = rules.find(className);
    if (rule == rules.end())
        return std::nullopt;
    const auto value = rule->second.find(property);
    if (value == rule->second.end())
        return std::nullopt;
    return value->second;
}

SVGNode element(std::vector<std::pair<std::string, std::string>> attributes)
{
    SVGNode node;
    node.name = "rect";
    node.attributes = std::move(attributes);
    return node;
}

} // namespace

TEST(SVGStyleSheets, ClassRules)
{
    // Later declarations win, within a block and across rules, but property by property: a second
    // .a rule with only a stroke leaves the fill alone. Only a bare class, alone or in a comma
    // list, is taken as a selector. The rect case looks under "rect" to show that element names
    // are not stored as classes.
    const struct {
        std::string sheet;
        std::string className;
        std::optional<std::string> fill;
    } cases[] = {
        {".a{fill:red} .a{fill:blue}", "a", "blue"},
        {".a{fill:red;fill:green}", "a", "green"},
        {".a, .b {fill:red}", "b", "red"},
        {".a,.b{fill:red}", "a", "red"},
        {".a{fill:red !important} .a{stroke:blue}", "a", "red"},
        {".a { fill : #FF0000 ; }", "a", "#FF0000"},
        {"/* first */ .a{ /* inside */ fill:red}", "a", "red"},
        {".a{fill:red}/* .a{fill:blue} */", "a", "red"},
        {"/* unclosed .a{fill:red}", "a", std::nullopt},
        {"rect{fill:red}", "rect", std::nullopt},
        {"#a{fill:red}", "a", std::nullopt},
        {".x .a{fill:red}", "a", std::nullopt},
        {".x>.a{fill:red}", "a", std::nullopt},
        {".a:hover{fill:red}", "a", std::nullopt},
        {"rect.a{fill:red}", "a", std::nullopt},
        {".x.a{fill:red}", "a", std::nullopt},
        {".a[x]{fill:red}", "a", std::nullopt},
        {"*{fill:red}", "a", std::nullopt},
        {"{fill:red}", "a", std::nullopt},
        {".a{}", "a", std::nullopt},
        {".a{fill}", "a", std::nullopt},
        {".a fill:red}", "a", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ruleValue(rulesOf(c.sheet), c.className, "fill"), c.fill) << c.sheet;

    // A broken rule leaves the rest of the sheet standing.
    EXPECT_EQ(ruleValue(rulesOf("#x{fill:red} .a{fill:blue} garbage } .b{stroke:red}"), "b", "stroke"), "red");
}

TEST(SVGStyleLookup, StyleAttributeThenAttribute)
{
    // Within a style attribute the first declaration wins, the reverse of a style sheet. The
    // property name must match in full, so fill-opacity is no fill, and "none" comes back as text,
    // distinct from no value.
    const struct {
        std::vector<std::pair<std::string, std::string>> attributes;
        std::optional<std::string> fill;
    } cases[] = {
        {{{"style", "fill:red;fill:blue"}}, "red"},                  // the first declaration wins
        {{{"style", "stroke:red; fill : blue !important"}}, "blue"},
        {{{"style", "fill:red"}, {"fill", "blue"}}, "red"},
        {{{"style", "stroke:red"}, {"fill", " blue\t"}}, "blue"},
        {{{"style", "fill-opacity:1"}}, std::nullopt},
        {{{"fill", "none"}}, "none"},
        {{}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(element(c.attributes).styleValue("fill"), c.fill) << ::testing::PrintToString(c.attributes);
}

TEST(SVGStyleLookup, PaintsFallBackToClassesLastListedFirst)
{
    // .a comes after .b in the sheet, yet class "a b" gives blue: the order in the class attribute
    // decides, not the order of the rules. For " a  c " the search starts at c, finds no fill
    // there and goes on to a. Both the style and the fill attribute come before any class.
    const SVGStyles::ClassRules rules = rulesOf(".b{fill:blue} .a{fill:red} .c{stroke:green}");
    const struct {
        std::vector<std::pair<std::string, std::string>> attributes;
        std::optional<std::string> fill;
    } cases[] = {
        {{{"class", "a b"}}, "blue"},
        {{{"class", "b a"}}, "red"},
        {{{"class", " a  c "}}, "red"},
        {{{"class", "c"}}, std::nullopt},
        {{{"class", "a"}, {"fill", "green"}}, "green"},
        {{{"class", "a"}, {"style", "fill:black"}, {"fill", "green"}}, "black"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SVGStyles::paintValue(element(c.attributes), "fill", rules), c.fill)
            << ::testing::PrintToString(c.attributes);
}
