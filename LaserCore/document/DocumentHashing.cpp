// The qHash overloads of the records of a design. Each folds its fields into the seed in field
// order, consistent with the defaulted ==: doubles are hashed plus 0.0 (which turns −0 into 0,
// as == compares them equal), and every optional hashes a presence marker before its value.
#include "LaserCore/document/Document.h"

#include <QHashFunctions>

#include <variant>

namespace kc {

namespace {

template <typename T>
std::size_t hashList(const std::vector<T>& list, std::size_t seed)
{
    return qHashRange(list.begin(), list.end(), qHashMulti(seed, list.size()));
}

template <typename T>
std::size_t hashOptional(const std::optional<T>& value, std::size_t seed)
{
    seed = qHashMulti(seed, value.has_value());
    return value ? qHashMulti(seed, *value) : seed;
}

template <typename T>
std::size_t hashOptionalList(const std::optional<std::vector<T>>& list, std::size_t seed)
{
    seed = qHashMulti(seed, list.has_value());
    return list ? hashList(*list, seed) : seed;
}

std::size_t hashContent(const ItemContent& content, std::size_t seed)
{
    seed = qHashMulti(seed, content.index());
    return std::visit([seed](const auto& value) { return qHash(value, seed); }, content);
}

} // namespace

std::size_t qHash(const PenPath& pen, std::size_t seed) noexcept
{
    return qHashMulti(hashList(pen.points, seed), pen.closed, pen.smooth);
}

std::size_t qHash(const ImageAdjustments& adjustments, std::size_t seed) noexcept
{
    return qHashMulti(seed, adjustments.brightness + 0.0, adjustments.contrast + 0.0, adjustments.gamma + 0.0,
                      adjustments.invert, adjustments.sharpen + 0.0);
}

std::size_t qHash(const ShapeContent& shape, std::size_t seed) noexcept
{
    return hashList(shape.paths.list(), seed);
}

std::size_t qHash(const ImageContent& picture, std::size_t seed) noexcept
{
    return qHashMulti(seed, picture.data, picture.adjustments);
}

std::size_t qHash(const TextContent& text, std::size_t seed) noexcept
{
    return qHashMulti(seed, text.text, text.fontName);
}

std::size_t qHash(const TextPath& textPath, std::size_t seed) noexcept
{
    seed = qHashMulti(seed, textPath.path, textPath.fontSize + 0.0, textPath.align + 0.0, textPath.side);
    return hashOptional(textPath.reversed, hashOptional(textPath.shapeID, seed));
}

std::size_t qHash(const TextStyle& style, std::size_t seed) noexcept
{
    seed = qHashMulti(seed, style.underline, style.strikethrough, style.curve + 0.0);
    return qHashMulti(hashOptional(style.onPath, seed), qToUnderlying(style.alignment));
}

std::size_t qHash(const Layer& layer, std::size_t seed) noexcept
{
    return qHashMulti(seed, layer.id, layer.name, qToUnderlying(layer.mode), layer.powerPercent + 0.0,
                      layer.speed + 0.0, layer.passes, layer.enabled, layer.lineInterval + 0.0,
                      qToUnderlying(layer.dither), layer.minPowerPercent + 0.0, layer.threshold,
                      layer.scanAngle + 0.0, layer.crossHatch, layer.bidirectional, layer.airAssist,
                      layer.pauseAfter, layer.constantPower);
}

std::size_t qHash(const VectorNode& node, std::size_t seed) noexcept
{
    seed = hashOptional(node.hIn, qHashMulti(seed, node.p));
    return qHashMulti(hashOptional(node.hOut, seed), node.smooth);
}

std::size_t qHash(const VectorPath& path, std::size_t seed) noexcept
{
    return qHashMulti(hashList(path.nodes, seed), path.closed);
}

std::size_t qHash(NodeRef ref, std::size_t seed) noexcept
{
    return qHashMulti(seed, ref.path, ref.node);
}

std::size_t qHash(const JobItem& item, std::size_t seed) noexcept
{
    seed = hashContent(item.content, qHashMulti(seed, item.id, item.name, item.layerID));
    seed = qHashMulti(seed, item.x + 0.0, item.y + 0.0, item.width + 0.0, item.height + 0.0, item.rotation + 0.0,
                      item.flipX, item.flipY);
    seed = qHashMulti(hashOptional(item.groupID, seed), item.hidden, item.textStyle);
    seed = hashOptional(item.sheet, hashOptional(item.pen, seed));
    seed = hashOptionalList(item.clip, seed);
    seed = qHashMulti(seed, item.cornerRadius.has_value(), item.cornerRadius.value_or(0) + 0.0);
    return hashOptionalList(item.nodes, seed);
}

std::size_t qHash(const Document& document, std::size_t seed) noexcept
{
    seed = hashList(document.items, hashList(document.layers, seed));
    seed = hashOptional(document.usesYourSettings, hashOptional(document.sheetCount, seed));
    seed = qHashMulti(seed, document.groupNames.has_value());
    if (document.groupNames) {
        // A map iterates in key order, so equal maps fold their entries in the same order.
        for (const auto& [group, name] : *document.groupNames)
            seed = qHashMulti(seed, group, name);
    }
    return seed;
}

} // namespace kc
