#include "LaserCore/svg/SVGStyles.h"

#include "LaserCore/svg/SVGValues.h"

#include <vector>

namespace kc::SVGStyles {

namespace {

// The pieces of `text` between `separator`s, empty ones dropped.
std::vector<std::string_view> pieces(std::string_view text, char separator)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// A declaration cut at its first colon, when both sides hold something.
std::optional<std::pair<std::string_view, std::string_view>> sides(std::string_view declaration)
{
    const std::size_t colon = declaration.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == declaration.size())
        return std::nullopt;
    return std::pair{declaration.substr(0, colon), declaration.substr(colon + 1)};
}

std::string withoutImportant(std::string_view value)
{
    static constexpr std::string_view important = "!important";
    std::string result;
    result.reserve(value.size());
    while (true) {
        const std::size_t at = value.find(important);
        if (at == std::string_view::npos)
            break;
        result.append(value.substr(0, at));
        value.remove_prefix(at + important.size());
    }
    result.append(value);
    return result;
}

std::string withoutComments(std::string_view sheet)
{
    std::string text(sheet);
    while (true) {
        const std::size_t open = text.find("/*");
        if (open == std::string::npos)
            break;
        const std::size_t close = text.find("*/", open + 2);
        if (close == std::string::npos)
            break;
        text.erase(open, close + 2 - open);
    }
    return text;
}

// A selector that is one class name: a dot, then none of space, ".", "#", ":", ">" and "[".
bool isClassSelector(std::string_view selector)
{
    return selector.size() > 1 && selector.front() == '.'
        && selector.find_first_of(" .#:>[", 1) == std::string_view::npos;
}

} // namespace

std::string_view trimmedValue(std::string_view value)
{
    return SVGImporter::trimmed(value, " \t");
}

void addStyleSheet(std::string_view sheet, ClassRules& rules)
{
    const std::string text = withoutComments(sheet);
    for (std::string_view rule : pieces(text, '}')) {
        const std::size_t brace = rule.find('{');
        if (brace == std::string_view::npos || brace == 0 || brace + 1 == rule.size())
            continue;
        Declarations declarations;
        for (std::string_view declaration : pieces(rule.substr(brace + 1), ';')) {
            const auto both = sides(declaration);
            if (!both)
                continue;
            const std::string_view property = SVGImporter::trimmed(both->first, SVGImporter::whiteSpace);
            declarations[std::string(property)] =
                std::string(SVGImporter::trimmed(withoutImportant(both->second), SVGImporter::whiteSpace));
        }
        for (std::string_view selector : pieces(rule.substr(0, brace), ',')) {
            selector = SVGImporter::trimmed(selector, SVGImporter::whiteSpace);
            if (!isClassSelector(selector))
                continue;
            Declarations& target = rules[std::string(selector.substr(1))];
            for (const auto& [property, value] : declarations)
                target[property] = value;
        }
    }
}

ClassRules collectClassRules(const SVGTree& tree)
{
    // The tree lists every element before its children, in document order.
    ClassRules rules;
    for (const SVGNode& node : tree.nodes)
        if (node.name == "style")
            addStyleSheet(node.text, rules);
    return rules;
}

std::optional<std::string> declaredValue(std::string_view style, std::string_view property)
{
    for (std::string_view declaration : pieces(style, ';')) {
        const auto both = sides(declaration);
        if (both && trimmedValue(both->first) == property)
            return std::string(trimmedValue(withoutImportant(both->second)));
    }
    return std::nullopt;
}

std::optional<std::string> paintValue(const SVGNode& node, std::string_view property, const ClassRules& rules)
{
    if (std::optional<std::string> value = node.styleValue(property))
        return value;
    const std::string* classes = node.attribute("class");
    if (!classes)
        return std::nullopt;
    const std::vector<std::string_view> names = pieces(*classes, ' ');
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        const auto rule = rules.find(*name);
        if (rule == rules.end())
            continue;
        if (const auto value = rule->second.find(property); value != rule->second.end())
            return value->second;
    }
    return std::nullopt;
}

} // namespace kc::SVGStyles
