#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace kc {

// Turns the bytes of a picture file into an upright image without trusting the file: the
// decoders refuse pictures whose pixels would not fit a fixed memory budget, and large pictures
// are decoded scaled down where the format allows it. HEIC (and the other HEIF brands libheif
// reads) goes through libheif, every other format through Qt's image readers.
namespace PictureDecoder {

// Largest memory, in megabytes, one decoded picture may take before it is scaled to its cap:
// room for a 16000 × 12000 photo at four bytes per pixel, which the 12000-pixel crop cap still
// needs whole when its format cannot decode scaled.
inline constexpr int allocationLimitMegabytes = 1024;

// The picture with its orientation applied and its longer side at most `maxPixelSize` (smaller
// pictures keep their size); absent when the data is no readable picture.
std::optional<QImage> decodeUpright(const QByteArray& data, int maxPixelSize);

// The picture's pixel size in its displayed orientation, read from its header only.
std::optional<QSize> uprightSize(const QByteArray& data);

// The size decodeUpright gives the picture at that cap, read from its header only.
std::optional<QSize> decodedSize(const QByteArray& data, int maxPixelSize);

} // namespace PictureDecoder

} // namespace kc
