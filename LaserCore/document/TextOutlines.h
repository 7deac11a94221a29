#pragma once

#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/document/TextStyle.h"

#include <QString>

#include <optional>
#include <vector>

// Text as outlines: items are burned and drawn as polylines, never as fonts. Coordinates are in
// the unit of the font size, Y up; straight text has the first line's baseline at y = 0.
// Fonts come from Qt's font database, so a QGuiApplication must exist; any thread may call these.
namespace kc::Shapes {

// Every line of the text (lines split at line feeds) on its baseline, aligned and stacked at
// 1.1 times the font's line height, with underline and strikethrough bars merged into the
// letters they cross. Characters the font lacks come from fallback fonts. A size that is not a
// positive number gives no outlines.
std::vector<Polyline> onBaseline(const QString& text, const QString& fontName, double size, const TextStyle& style);

// onBaseline() moved so that its bounds start at the origin.
std::vector<Polyline> text(const QString& text, const QString& fontName, double size, const TextStyle& style);

// The outlines bent along an arc of `degrees` (positive arches over the top of a circle,
// negative bows along the bottom; 360 closes a ring), moved to the origin. 0 returns them as
// they are.
std::vector<Polyline> curved(const std::vector<Polyline>& outlines, double degrees);

// The outlines laid along `path`, in the path's coordinates. `align` slides the text along the
// path (0.5 centres it), `side` puts it above (> 0), on (0) or under (< 0) the line, and
// `reversed` forces the direction of an open path (absent: the text reads left to right).
// Text round a closed path runs clockwise, centred on the shape's top at align 0.5.
std::vector<Polyline> along(const std::vector<Polyline>& outlines, const Polyline& path, double align, int side,
                            double capHeight, std::optional<bool> reversed);

// The text laid along style.onPath at the path's own font size; empty when the style has no path.
std::vector<Polyline> textAlongPath(const QString& text, const QString& fontName, const TextStyle& style);

// The whole style applied (on its path, else straight and curved), moved to the origin.
std::vector<Polyline> styledText(const QString& text, const QString& fontName, double size, const TextStyle& style);

} // namespace kc::Shapes
