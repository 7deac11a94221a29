/*
 * Checks the tree that the parser builds from SVG text, and the error it throws for malformed
 * text. Nodes sit in one list in document order with the root at index 0, and children refer to
 * that list by index. The tests therefore check the node count first and then address nodes by
 * number.
 */
#include "LaserCore/svg/SVGImporter.h"
#include "LaserCore/svg/SVGTreeParser.h"

#include "SVGTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace kc;

namespace {

// Applies the importer's own element limit, which these short documents stay far below.
SVGTree parse(const std::string& text)
{
    return SVGTreeParser::parse(QByteArray::fromStdString(text), SVGImporter::maxElements);
}

} // namespace

TEST(SVGTree, NamesLoseTheirPrefixAttributesKeepTheirs)
{
    // The prefix x is never declared, yet x:use must still parse and be named use.
    const SVGTree tree = parse(R"(<svg:svg xmlns:svg="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">)"
                               R"(<svg:rect xlink:href="#a" width="3"/><x:use/><plain/></svg:svg>)");
    ASSERT_EQ(tree.nodes.size(), 4u);
    EXPECT_EQ(tree.root().name, "svg");
    EXPECT_EQ(tree[1].name, "rect");
    // Stops the test on a null pointer, since the next line dereferences it.
    ASSERT_NE(tree[1].attribute("xlink:href"), nullptr);
    EXPECT_EQ(*tree[1].attribute("xlink:href"), "#a");
    EXPECT_EQ(tree[1].attribute("href"), nullptr);
    // href() finds the prefixed attribute even though a lookup of plain "href" does not.
    EXPECT_EQ(*tree[1].href(), "#a");
    EXPECT_EQ(tree[2].name, "use");
    EXPECT_EQ(tree[3].name, "plain");
    EXPECT_EQ(tree.root().children, (std::vector<int>{1, 2, 3}));
}

TEST(SVGTree, StyleSheetTextIsJoinedOtherTextDropped)
{
    // The sheet's text arrives in pieces: plain text, a CDATA section and an entity that decodes
    // to &. They must join without gaps, and the comment between them adds nothing.
    const SVGTree tree = parse("<svg>\n  <style>.a{fill:red}<!-- between --><![CDATA[.b{fill:blue}]]>&amp;.c{}</style>\n"
                               "  <text>Hello <tspan>world</tspan></text>\n</svg>");
    ASSERT_EQ(tree.nodes.size(), 4u);
    EXPECT_EQ(tree[1].text, ".a{fill:red}.b{fill:blue}&.c{}");
    EXPECT_EQ(tree[2].name, "text");
    EXPECT_EQ(tree[2].text, "");
    EXPECT_EQ(tree[3].text, "");
    EXPECT_EQ(tree.root().text, "") << "white space between elements is not kept";
}

TEST(SVGTree, ChildrenAreIndicesInDocumentOrder)
{
    // Numbers are given as elements open: svg 0, g 1, rect 2, circle 3, path 4. The root lists
    // only 1 and 4, because 2 and 3 belong to g.
    const SVGTree tree = parse("<svg><g id='a'><rect/><circle/></g><path/></svg>");
    ASSERT_EQ(tree.nodes.size(), 5u);
    EXPECT_EQ(tree.root().children, (std::vector<int>{1, 4}));
    EXPECT_EQ(tree[1].children, (std::vector<int>{2, 3}));
    EXPECT_EQ(tree[4].name, "path");
}

TEST(SVGTree, MalformedInputIsInvalidXML)
{
    const struct {
        std::string text;
        std::string endsWith;
    } cases[] = {
        {"", ""},
        {"<svg><rect></svg>", " (line 1)"},
        {"<svg>\n<g>\n<rect/>\n", " (line 4)"},
        {"<?xml version=\"1.0\"?>\n<!-- only a comment -->\n", ""},
        {"not xml at all", " (line 1)"},
        {"<svg></svg><svg/>", " (line 1)"},
    };
    for (const auto& c : cases) {
        try {
            parse(c.text);
            // Reached only when parse() doesn't throw; the loop then goes on to the next case.
            ADD_FAILURE() << "parsed: " << c.text;
        } catch (const SVGImporter::ImportError& error) {
            EXPECT_EQ(error.kind(), SVGImporter::ImportError::Kind::invalidXML) << c.text;
            const QString sentence = error.sentence();
            EXPECT_TRUE(sentence.startsWith(QStringLiteral("The file isn't valid SVG/XML: "))) << sentence.toStdString();
            EXPECT_FALSE(error.text().isEmpty()) << c.text;
            EXPECT_TRUE(sentence.endsWith(QString::fromStdString(c.endsWith))) << sentence.toStdString();
            EXPECT_EQ(sentence, QStringLiteral("The file isn't valid SVG/XML: ") + error.text());
        }
    }
}
