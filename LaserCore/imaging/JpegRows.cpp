#include "LaserCore/imaging/JpegRows.h"

#include "LaserCore/imaging/SmoothShrink.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <limits>
#include <vector>

#include <jpeglib.h>

namespace kc::JpegRows {

namespace {

// A libjpeg error leaves the decoder through a jump back into read(); warnings are counted by
// libjpeg itself and only their printing is silenced.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

[[noreturn]] void escapeOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->escape, 1);
}

void printNothing(j_common_ptr) {}

void useErrorManager(jpeg_decompress_struct& info, ErrorManager& errors)
{
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = escapeOnError;
    errors.base.output_message = printNothing;
}

// libjpeg's own buffers while it reads rows: a few rows of the widest JPEG at full scale, far
// below a whole picture's coefficients.
constexpr long maxBufferedBytes = 64L * 1024 * 1024;

bool looksLikeJpeg(const QByteArray& data)
{
    return data.size() > 3 && static_cast<unsigned char>(data[0]) == 0xFF
        && static_cast<unsigned char>(data[1]) == 0xD8 && static_cast<unsigned char>(data[2]) == 0xFF;
}

// True when Qt would show the picture as stored: its EXIF orientation turns or mirrors nothing.
bool isStoredUpright(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    return reader.canRead() && reader.transformation() == QImageIOHandler::TransformationNone;
}

// The decoding itself; the objects with destructors live in readRows(), out of the jump's way.
// `target`, when valid, is the size Qt's reader would be asked for: libjpeg then scales the
// picture by the same eighths that reader has it use.
// Whether the rows, of this size and this many components, are wanted at all; asked before any
// row is decoded.
using RowCheck = std::function<bool(QSize size, int components)>;

// `damaged` tells a failure of libjpeg's on the picture's data from a picture that is not plain.
bool decode(jpeg_decompress_struct& info, ErrorManager& errors, const QByteArray& data, int maxPixelSize,
            std::int64_t maxPixels, QSize target, const RowCheck& wanted, std::vector<unsigned char>& rows,
            const RowReader& reader, QSize& size, bool& damaged)
{
    if (setjmp(errors.escape))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.progressive_mode)
        return false;
    // A scaled read is for pictures too large to hold: components in scans of their own would
    // have libjpeg keep every coefficient of the full picture until the last scan.
    if (target.isValid() && jpeg_has_multiple_scans(&info))
        return false;
    // Nor may anything else make libjpeg buffer the whole picture; it fails instead.
    info.mem->max_memory_to_use = maxBufferedBytes;
    int components = 0;
    if (info.jpeg_color_space == JCS_YCbCr && info.num_components == 3) {
        info.out_color_space = JCS_RGB;
        components = 3;
    } else if (info.jpeg_color_space == JCS_GRAYSCALE && info.num_components == 1) {
        info.out_color_space = JCS_GRAYSCALE;
        components = 1;
    } else {
        return false;
    }
    const auto width = static_cast<std::int64_t>(info.image_width);
    const auto height = static_cast<std::int64_t>(info.image_height);
    if (width <= 0 || height <= 0 || width > maxPixelSize || height > maxPixelSize || width * height > maxPixels)
        return false;
    if (target.isValid() && !target.isEmpty()) {
        // The smallest scale by eighths that is at least the target's size in both directions.
        const double factor = std::min(double(width) / target.width(), double(height) / target.height());
        info.scale_num = static_cast<unsigned int>(std::clamp(static_cast<int>(std::ceil(8 / factor)), 1, 8));
        info.scale_denom = 8;
    }
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    // From here on a failure is libjpeg's finding on the data, unless said otherwise.
    damaged = true;
    jpeg_start_decompress(&info);
    if (static_cast<int>(info.output_components) != components) {
        damaged = false;
        return false;
    }
    const QSize pictureSize(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
    if (wanted && !wanted(pictureSize, components)) {
        damaged = false;
        return false;
    }
    constexpr int batch = 16;
    const std::size_t rowBytes = static_cast<std::size_t>(info.output_width) * static_cast<std::size_t>(components);
    rows.resize(rowBytes * batch);
    JSAMPROW pointers[batch];
    for (int i = 0; i < batch; ++i)
        pointers[i] = rows.data() + rowBytes * static_cast<std::size_t>(i);
    while (info.output_scanline < info.output_height) {
        const int first = static_cast<int>(info.output_scanline);
        const int count = static_cast<int>(jpeg_read_scanlines(&info, pointers, batch));
        if (count <= 0 || info.err->num_warnings != 0)
            return false;
        for (int i = 0; i < count; ++i)
            reader(pictureSize, first + i, pointers[i], components);
    }
    jpeg_finish_decompress(&info);
    if (info.err->num_warnings != 0)
        return false;
    damaged = false;
    size = pictureSize;
    return true;
}

