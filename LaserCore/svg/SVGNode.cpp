#include "LaserCore/svg/SVGNode.h"

#include "LaserCore/svg/SVGStyles.h"

namespace kc {

const std::string* SVGNode::attribute(std::string_view key) const
{
    for (const auto& [name, value] : attributes)
        if (name == key)
            return &value;
    return nullptr;
}

const std::string* SVGNode::href() const
{
    if (const std::string* value = attribute("href"))
        return value;
    return attribute("xlink:href");
}

std::optional<std::string> SVGNode::styleValue(std::string_view property) const
{
    if (const std::string* style = attribute("style"))
        if (std::optional<std::string> value = SVGStyles::declaredValue(*style, property))
            return value;
    if (const std::string* value = attribute(property))
        return std::string(SVGStyles::trimmedValue(*value));
    return std::nullopt;
}

} // namespace kc
