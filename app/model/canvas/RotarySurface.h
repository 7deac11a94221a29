#pragma once

#include "LaserCore/document/Rect.h"

#include <functional>
#include <optional>

namespace kc {

class AppModel;

// Where the canvas learns which part of the bed stands for the rotary item's surface. Machine
// control supplies the rule; until it does there is none, and the canvas draws no surface.
namespace RotarySurface {

using Source = std::function<std::optional<Rect>(const AppModel&)>;

// Sets the process's rule (an empty function: none).
void setSource(Source source);

// The surface as the rule gives it; nothing without a rule.
std::optional<Rect> rect(const AppModel& model);

} // namespace RotarySurface

} // namespace kc