// The header reading of storedLayout(); the objects with destructors live there. `scanStart` is
// where the first scan's coded bytes begin in `start`, `leastScanBits` what a single scan of
// the picture takes at least.
bool readLayout(jpeg_decompress_struct& info, ErrorManager& errors, const QByteArray& start, StoredLayout& stored,
                qint64& scanStart, std::int64_t& leastScanBits)
{
    if (setjmp(errors.escape))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(start.constData()),
                 static_cast<unsigned long>(start.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.num_components < 1)
        return false;
    stored.size = QSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    if (stored.size.width() <= 0 || stored.size.height() <= 0)
        return false;
    if (info.progressive_mode)
        stored.layout = ScanLayout::progressive;
    else if (info.arith_code)
        stored.layout = ScanLayout::arithmetic;
    else if (jpeg_has_multiple_scans(&info))
        stored.layout = ScanLayout::separateScans;
    else
        stored.layout = ScanLayout::singleScan;
    // The header is read through the first scan's own header: its coded bytes come next.
    scanStart = static_cast<qint64>(reinterpret_cast<const char*>(info.src->next_input_byte) - start.constData());
    // Every block of a Huffman-coded scan takes at least two codes of at least one bit: its DC
    // difference and its end of block (or its last coefficient).
    std::int64_t blocks = 0;
    if (info.num_components == 1) {
        blocks = static_cast<std::int64_t>(info.comp_info[0].width_in_blocks) * info.comp_info[0].height_in_blocks;
    } else {
        const auto mcuColumns = (static_cast<std::int64_t>(info.image_width) + 8 * info.max_h_samp_factor - 1)
            / (8 * info.max_h_samp_factor);
        const auto mcuRows = (static_cast<std::int64_t>(info.image_height) + 8 * info.max_v_samp_factor - 1)
            / (8 * info.max_v_samp_factor);
        std::int64_t blocksPerUnit = 0;
        for (int i = 0; i < info.num_components; ++i)
            blocksPerUnit += info.comp_info[i].h_samp_factor * info.comp_info[i].v_samp_factor;
        blocks = mcuColumns * mcuRows * blocksPerUnit;
    }
    leastScanBits = 2 * blocks;
    return true;
}

// Whether the scan whose coded bytes begin at `scanStart` in `file` holds at least `wanted` of
// them. The scan ends at the first marker other than a restart marker; its stuffed zero bytes,
// its restart markers and anything after its end (an end-of-image marker, padding) are not
// counted. Reads no further than it has to.
bool scanHolds(QIODevice& file, qint64 scanStart, std::int64_t wanted)
{
    const qint64 was = file.pos();
    if (!file.seek(scanStart))
        return false;
    std::int64_t counted = 0;
    bool afterFF = false;
    bool ended = false;
    QByteArray chunk;
    while (!ended && counted < wanted) {
        chunk = file.read(1 << 20);
        if (chunk.isEmpty())
            break;
        for (const char raw : chunk) {
            const auto byte = static_cast<unsigned char>(raw);
            if (!afterFF) {
                if (byte == 0xFF)
                    afterFF = true;
                else
                    ++counted;
                continue;
            }
            if (byte == 0x00) { // a coded 0xFF byte
                ++counted;
                afterFF = false;
            } else if (byte >= 0xD0 && byte <= 0xD7) { // a restart marker
                afterFF = false;
            } else if (byte != 0xFF) { // any other marker ends the scan; 0xFF is fill before one
                ended = true;
                break;
            }
        }
    }
    file.seek(was);
    return counted >= wanted;
}

