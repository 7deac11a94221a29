#pragma once

#include "LaserCore/geometry/Rect.h"
#include "LaserCore/gcode/GCodeLines.h"

#include <QByteArray>

namespace kc {

// A generated G-code job: its lines, how long it is expected to run and what it burns.
struct GeneratedJob {
    GCodeLines lines;
    double estimatedSeconds = 0;
    Rect bounds; // the zero rectangle when nothing burns

    // The job as a ".gcode" file: every line followed by one line feed.
    QByteArray fileContents() const { return lines.text(); }

    bool operator==(const GeneratedJob&) const = default;
};

} // namespace kc
