#pragma once

#include "LaserCore/document/DitherMethod.h"
#include "LaserCore/document/ImageAdjustments.h"
#include "LaserCore/imaging/GrayBitmap.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace kc {

// Turns gray pictures into the dot patterns a laser burns: 0 (burn) and 255 (leave), or the gray
// levels themselves for power modulation.
namespace Dither {

// The bitmap dithered with `method`; the same width and height. Only `threshold` reads the
// threshold.
GrayBitmap apply(DitherMethod method, const GrayBitmap& bitmap, std::uint8_t threshold);
// The same, reusing the bitmap's own pixel buffer for the result.
GrayBitmap apply(DitherMethod method, GrayBitmap&& bitmap, std::uint8_t threshold);

// The picture as it will burn: decoded at one pixel per line interval (at least 0.05 mm) over an
// item of width × height mm, adjusted, then dithered at threshold 128. Absent when the picture
// cannot be decoded.
std::optional<GrayBitmap> preview(const QByteArray& data, const ImageAdjustments& adjustments,
                                  DitherMethod method, double width, double height, double lineInterval);

} // namespace Dither

} // namespace kc