// The reading shared by read() and readScaled().
std::optional<QSize> readRows(const QByteArray& data, int maxPixelSize, std::int64_t maxPixels, QSize target,
                              const RowCheck& wanted, const RowReader& reader, bool* damaged = nullptr)
{
    if (!looksLikeJpeg(data) || !isStoredUpright(data))
        return std::nullopt;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    useErrorManager(info, errors);
    std::vector<unsigned char> rows;
    QSize size;
    bool foundDamaged = false;
    const bool decoded =
        decode(info, errors, data, maxPixelSize, maxPixels, target, wanted, rows, reader, size, foundDamaged);
    jpeg_destroy_decompress(&info);
    if (damaged)
        *damaged = !decoded && foundDamaged;
    if (!decoded)
        return std::nullopt;
    return size;
}

} // namespace

std::optional<StoredLayout> storedLayout(const QByteArray& start, QIODevice& file)
{
    if (!looksLikeJpeg(start))
        return std::nullopt;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    useErrorManager(info, errors);
    StoredLayout stored;
    qint64 scanStart = 0;
    std::int64_t leastScanBits = 0;
    const bool read = readLayout(info, errors, start, stored, scanStart, leastScanBits);
    jpeg_destroy_decompress(&info);
    if (!read)
        return std::nullopt;
    if (stored.layout == ScanLayout::singleScan && !scanHolds(file, scanStart, (leastScanBits + 7) / 8))
        stored.layout = ScanLayout::shortScan;
    return stored;
}

std::optional<QSize> read(const QByteArray& data, int maxPixelSize, std::int64_t maxPixels, const RowReader& reader)
{
    return readRows(data, maxPixelSize, maxPixels, QSize(), nullptr, reader);
}

std::optional<QSize> readScaled(const QByteArray& data, QSize target, std::int64_t maxPixels, const RowReader& reader)
{
    if (!target.isValid() || target.isEmpty())
        return std::nullopt;
    return readRows(data, std::numeric_limits<int>::max(), maxPixels, target, nullptr, reader);
}

std::optional<QSize> readShrunk(const QByteArray& data, QSize target, std::int64_t maxPixels,
                                const ShrunkRowReader& reader, bool* damaged)
{
    if (damaged)
        *damaged = false;
    if (!target.isValid() || target.isEmpty())
        return std::nullopt;
    std::optional<SmoothShrink> shrink;
    // Rows at the target's size already are the picture; otherwise Qt shrinks them, and only its
    // shrink in both directions is matched here.
    const auto wanted = [&shrink, target](QSize size, int components) {
        if (components != 3)
            return false;
        if (size != target)
            shrink = SmoothShrink::between(size, target);
        return size == target || shrink.has_value();
    };
    int written = 0;
    const auto write = [&reader, &written](int row, const QRgb* pixels) {
        reader(row, pixels);
        ++written;
    };
    std::vector<QRgb> line;
    const auto readRow = [&](QSize size, int row, const std::uint8_t* pixels, int) {
        line.resize(static_cast<std::size_t>(size.width()));
        for (QRgb& pixel : line) {
            pixel = qRgb(pixels[0], pixels[1], pixels[2]);
            pixels += 3;
        }
        if (shrink)
            shrink->add(line.data(), write);
        else
            write(row, line.data());
    };
    if (!readRows(data, std::numeric_limits<int>::max(), maxPixels, target, wanted, readRow, damaged) ||
        written != target.height())
        return std::nullopt;
    return target;
}

} // namespace kc::JpegRows
