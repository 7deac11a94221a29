#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/document/ItemContent.h"
#include "LaserCore/document/Layer.h"
#include "LaserCore/geometry/Rect.h"
#include "LaserCore/imaging/GrayBitmap.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The pieces every generated design is built from: layers and items with fresh identifiers and
// the house settings, so that each generator states only what is its own.
namespace kc::DesignParts {

// The font of every label a generated design writes.
QString labelFont();

// A layer with a fresh identifier. Every setting not named here keeps the layer's default (one
// pass, enabled, stucki dither, minimum power 0, threshold 128, scan angle 0, bidirectional, no
// cross-hatch, air assist, pause or constant power), which is what generated layers carry.
Layer layer(const QString& name, LayerMode mode, double powerPercent, double speed, double lineInterval = 0.1);

// An item with a fresh identifier on `layer`, framed at `frame`: no rotation, flips, group,
// pen, sheet, clip, corner radius or edit nodes, not hidden, the default text style.
JobItem item(const QString& name, const Layer& layer, ItemContent content, const Rect& frame);

// Outlines in any coordinates; the frame gives them their size and place.
JobItem shapeItem(const QString& name, const Layer& layer, std::vector<Polyline> paths, const Rect& frame);
JobItem imageItem(const QString& name, const Layer& layer, QByteArray data, const ImageAdjustments& adjustments,
                  const Rect& frame);
// Text in the label font.
JobItem textItem(const QString& name, const Layer& layer, const QString& text, const Rect& frame);

// A whole design: no sheet count, no adaptable layers, no group names.
Document document(std::vector<Layer> layers, std::vector<JobItem> items);

// The number with its fraction dropped, in plain decimal ("37" for 37.5). Callers pass finite
// numbers within the range of a 64-bit integer; anything else is a programming error, asserted
// in debug builds and written as the number's own text otherwise.
QString wholeNumber(double value);

// The bitmap as a PNG file in memory; empty bytes when it cannot be encoded (an empty bitmap).
QByteArray encodedPNG(const GrayBitmap& bitmap);

} // namespace kc::DesignParts
