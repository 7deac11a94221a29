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
bool decode(jpeg_decompress_struct& info, ErrorManager& errors, const QByteArray& data, int maxPixelSize,
            std::int64_t maxPixels, QSize target, std::vector<unsigned char>& rows, const RowReader& reader,
            QSize& size)
{
    if (setjmp(errors.escape))
        return false;
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.progressive_mode)
        return false;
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
    jpeg_start_decompress(&info);
    if (static_cast<int>(info.output_components) != components)
        return false;
    const QSize pictureSize(static_cast<int>(info.output_width), static_cast<int>(info.output_height));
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
    size = pictureSize;
    return true;
}

// The reading shared by read() and readScaled().
std::optional<QSize> readRows(const QByteArray& data, int maxPixelSize, std::int64_t maxPixels, QSize target,
                              const RowReader& reader)
{
    if (!looksLikeJpeg(data) || !isStoredUpright(data))
        return std::nullopt;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = escapeOnError;
    errors.base.output_message = printNothing;
    std::vector<unsigned char> rows;
    QSize size;
    const bool decoded = decode(info, errors, data, maxPixelSize, maxPixels, target, rows, reader, size);
    jpeg_destroy_decompress(&info);
    if (!decoded)
        return std::nullopt;
    return size;
}

} // namespace

std::optional<QSize> read(const QByteArray& data, int maxPixelSize, std::int64_t maxPixels, const RowReader& reader)
{
    return readRows(data, maxPixelSize, maxPixels, QSize(), reader);
}

std::optional<QSize> readScaled(const QByteArray& data, QSize target, std::int64_t maxPixels, const RowReader& reader)
{
    if (!target.isValid() || target.isEmpty())
        return std::nullopt;
    return readRows(data, std::numeric_limits<int>::max(), maxPixels, target, reader);
}

std::optional<QSize> readShrunk(const QByteArray& data, QSize target, std::int64_t maxPixels,
                                const ShrunkRowReader& reader)
{
    std::optional<SmoothShrink> shrink;
    std::vector<QRgb> line;
    bool usable = true;
    const auto readRow = [&](QSize size, int row, const std::uint8_t* pixels, int components) {
        if (row == 0) {
            // Rows at the target's size already are the picture; otherwise Qt shrinks them, and
            // only its shrink in both directions is matched here.
            if (size != target)
                shrink = SmoothShrink::between(size, target);
            usable = components == 3 && (size == target || shrink);
            line.resize(static_cast<std::size_t>(size.width()));
        }
        if (!usable)
            return;
        for (QRgb& pixel : line) {
            pixel = qRgb(pixels[0], pixels[1], pixels[2]);
            pixels += 3;
        }
        if (shrink)
            shrink->add(line.data(), reader);
        else
            reader(row, line.data());
    };
    if (!readScaled(data, target, maxPixels, readRow) || !usable)
        return std::nullopt;
    return target;
}

} // namespace kc::JpegRows
