#pragma once

#include <QStringList>

namespace kc {

// The controller's G54 and G92 offsets in X and Y (mm), as listed by "$#".
struct WorkOffsets {
    double g54X = 0;
    double g54Y = 0;
    double g92X = 0;
    double g92Y = 0;

    bool operator==(const WorkOffsets&) const = default;

    // The total shift of work coordinates from machine coordinates.
    double x() const { return g54X + g92X; }
    double y() const { return g54Y + g92Y; }
    // Zero when the totals and the G54 offset are all below 0.001 mm: a G54 cancelled by an
    // opposite G92 still counts, since clearing only one of them would move the job.
    bool isZero() const;

    // The "$#" reply lines ([G54:10.000,5.000,0.000], [G92:…]); other lines are skipped.
    static WorkOffsets parse(const QStringList& replyLines);
};

} // namespace kc
