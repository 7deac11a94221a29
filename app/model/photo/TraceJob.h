#pragma once

#include "LaserCore/base/Clock.h"

#include <QString>
#include <QUuid>

namespace kc {

// One picture trace running in the background. Identified by `id`; equal only when all three
// fields are, so two traces of the same picture started at different times differ.
struct TraceJob {
    QUuid id;        // made new when the trace starts
    QString name;    // the traced item's name at the start
    // On the model's clock (`AppModel::clock()`): the banner's elapsed time and the finished
    // trace's duration are measured from it, so a change of the wall clock cannot bend them.
    Clock::TimePoint started;

    bool operator==(const TraceJob&) const = default;
};

} // namespace kc
