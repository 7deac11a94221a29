#pragma once

#include "LaserCore/designs/DesignParts.h"
#include "LaserCore/profiles/MachineProfile.h"

#include <vector>

// What the starter project builders share beyond the generated-design parts.
namespace kc::StarterProjects::parts {

// The first preset in the profile's own list with exactly this material and mode; none found
// gives nothing (the builders never fail).
const MaterialPreset* firstPreset(const MachineProfile& profile, const QString& material, LayerMode mode);

// The bounds of the outlines; an empty rectangle at the origin when there are no points.
Rect boundsOf(const std::vector<Polyline>& outlines);

// A shape item framed at (x, y) at the natural size of its outlines.
JobItem shapeAt(const QString& name, const Layer& layer, std::vector<Polyline> outlines, double x, double y);
// A shape item framed where its outlines lie.
JobItem shapeInPlace(const QString& name, const Layer& layer, std::vector<Polyline> outlines);

} // namespace kc::StarterProjects::parts
