#pragma once

#include "LaserCore/document/Layer.h"
#include "LaserCore/profiles/MaterialPreset.h"
#include "app/model/panels/LabeledValueText.h"

#include <QString>

#include <optional>

namespace kc {

// What a layer row shows and writes, worked out from the layer alone.
namespace LayerRowValues {

// "Cut / score", "Engrave", "Photo".
QString defaultName(LayerMode mode);
// The layer's name, or its mode's default name when it has none.
QString displayName(const Layer& layer);
// "Line", "Fill", "Image".
QString modeCaption(LayerMode mode);
// A line layer named exactly "Guide": shown on the bed, never burned.
bool isGuide(const Layer& layer);

// The named level whose interval is within 0.0005 mm of `lineInterval`, first of fast, normal,
// fine; nothing for a custom interval.
std::optional<Layer::Detail> detailLevel(double lineInterval);
// Lines per inch of the interval (at least 0.01 mm), to the nearest whole line.
long long linesPerInch(double lineInterval);
// The interval a typed number of lines per inch gives: 0.508 mm at 50 or less, else
// 25.4 ÷ min(lpi, 1000) to the nearest 0.0001 mm. Only finite numbers are taken.
std::optional<double> customLineInterval(double lpi);
// "= 0.085 mm apart": the typed value's interval, unlimited, three decimals, not localized.
QString customPreview(double lpi);
// "Custom: 252 lines per inch".
QString customCaption(double lineInterval);

// "Basswood — 40% @ 1200": power and speed cut to whole numbers.
QString presetTitle(const MaterialPreset& preset);

// The ranges of the three fields. A machine slower than 100 mm/min gets its own limit as both
// ends, so no written speed passes it.
LabeledValueText::Range powerRange();
LabeledValueText::Range speedRange(double maxFeed);
LabeledValueText::Range passesRange();

// Trims spaces and tabs (not line breaks) from both ends, as renames do.
QString trimmedName(const QString& name);
// The name a committed rename gives: the trimmed draft, or the mode's default name for a blank one.
QString committedName(const QString& draft, LayerMode mode);

} // namespace LayerRowValues

} // namespace kc
