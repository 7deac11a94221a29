#pragma once

#include "LaserCore/gcode/GCodeLines.h"
#include "LaserCore/geometry/Point2.h"

#include <QString>

namespace kc {

class AppModel;
struct MachineProfile;

// Measuring where the beam lands against where the user aims the head: a small cross burned
// under the head, the head lined up over it by eye, and the difference kept as the aim offset
// ("aimOffsetX", "aimOffsetY") that centring a design and the plain frame correct for.
class AimCalibration {
public:
    explicit AimCalibration(AppModel& model);

    // With a connection, a status report and nothing busy, burns the cross around the head (held
    // 3 mm inside the work area) as a framing job that Stop cancels; asks for the infrared
    // glasses first when needed. Returns at once.
    void burnAimingCross();
    // The cross minus the head's reported position, stored; the mark is cleared.
    void saveAimOffset();
    // No correction: the offset is (0, 0) and its keys are removed.
    void resetAimOffset();
    QString aimOffsetText() const;

    static QString aimOffsetText(Point2 offset);
    // The centre the cross is burned at for a head at `head`.
    static Point2 crossCentre(Point2 head, const MachineProfile& profile);
    // The ten lines that burn a 6 mm cross around `centre` at 30 % power.
    static GCodeLines crossLines(Point2 centre, const MachineProfile& profile);

private:
    AppModel& model_;
};

} // namespace kc
