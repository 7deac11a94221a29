#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kc {

// One element of an SVG file, as the later stages read it. Texts are UTF-8.
struct SVGNode {
    // The local name: everything up to the last colon of the written name removed.
    std::string name;
    // Exactly as written, prefixes kept ("xlink:href").
    std::vector<std::pair<std::string, std::string>> attributes;
    // Indices into the tree's nodes, in document order.
    std::vector<int> children;
    // The style sheet of a `style` element; empty for every other element.
    std::string text;

    const std::string* attribute(std::string_view key) const;

    // The reference of a `use`: "href", else "xlink:href".
    const std::string* href() const;

    // A property from the "style" attribute (the first declaration naming it wins), else from
    // the attribute of that name; "!important" removed, trimmed of spaces and tabs. Class rules
    // of style sheets are not consulted.
    std::optional<std::string> styleValue(std::string_view property) const;
};

// The elements of one file in one flat list: the root first, each element before its children.
// Nothing here recurses, so a file of any nesting depth can be built, walked and destroyed.
struct SVGTree {
    std::vector<SVGNode> nodes;

    const SVGNode& root() const { return nodes.front(); }
    const SVGNode& operator[](int index) const { return nodes[std::size_t(index)]; }
};

} // namespace kc
