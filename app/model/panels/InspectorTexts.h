#pragma once

#include <QString>

#include <cstddef>
#include <optional>

namespace kc::InspectorTexts {

// A slider value moved to the nearest multiple of 5 degrees (halves away from zero).
double snappedCurve(double value);
// "Straight", "Arch 45°", "Smile 30°", "Full circle", "Smile, full circle".
QString curveLabel(double curve);

// A length in mm as the size rows show it: divided by the unit factor and kept to three
// decimals (halves away from zero).
double shownSize(double millimetres, bool inches);
// What a size row hands the model for a committed value, in mm; nothing for a value that is
// not a positive finite number.
std::optional<double> committedSize(double value, bool inches);

// The pack button's wording for a number of pieces.
struct PackWording {
    QString title;
    bool startFilling = false;
    QString note;
};
PackWording packWording(std::size_t pieces);

// The help of "B" or "I" when the font has no face with that trait switched.
QString missingBoldMessage(bool bold);
QString missingItalicMessage(bool italic);

// The box button's help for a margin in mm; a margin beyond 64 bits is held at the limit.
QString boxHelp(double margin);

// The point-editing caption of a shape too large to edit point by point.
QString tooManyPointsCaption(std::size_t count);

} // namespace kc::InspectorTexts
