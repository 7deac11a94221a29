/*
 * Copies the selected items in three passes over one edited document: make shifted copies with new
 * ids and groups, relink their text, then append them and name the new groups. The model receives
 * the finished document once, and only then are the copies selected, since their ids are unknown
 * to it before.
 */
#include "app/model/editing/Duplication.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"

#include <QHash>

#include <utility>
#include <vector>

namespace kc {

Duplication::Duplication(AppModel& model)
    : model_(model)
{
}

void Duplication::duplicateSelection()
{
    const std::vector<std::size_t> selected = Selection::selectedIndices(model_);
    if (selected.empty())
        return;
    const Rect bounds = *Selection::selectionBounds(model_);
    // Only the right and front edges are considered: the copies stop at them, and a selection
    // already past one comes back onto it.
    const double toRight = model_.profile().workWidth - bounds.maxX();
    // With a work width of 400, a selection ending at 395 moves 5 instead of 10; one ending at 405
    // moves by -5, back onto the edge.
    const double dx = toRight < step ? toRight : step;
    // Front is towards smaller y: with minY at 50 the copies move by -10, at 4 by -4, and at -3 by
    // +3.
    const double dy = -bounds.minY() > -step ? -bounds.minY() : -step;
    const bool single = Selection::selectedCount(model_) == 1;

    Document design = model_.documentToEdit();
    std::vector<JobItem> sources;
    std::vector<JobItem> copies;
    sources.reserve(selected.size());
    copies.reserve(selected.size());
    std::vector<std::pair<QUuid, QUuid>> newGroups; // source group, copy group; in meeting order
    QHash<QUuid, QUuid> groupCopies;
    for (const std::size_t index : selected) {
        const JobItem& source = design.items[index];
        JobItem copy = source;
        copy.id = QUuid::createUuid();
        if (single)
            copy.name += QStringLiteral(" copy");
        copy.x += dx;
        copy.y += dy;
        if (source.groupID) {
            // The first item met from a group creates the new group's id, and later items from
            // that group reuse it, so the copies stay together but apart from their sources.
            auto mapped = groupCopies.constFind(*source.groupID);
            if (mapped == groupCopies.constEnd()) {
                mapped = groupCopies.insert(*source.groupID, QUuid::createUuid());
                newGroups.emplace_back(*source.groupID, *mapped);
            }
            copy.groupID = *mapped;
        }
        // Sources and copies grow in step, so equal positions in the two lists belong to the same
        // item.
        sources.push_back(source);
        copies.push_back(std::move(copy));
    }
    copies = relinkingText(std::move(copies), sources);

    ItemIDs copyIDs;
    copyIDs.reserve(qsizetype(copies.size()));
    design.items.reserve(design.items.size() + copies.size());
    for (JobItem& copy : copies) {
        copyIDs.insert(copy.id);
        design.items.push_back(std::move(copy));
    }
    for (const auto& [sourceGroup, copyGroup] : newGroups) {
        if (const std::optional<QString> name = design.groupName(sourceGroup))
            design.setGroupName(*name + QStringLiteral(" copy"), copyGroup);
    }

    const AppModel::Batch batch(model_);
    model_.setDocument(std::move(design));
    Selection(model_).selectItems(copyIDs);
}

} // namespace kc
