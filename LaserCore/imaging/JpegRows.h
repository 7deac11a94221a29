#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QRgb>
#include <QSize>

#include <cstdint>
#include <functional>
#include <optional>

namespace kc {

// The rows of a plain JPEG straight from libjpeg-turbo, for readers that want gray levels and
// would otherwise pay for a 32-bit picture of the whole photo. Plain means: a baseline JPEG in
// YCbCr (three components) or gray (one), upright as stored (no turn or mirror in its EXIF
// orientation), no larger than the cap, decoded without a single warning. The decoder works as
// Qt's JPEG reader does (accurate integer transform, smooth chroma upsampling), so the values
// are the ones decodeUpright gives. Any other picture, or any problem on the way, gives nothing
// and the caller goes through PictureDecoder::decodeUpright instead.
namespace JpegRows {

// How a JPEG is stored, as far as reading it scaled down a few rows at a time goes.
enum class ScanLayout {
    singleScan,    // one sequential, Huffman-coded scan with every component in it, long enough
    progressive,   // a progressive JPEG: libjpeg keeps every coefficient of the whole picture
    separateScans, // components in scans of their own: likewise held whole until the last scan
    arithmetic,    // arithmetic-coded
    shortScan,     // one scan, but fewer bytes of it than its blocks need: cut short or padded
};

struct StoredLayout {
    QSize size; // as stored, before any EXIF orientation
    ScanLayout layout = ScanLayout::singleScan;
};

// The stored size and layout of a JPEG, read from its headers (`start`: the file's first bytes,
// through its first scan header) and, for a single scan, from the scan's own bytes in `file`
// (the whole file, left where it was). libjpeg reads only a single scan scaled down while holding
// a few rows of it; such a scan must also hold two codes of at least one bit for every block, so
// that a few bytes claiming a vast picture are refused before any pixel is decoded, whatever
// follows the scan's end. Nothing for a file that is no readable JPEG.
std::optional<StoredLayout> storedLayout(const QByteArray& start, QIODevice& file);

// Called for every row, top to bottom, of a picture of `size`: `pixels` holds `components` bytes
// per pixel (R, G, B for three, the gray level for one).
using RowReader = std::function<void(QSize size, int row, const std::uint8_t* pixels, int components)>;

// The picture's size when every row went to `reader`, nothing when the picture is not plain or
// did not decode cleanly (rows already handed over are then to be dropped).
std::optional<QSize> read(const QByteArray& data, int maxPixelSize, std::int64_t maxPixels, const RowReader& reader);

// The rows as Qt's reader decodes a plain JPEG when asked for `target` (smaller than the picture):
// libjpeg scales it by the fewest eighths that still cover the target, and the reader shrinks
// the result the rest of the way, which is left to the caller. The size of the rows handed over,
// nothing as for read(); `maxPixels` bounds the picture's stored size. A JPEG of several scans
// gives nothing: libjpeg would hold all of it.
std::optional<QSize> readScaled(const QByteArray& data, QSize target, std::int64_t maxPixels, const RowReader& reader);

// Called for every row, top to bottom, of the picture at the size asked for, as opaque 32-bit
// pixels.
using ShrunkRowReader = std::function<void(int row, const QRgb* pixels)>;

// The rows of a plain colour JPEG at `target` exactly as Qt's reader gives them when asked for
// that size: readScaled's rows, shrunk the rest of the way by SmoothShrink, so that the picture
// is never held whole at either size. `target` on its own; nothing when the picture is not plain,
// not in colour, or Qt would shrink its scaled rows another way (one side not smaller), or when
// libjpeg found its data damaged on the way, which `damaged` (when given) tells apart.
std::optional<QSize> readShrunk(const QByteArray& data, QSize target, std::int64_t maxPixels,
                                const ShrunkRowReader& reader, bool* damaged = nullptr);

} // namespace JpegRows

} // namespace kc
