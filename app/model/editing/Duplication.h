#pragma once

namespace kc {

class AppModel;

// Duplicate: copies of the selected items a little to the right of and in front of them, as far
// as the work area allows, on top of the design; the copies become the selection, so repeating
// it makes a staircase. Groups are copied as new groups with their names, and text laid along a
// copied shape follows the copy.
class Duplication {
public:
    // How far copies go to the right and to the front (mm) where there is room.
    static constexpr double step = 10;

    // `model` must outlive this object.
    explicit Duplication(AppModel& model);

    void duplicateSelection();

private:
    AppModel& model_;
};

} // namespace kc
