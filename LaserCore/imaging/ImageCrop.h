#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Rect.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>

#include <optional>

namespace kc {

// Keeping a rectangle of a picture. Rectangles are in unit coordinates of the picture: x from 0
// (left edge) to 1 (right edge), y from 0 (bottom edge) to 1 (top edge); a negative width or
// height is allowed. Pure functions on values, safe to run on any thread.
namespace ImageCrop {

// Longest side a picture is decoded at for cropping.
inline constexpr int decodeSize = 12000;

// The rectangle standardised and cut to the unit square; the whole unit square when nothing or
// only a sliver (0.001 or less wide or high) is left.
Rect clamped(const Rect& rectangle);

// The pixels of a picture of `pixelSize` that the (clamped) rectangle keeps: rows count from the
// top, edges are rounded half away from zero, the size is at least 1 × 1 before it is cut to the
// picture (rounding may reach one pixel past its edge). Empty for a picture without pixels.
QRect pixelRect(const Rect& rectangle, QSize pixelSize);

// The image encoded the way a cropped picture is stored: JPEG (quality 0.95) when it has no alpha
// channel, PNG (transparency kept) otherwise. Nothing when encoding fails.
std::optional<QByteArray> encoded(const QImage& image);

// The picture cut to the rectangle, upright (no orientation left to apply), as JPEG or PNG;
// nothing when the data is not a picture or nothing is left to encode.
std::optional<QByteArray> crop(const QByteArray& data, const Rect& rectangle);

} // namespace ImageCrop

// A copy of the item whose frame (and clip) are fitted to the part of its picture that the
// rectangle keeps, which stays exactly where it was on the bed. The caller replaces the picture
// data with ImageCrop::crop of the same rectangle.
JobItem cropped(const JobItem& item, const Rect& rectangle);

} // namespace kc
