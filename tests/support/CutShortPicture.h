#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QSize>

namespace kc::test {

// A real picture file in `format` of noise (so that the pixels make up most of the file), whole.
inline QByteArray noisePicture(const char* format, QSize size = {300, 200})
{
    QImage image(size, QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, 0xff000000u | (state >> 8));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// The same file cut off halfway through: its header still tells its size.
inline QByteArray cutShortPicture(const char* format, QSize size = {300, 200})
{
    const QByteArray whole = noisePicture(format, size);
    return whole.left(whole.size() / 2);
}

} // namespace kc::test
