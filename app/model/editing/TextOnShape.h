#pragma once

#include "LaserCore/document/JobItem.h"

#include <optional>
#include <utility>

namespace kc {

class AppModel;

// Text that follows the outline of another item (round a circle, along a drawn line), taking it
// off again, moving it along its path, and welding a text's letters into one shape. The path is
// kept in the text's style; the model lays such text out again whenever its shape changes.
class TextOnShape {
public:
    // `model` must outlive this object.
    explicit TextOnShape(AppModel& model);

    // With exactly two items selected: the first text of the two, and the other one unless it is
    // a picture.
    static std::optional<std::pair<JobItem, JobItem>> textAndShapeInSelection(const AppModel& model);

    // Lays the text along the shape's longest outline, centred, at the size it shows now; groups
    // the two and makes an open drawn line a guide that does not burn. The text becomes selected.
    void putTextOnShape();

    // The selected text back on a straight line at the size it showed on its path, where it was.
    void takeTextOffShape();

    // Where the selected text sits along its path (0 to 1) and on which side; nothing keeps each.
    void setTextOnPath(std::optional<double> align, std::optional<int> side);

    // The selected text becomes one shape of its letters, overlapping ones welded together, named
    // "<name> (welded)", computed on the worker threads as the other shape operations are (one
    // undo step when it ends). A text with no outline at all stays as it is.
    void weldTextLetters();

private:
    AppModel& model_;
};

} // namespace kc
