#pragma once

#include "LaserCore/svg/SVGNode.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// Style sheets and the lookup of one property on an element. Only rules whose selectors are
// single class names count; there is no cascade by specificity and "!important" has no effect.
namespace kc::SVGStyles {

using Declarations = std::map<std::string, std::string, std::less<>>;
// Class name (without the dot) to its declarations; later rules win for the same property.
using ClassRules = std::map<std::string, Declarations, std::less<>>;

// The rules of every `style` element of the tree, in document order.
ClassRules collectClassRules(const SVGTree& tree);

// The rules of one style sheet merged into `rules`.
void addStyleSheet(std::string_view sheet, ClassRules& rules);

// The value of `property` in a "style" attribute: the first declaration naming it, with every
// "!important" removed and trimmed of spaces and tabs.
std::optional<std::string> declaredValue(std::string_view style, std::string_view property);

// Trimmed of spaces and tabs.
std::string_view trimmedValue(std::string_view value);

// The style attribute, then the presentation attribute, then the element's classes from the
// last listed to the first. Used for the paints ("fill", "stroke", "fill-rule") and for
// "clip-path" and "mask", which are only noted.
std::optional<std::string> paintValue(const SVGNode& node, std::string_view property, const ClassRules& rules);

} // namespace kc::SVGStyles
