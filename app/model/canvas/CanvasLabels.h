#pragma once

#include "LaserCore/geometry/Point2.h"
#include "LaserCore/geometry/Rect.h"

#include <QColor>
#include <QSize>
#include <QString>

#include <optional>

namespace kc {

class AppModel;

// The small computed things the canvas shows: texts, the head mark's place, the material's
// colour.
namespace CanvasLabels {

// The angle shown while turning: whole degrees (halves away from zero) and "°".
QString rotationLabel(double degrees);

// The rotary surface's caption: its width and height in whole millimetres.
QString rotaryCaption(const Rect& surface);

// The caption of a picture too large to be shown, with its size in pixels.
QString tooLargePicture(QSize pixelSize);

// The caption of a picture whose bytes do not decode (a file saved cut short or damaged).
QString unreadablePicture();

// Where the laser head stands on the bed: nothing unless a connected laser has reported its
// status. With the rotary on it is the middle of the rotary surface, moved by how far the machine
// went from where it was parked (when a parked place is stored); nothing while the surface is not
// given. The mark is never held inside the bed.
std::optional<Point2> headPosition(const AppModel& model, const std::optional<Rect>& rotarySurface);

// The colour the chosen material is painted in (burn previews over the material): opaque sRGB,
// the names compared exactly.
QColor materialColor(const std::optional<QString>& material);
QColor materialColor(const AppModel& model);

} // namespace CanvasLabels

} // namespace kc
