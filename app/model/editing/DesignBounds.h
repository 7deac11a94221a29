#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/geometry/Rect.h"

#include <optional>

namespace kc {

class AppModel;

// The union of the bounds of every item of the design (rotation and flips applied, hidden items
// included); nothing for a design without items.
std::optional<Rect> designBounds(const Document& document);
std::optional<Rect> designBounds(const AppModel& model);

// The bed rectangle that stands for a rotary item's surface unrolled: its length across (at
// least 10 mm), once around up and down, each at most the work area's side, centred on the work
// area. Its middle is where every rotary job starts from.
Rect rotarySurfaceRect(double workWidth, double workHeight, double rotaryLength, double rotaryDiameter);
Rect rotarySurfaceRect(const AppModel& model);

} // namespace kc
