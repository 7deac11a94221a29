#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>

namespace kc::bench {

// A warm subject, the ellipse of `radii` around `centre`, on a background graded from a pale sky
// at the top to brown at the bottom, painted antialiased.
inline QImage subjectOnSky(QSize size, QPointF centre, QSizeF radii)
{
    QImage image(size, QImage::Format_RGB32);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(170, 190, 210));
    sky.setColorAt(1, QColor(120, 110, 90));
    QPainter painter(&image);
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(160, 70, 40));
    painter.drawEllipse(centre, radii.width(), radii.height());
    return image;
}

// A picture as the bytes of a file of `format` ("PNG", "JPEG"); `quality` is the writer's (its
// default when negative).
inline QByteArray imageBytes(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// Adds sensor-like noise (the same every run) to a painted picture and gives it as JPEG bytes,
// so that the benchmarks decode something that compresses like a camera's photo. `quality` is the
// JPEG writer's (its default when negative).
inline QByteArray noisyJpeg(QImage image, int quality = -1)
{
    QRandomGenerator noise(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(noise.bounded(13)) - 6;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                           std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

} // namespace kc::bench
