#pragma once

// Small pictures painted in the tests themselves, and their encodings.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <functional>

namespace kc::test {

inline QImage painted(int width, int height, QColor background, const std::function<void(QPainter&)>& draw = {})
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(background);
    if (draw) {
        QPainter painter(&image);
        draw(painter);
    }
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format,
                          QImageIOHandler::Transformations transformation = QImageIOHandler::TransformationNone)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (transformation != QImageIOHandler::TransformationNone)
        writer.setTransformation(transformation);
    writer.write(image);
    return bytes;
}

inline QByteArray png(const QImage& image) { return encoded(image, "png"); }
inline QByteArray jpeg(const QImage& image) { return encoded(image.convertToFormat(QImage::Format_RGB32), "jpeg"); }

// JPEG data with an EXIF orientation tag (1 … 8) added; 6 means "shown turned a quarter clockwise".
inline QByteArray jpegWithOrientation(const QImage& image, char orientation)
{
    const QByteArray plain = jpeg(image);
    // APP1 segment: "Exif", a big-endian TIFF header and one IFD holding only the orientation.
    const char segment[] = {'\xFF', '\xE1', 0, 34, 'E', 'x', 'i', 'f', 0, 0,
                            'M', 'M', 0, 42, 0, 0, 0, 8,
                            0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0,
                            0, 0, 0, 0};
    return plain.left(2) + QByteArray(segment, sizeof segment) + plain.mid(2);
}

inline QImage decoded(const QByteArray& bytes) { return QImage::fromData(bytes); }

inline QByteArray formatOf(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).format();
}

inline const QByteArray notAPicture = QByteArrayLiteral("this is not a picture at all");

} // namespace kc::test
