#pragma once

#include <QColor>
#include <QFont>

// The type of the preset views: a headline, callout text a little smaller than the body, and
// captions (the canvas's caption size).
namespace kc::PresetStyle {

QFont headlineFont(const QFont& base);
QFont calloutFont(const QFont& base);
QFont captionFont(const QFont& base);
QColor orange();

} // namespace kc::PresetStyle
