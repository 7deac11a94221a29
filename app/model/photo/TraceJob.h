#pragma once

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace kc {

// One picture trace running in the background. Identified by `id`; equal only when all three
// fields are, so two traces of the same picture started at different times differ.
struct TraceJob {
    QUuid id;        // made new when the trace starts
    QString name;    // the traced item's name at the start
    QDateTime started; // wall-clock start: the elapsed time shown and the finished trace's duration

    bool operator==(const TraceJob&) const = default;
};

} // namespace kc
