#include "LaserCore/document/Document.h"

#include "LaserCore/base/UuidText.h"

#include <set>

namespace kc {

namespace {

Layer defaultLayer(const QString& name, LayerMode mode, double powerPercent, double speed)
{
    Layer layer;
    layer.id = UuidText::random();
    layer.name = name;
    layer.mode = mode;
    layer.powerPercent = powerPercent;
    layer.speed = speed;
    return layer; // every other field keeps the defaults of a new layer
}

} // namespace

const std::vector<Layer>& Document::defaultLayers()
{
    // A function-local static is built once, thread-safely, on first use.
    static const std::vector<Layer> layers{
        defaultLayer(QStringLiteral("Engrave"), LayerMode::fill, 60, 3000),
        defaultLayer(QStringLiteral("Cut / score"), LayerMode::line, 80, 1500),
        defaultLayer(QStringLiteral("Photo"), LayerMode::image, 60, 3000),
    };
    return layers;
}

std::optional<QString> Document::groupName(const QUuid& group) const
{
    if (!groupNames)
        return std::nullopt;
    const auto found = groupNames->find(UuidText::canonical(group));
    if (found == groupNames->end())
        return std::nullopt;
    return found->second;
}

void Document::setGroupName(const std::optional<QString>& name, const QUuid& group)
{
    const QString key = UuidText::canonical(group);
    const QString trimmed = name ? name->trimmed() : QString();
    if (trimmed.isEmpty()) {
        if (groupNames) {
            groupNames->erase(key);
            if (groupNames->empty())
                groupNames.reset();
        }
        return;
    }
    if (!groupNames)
        groupNames.emplace();
    (*groupNames)[key] = trimmed;
}

void Document::pruneGroupNames()
{
    if (!groupNames)
        return;
    std::set<QString> used;
    for (const JobItem& item : items) {
        if (item.groupID)
            used.insert(UuidText::canonical(*item.groupID));
    }
    std::erase_if(*groupNames, [&](const auto& entry) { return !used.contains(entry.first); });
    if (groupNames->empty())
        groupNames.reset();
}

Document Document::burnable() const
{
    Document copy = *this;
    std::erase_if(copy.items, [](const JobItem& item) { return item.hidden; });
    return copy;
}

const Layer* Document::findLayer(const QUuid& id) const
{
    for (const Layer& candidate : layers) {
        if (candidate.id == id)
            return &candidate;
    }
    return nullptr;
}

std::optional<Layer> Document::layer(const QUuid& id) const
{
    if (const Layer* found = findLayer(id))
        return *found;
    return std::nullopt;
}

std::optional<Rect> Document::burnBounds() const
{
    std::optional<Rect> result;
    for (const JobItem& item : items) {
        const Layer* itemLayer = findLayer(item.layerID);
        if (!itemLayer || !itemLayer->enabled)
            continue;
        result = result.value_or(Rect::nullRect()).united(item.bounds());
    }
    return result;
}

} // namespace kc
