#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace kc {

class Defaults;

// The picture services of a laser check: the photo of the burned card made small enough to
// travel inside the report, and the phone page of a photo code with its QR image.
namespace CardPhoto {

inline constexpr int longestSide = 1600;
inline constexpr int jpegQuality = 82;
// Pixels per QR module, and the white border around the code in modules (what a phone's
// scanner needs to find it).
inline constexpr int moduleSize = 6;
inline constexpr int quietZone = 4;

// The picture file (JPEG, PNG, TIFF, HEIC…) upright, its longer side at most 1600 pixels,
// transparency flattened onto white, as a JPEG; nothing when the file cannot be read as a picture
// or the encoding fails.
std::optional<QByteArray> cardPhotoJPEG(const QString& path);

// The service's photo page for a code: the base address, "photo?code=" and the code as a query
// value (letters and digits as they are, everything else percent-encoded). Empty when there is no
// usable base address.
QString photoPageAddress(const QString& code, const Defaults& defaults);

// The QR code of the text's UTF-8 bytes (byte mode, error correction M), each module a sharp
// 6 × 6 pixel square inside a white quiet zone; nothing when no code can be made of it.
std::optional<QImage> photoCodeQRImage(const QString& text);

} // namespace CardPhoto

} // namespace kc
