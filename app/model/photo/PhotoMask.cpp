/*
 * Turns the outlines of selected shapes into the clip of the one selected picture, and takes that
 * clip away again. The static queries only read the selection and decide whether an edit applies;
 * the two edits start from them and work on copies, so an early return leaves the design as it
 * was.
 */
#include "app/model/photo/PhotoMask.h"

#include "LaserCore/gcode/GCodeGenerator.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"

namespace kc {

namespace {

bool holdsPicture(const JobItem& item)
{
    return std::holds_alternative<ImageContent>(item.content);
}

} // namespace

std::optional<std::pair<JobItem, std::vector<JobItem>>> PhotoMask::maskPictureAndShapes(const AppModel& model)
{
    std::vector<JobItem> pictures;
    std::vector<JobItem> others;
    for (JobItem& item : Selection::selectedItems(model))
        (holdsPicture(item) ? pictures : others).push_back(std::move(item));
    if (pictures.size() != 1 || others.empty())
        return std::nullopt;
    return std::make_pair(std::move(pictures.front()), std::move(others));
}

bool PhotoMask::offersMask(const AppModel& model)
{
    const std::vector<JobItem>& items = model.document().items;
    std::size_t pictures = 0;
    std::size_t others = 0;
    // Stops at a second picture, since no later item can bring the count back to one.
    for (const std::size_t index : Selection::selectedIndices(model)) {
        if (!holdsPicture(items[index]))
            ++others;
        else if (++pictures > 1)
            return false;
    }
    return pictures == 1 && others > 0;
}

std::optional<JobItem> PhotoMask::selectedPicture(const AppModel& model)
{
    if (Selection::selectedCount(model) > 1)
        return std::nullopt;
    std::optional<JobItem> item = Selection::selectedItem(model);
    if (!item || !holdsPicture(*item))
        return std::nullopt;
    return item;
}

void PhotoMask::maskPictureToShape()
{
    const auto chosen = maskPictureAndShapes(model_);
    if (!chosen)
        return;
    JobItem picture = chosen->first;
    std::vector<Polyline> outlines;
    for (const JobItem& other : chosen->second) {
        for (Polyline& outline : GCodeGenerator::paths(other)) {
            // Open paths and outlines of one or two points enclose no area. When nothing else is
            // selected, the list stays empty and the message below is set instead of a clip.
            if (outline.closed && outline.points.size() > 2)
                outlines.push_back(std::move(outline));
        }
    }
    if (outlines.empty()) {
        model_.setLastError(needsClosedShape);
        return;
    }
    // Assigning the whole clip is what replaces an earlier one; the new outlines are not added to
    // it.
    picture.clip = picture.unitClip(outlines);

    Document document = model_.documentToEdit();
    for (JobItem& item : document.items) {
        // Matched by id, so the clipped copy takes the picture's own place and the stacking order
        // stays.
        if (item.id == picture.id) {
            item = picture;
            break;
        }
    }
    model_.setDocument(std::move(document));
    Selection(model_).selectItems({picture.id}, picture.id);
}

void PhotoMask::removeMask()
{
    std::optional<JobItem> picture = selectedPicture(model_);
    if (!picture || !picture->clip)
        return;
    picture->clip.reset();
    Selection(model_).setSelectedItem(picture);
}

} // namespace kc
