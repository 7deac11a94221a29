#pragma once

#include "LaserCore/gcode/GCodeLines.h"

#include <QString>
#include <QStringList>

namespace kc {

struct Document;

// The pauses a burn makes by itself: each layer set to pause after it ends with a comment naming
// the layer and an "M0", where the laser holds until it is resumed. The comment never reaches the
// laser, so the window keeps the names to say where the laser stopped.
namespace JobPauses {

// The names of the layers the job pauses after, in the order of its "M0" lines. A name is the
// layer's own, as `burned` holds it (the job's comment carries an ASCII copy); a pause without
// its comment gets an empty name.
QStringList layerNames(const GCodeLines& lines, const Document& burned);

// "Paused after “Cut / score” — resume to continue" (a layer without a name: "after a layer").
QString sentence(const QString& layerName);

// A hold that the laser made during the window's own job, not at a layer's pause (its own pause
// button, or a pause sent to it from elsewhere).
extern const QString pausedByLaser;

} // namespace JobPauses

} // namespace kc
