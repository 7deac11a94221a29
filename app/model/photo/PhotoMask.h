#pragma once

#include "LaserCore/document/JobItem.h"

#include <optional>
#include <utility>
#include <vector>

namespace kc {

class AppModel;

// A picture shown and burned only inside the closed outlines of other items (its clip, kept in
// the picture's own unit space so that it moves, turns and scales with the picture).
class PhotoMask {
public:
    static inline const QString needsClosedShape =
        QStringLiteral("Mask needs a closed shape, like a circle, a heart or text.");

    // `model` must outlive this object.
    explicit PhotoMask(AppModel& model) : model_(model) {}

    // The one selected picture and the other selected items (design order), when exactly one
    // picture and at least one other item are selected.
    static std::optional<std::pair<JobItem, std::vector<JobItem>>> maskPictureAndShapes(const AppModel& model);
    // Whether `maskPictureAndShapes` has something: asked at every change of the model, so it
    // reads the selected items where they stand instead of copying them.
    static bool offersMask(const AppModel& model);
    // The selected item when it is the only one selected and holds a picture.
    static std::optional<JobItem> selectedPicture(const AppModel& model);

    // Clips the selected picture to the closed outlines of the other selected items (replacing any
    // clip it had) and selects the picture alone; the other items stay.
    void maskPictureToShape();
    // Takes the selected picture's clip away; nothing when it has none.
    void removeMask();

private:
    AppModel& model_;
};

} // namespace kc
