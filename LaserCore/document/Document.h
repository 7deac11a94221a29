#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/document/Layer.h"
#include "LaserCore/geometry/Rect.h"

#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <vector>

namespace kc {

// The design: burn layers and items on the bed, plus the fields of stacked-sheet designs,
// adaptable layers and group names.
struct Document {
    std::vector<Layer> layers;
    std::vector<JobItem> items;
    std::optional<int> sheetCount;
    std::optional<bool> usesYourSettings;
    // Keyed by the group identifier's canonical text; never present but empty.
    std::optional<std::map<QString, QString>> groupNames;

    bool operator==(const Document&) const = default;

    // The three layers of a new design, made once per process: every new design shares their ids.
    static const std::vector<Layer>& defaultLayers();

    std::optional<QString> groupName(const QUuid& group) const;
    // Names, renames or (with no name or only white space) un-names a group.
    void setGroupName(const std::optional<QString>& name, const QUuid& group);
    // Drops the names of groups no item belongs to any more.
    void pruneGroupNames();

    // The copy a burn works on: hidden items removed.
    Document burnable() const;

    // The first layer with this identifier.
    std::optional<Layer> layer(const QUuid& id) const;
    const Layer* findLayer(const QUuid& id) const;

    // Union of the bounds of the items on enabled layers (hidden items count here).
    std::optional<Rect> burnBounds() const;
};

// Picture bytes are hashed whole, so a design full of photos costs one pass over their bytes.
std::size_t qHash(const Document& document, std::size_t seed = 0) noexcept;

} // namespace kc

template <>
struct std::hash<kc::Document> : kc::HashByQHash<kc::Document> {};
