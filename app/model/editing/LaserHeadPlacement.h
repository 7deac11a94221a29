#pragma once

namespace kc {

class AppModel;

// Putting the design where the head is: the user jogs the head over the spot on the material,
// then moves the selected item under it, or centres what will burn under the beam (with the aim
// offset; on the rotary's surface while the rotary is on). Both keep everything inside the work
// area and say so when that keeps them from the head. Without a status report they do nothing.
class LaserHeadPlacement {
public:
    // `model` must outlive this object.
    explicit LaserHeadPlacement(AppModel& model);

    // The selected item's frame centred on the head's machine position (no aim offset).
    void moveItemToLaserHead();

    // Every item of the design (all sheets) moved together so that what burns of the shown
    // sheet is centred on the beam; one change of the design.
    void centerDesignOnLaser();

private:
    AppModel& model_;
};

} // namespace kc
