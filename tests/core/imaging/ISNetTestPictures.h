/*
 * Builds a two-colour photo and encodes pictures as lossless PNG bytes in memory.
 */
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace kc::test {

inline QByteArray pngOf(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}

// Left half red, right half blue.
inline QImage halves(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // An odd width gives blue the extra column: 5 pixels are 2 red and 3 blue.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    return image;
}

} // namespace kc::test
