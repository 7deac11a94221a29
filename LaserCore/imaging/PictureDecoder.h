#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace kc {

// Turns the bytes of a picture file into an upright image without trusting the file: the
// decoders refuse pictures whose pixels would not fit a fixed memory budget, and large pictures
// are decoded scaled down where the format allows it. HEIC (and the other HEIF brands libheif
// reads) goes through libheif, every other format through Qt's image readers.
namespace PictureDecoder {

// Largest memory, in megabytes, one decoded picture may take before it is scaled to its cap.
inline constexpr int allocationLimitMegabytes = 1024;

// Most pixels a picture may declare to be decoded at all: what the largest bed of the machine
// catalogue (800 × 400 mm) holds at the finest line interval (0.05 mm), 16000 × 8000. A burn can
// use no more, and decoding a larger picture takes seconds and gigabytes (some formats must hold
// every pixel, or every coefficient, whatever size they are asked for). Measured on the header,
// before any pixel is decoded.
inline constexpr std::int64_t maxPixelCount = std::int64_t{16000} * 8000;

// Most pixels a JPEG may store when libjpeg reads it scaled a few rows at a time
// (JpegRows::storedLayout: one scan, long enough for its size), as a phone's 200-megapixel photo
// is: its eighth-size decode, the smallest libjpeg makes, must fit maxPixelCount. Such a JPEG is
// decoded at a size within maxPixelCount and never held whole; any larger picture is refused.
inline constexpr std::int64_t maxScaledJpegPixelCount = maxPixelCount * 64;

// Why a picture whose header declares more than maxPixelCount pixels is refused.
enum class Refusal {
    tooLarge,            // no reader can take it in parts
    progressiveJpeg,     // a JPEG that libjpeg would hold whole, where a baseline JPEG of the same
    jpegInSeparateScans, // size is read in parts: progressive, with its components in scans of
    arithmeticJpeg,      // their own, or arithmetic-coded
    jpegShortOfItsSize,  // a single scan with fewer bytes than its size needs: cut short or padded
};

struct OversizedPicture {
    QSize size; // upright
    Refusal why = Refusal::tooLarge;

    bool operator==(const OversizedPicture&) const = default;
};

// The picture with its orientation applied and its longer side at most `maxPixelSize` (smaller
// pictures keep their size; 0 asks for no cap). A JPEG read scaled whose capped size is still
// above maxPixelCount comes at the largest eighth of its size within it. A JPEG stored above
// maxPixelCount comes as decodeLargeJpegPixels gives it where it can. Absent when the data is no
// readable picture or is refused for its size (oversizedPicture).
std::optional<QImage> decodeUpright(const QByteArray& data, int maxPixelSize);

// The same for the picture file at `path`. Formats other than HEIF are decoded as the file is
// read, without holding its bytes first: a camera's JPEG is tens of megabytes.
std::optional<QImage> decodeFileUpright(const QString& path, int maxPixelSize);

// decodeUpright's pixels for a plain colour JPEG whose longer side is above `maxPixelSize`, read
// row by row (JpegRows::readShrunk) so that the picture is never held at libjpeg's scale beside
// the result: an opaque 32-bit picture without what decodeUpright carries over from the file
// (resolution, text), so for showing only. Nothing for any other picture.
std::optional<QImage> decodeLargeJpegPixels(const QByteArray& data, int maxPixelSize);

// Whether the picture's pixels decode, not only its header: a PNG or WebP cut short or damaged
// past its header tells its size and then cannot be read. Decoded at a small size where the
// format allows that (a JPEG cut short decodes, its missing part filled in). False for a picture
// refused for its size.
bool decodes(const QByteArray& data);

// The picture's pixel size in its displayed orientation, read from its header only.
std::optional<QSize> uprightSize(const QByteArray& data);

// The size decodeUpright gives the picture at that cap, read from its header only.
std::optional<QSize> decodedSize(const QByteArray& data, int maxPixelSize);

// The picture's upright size and why it is refused, when its header declares more than
// maxPixelCount pixels and it is no JPEG read scaled, so that decodeUpright refuses it; nothing
// for a picture that may be decoded or no readable picture.
std::optional<OversizedPicture> refusal(const QByteArray& data);

// refusal's size alone.
std::optional<QSize> oversizedPicture(const QByteArray& data);

// The sentences for a picture refused for its size: `subject` ("That picture", or the picture
// named) is W × H pixels, and what keeps it out; then `consequence` when there is one; then what
// to do, when the picture could be opened saved another way.
QString tooLargeSentence(const QString& subject, QSize size, Refusal why = Refusal::tooLarge,
                         const QString& consequence = {});

} // namespace PictureDecoder

} // namespace kc
