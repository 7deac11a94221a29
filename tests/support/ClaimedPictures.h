// Small pictures that declare large sizes, for the decoders' size rules.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QSize>

#include <cstdint>

namespace kc::test {

namespace claimed {

inline std::uint32_t crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace claimed

// A real PNG whose header claims `width` × `height` pixels (checksum fixed so readers trust it).
inline QByteArray pngClaiming(quint32 width, quint32 height)
{
    QImage small(4, 4, QImage::Format_Grayscale8);
    small.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "PNG");
    // Signature (8), chunk length (4), "IHDR" (4), then width and height, big-endian.
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char((width >> (24 - 8 * i)) & 0xFF);
        png[20 + i] = char((height >> (24 - 8 * i)) & 0xFF);
    }
    const std::uint32_t crc = claimed::crc32(png.mid(12, 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    return png;
}

// A GIF of 35 bytes whose screen and single image claim `width` × `height` pixels, cut off after
// the first block of picture data.
inline QByteArray truncatedGifClaiming(quint16 width, quint16 height)
{
    const auto littleEndian = [](quint16 value) {
        return QByteArray{1, char(value & 0xFF)} + QByteArray{1, char(value >> 8)};
    };
    QByteArray gif = "GIF89a" + littleEndian(width) + littleEndian(height) + QByteArray("\x00\x00\x00", 3);
    gif += QByteArray("\x2C\x00\x00\x00\x00", 5) + littleEndian(width) + littleEndian(height) + QByteArray(1, '\x00');
    gif += QByteArray("\x08\x0A", 2) + QByteArray(10, '\x00');
    return gif;
}

// A real baseline JPEG of any declared size that costs next to nothing to store: every 8 × 8 block
// is mid-gray, coded as a DC difference of 0 and an end of block, each given a one-bit code by
// its own Huffman tables. So its scan is two bits of zero per block (about 1.2 MB for a phone's
// 16320 × 12240 photo), and every decoder reads it through as it reads a camera's photo.
struct FlatJpeg {
    QSize size;
    int orientation = 1;        // EXIF orientation; 1 writes none
    bool separateScans = false; // each component in a scan of its own, as some encoders write
};

inline QByteArray flatJpeg(const FlatJpeg& shape)
{
    QByteArray jpeg;
    const auto byte = [&jpeg](int value) { jpeg.append(char(value & 0xFF)); };
    const auto word = [&byte](int value) {
        byte(value >> 8);
        byte(value);
    };
    word(0xFFD8);
    if (shape.orientation != 1) {
        // APP1 "Exif", a big-endian TIFF header and one directory entry: orientation, a short.
        const QByteArray exif("Exif\0\0MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 24);
        word(0xFFE1);
        word(2 + int(exif.size()) + 8);
        jpeg.append(exif);
        word(shape.orientation);
        word(0);
        word(0);
        word(0); // no further directory
    }
    word(0xFFDB); // quantisation table 0, all ones
    word(67);
    byte(0);
    for (int i = 0; i < 64; ++i)
        byte(1);
    word(0xFFC0); // baseline frame: Y sampled 2 × 2, Cb and Cr 1 × 1 (4:2:0, as phones write)
    word(17);
    byte(8);
    word(shape.size.height());
    word(shape.size.width());
    byte(3);
    for (const int component : {1, 2, 3}) {
        byte(component);
        byte(component == 1 ? 0x22 : 0x11);
        byte(0);
    }
    for (const int table : {0x00, 0x10}) { // DC table 0: difference 0; AC table 0: end of block
        word(0xFFC4);
        word(2 + 1 + 16 + 1);
        byte(table);
        byte(1);
        for (int length = 2; length <= 16; ++length)
            byte(0);
        byte(0);
    }
    const auto scan = [&](std::initializer_list<int> components, std::int64_t blocks) {
        word(0xFFDA);
        word(6 + 2 * int(components.size()));
        byte(int(components.size()));
        for (const int component : components) {
            byte(component);
            byte(0x00);
        }
        byte(0);
        byte(63);
        byte(0);
        jpeg.append(QByteArray((blocks * 2 + 7) / 8, '\0'));
    };
    const std::int64_t width = shape.size.width();
    const std::int64_t height = shape.size.height();
    if (shape.separateScans) {
        scan({1}, ((width + 7) / 8) * ((height + 7) / 8));
        const std::int64_t chroma = ((width + 15) / 16) * ((height + 15) / 16);
        scan({2}, chroma);
        scan({3}, chroma);
    } else {
        scan({1, 2, 3}, ((width + 15) / 16) * ((height + 15) / 16) * 6);
    }
    word(0xFFD9);
    return jpeg;
}

// A real 16 × 16 progressive JPEG whose frame header claims `width` × `height` pixels; its few
// scans end early, which decoders accept as a damaged file. Empty when the JPEG could not be
// written.
inline QByteArray progressiveJpegClaiming(int width, int height)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(small))
        return {};
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC2", 2));
    if (frame < 0)
        return {};
    // Marker (2), length (2), precision (1), then height and width, big-endian.
    jpeg[frame + 5] = char((height >> 8) & 0xFF);
    jpeg[frame + 6] = char(height & 0xFF);
    jpeg[frame + 7] = char((width >> 8) & 0xFF);
    jpeg[frame + 8] = char(width & 0xFF);
    return jpeg;
}

// A real 16 × 16 baseline JPEG whose frame header claims `size` (4:2:0, as Qt writes it), with
// `padding` zero bytes after its end marker: its scan is a few hundred bytes, however long the
// file. With `insideScan` the zeros come before the end marker instead, where they are coded
// data that runs out long before the blocks do. Empty when the JPEG could not be written.
inline QByteArray paddedJpegClaiming(QSize size, qint64 padding, bool insideScan = false)
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(qRgb(120, 90, 60));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    const qsizetype frame = writer.write(small) ? jpeg.indexOf(QByteArray("\xFF\xC0", 2)) : -1;
    if (frame < 0)
        return {};
    // Marker (2), length (2), precision (1), then height and width, big-endian.
    jpeg[frame + 5] = char((size.height() >> 8) & 0xFF);
    jpeg[frame + 6] = char(size.height() & 0xFF);
    jpeg[frame + 7] = char((size.width() >> 8) & 0xFF);
    jpeg[frame + 8] = char(size.width() & 0xFF);
    if (insideScan)
        return jpeg.chopped(2) + QByteArray(padding, '\0') + jpeg.right(2);
    return jpeg + QByteArray(padding, '\0');
}

} // namespace kc::test
