#pragma once

#include "app/model/designs/DesignArtwork.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

namespace kc::test {

// A drawing of one 40 × 30 mm filled rectangle, standing in for the mascot.
inline QByteArray mascotDrawing(double width = 40, double height = 30)
{
    const QString w = QString::number(width);
    const QString h = QString::number(height);
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1mm\" height=\"%2mm\" "
                          "viewBox=\"0 0 %1 %2\"><rect width=\"%1\" height=\"%2\" fill=\"#000\"/></svg>")
        .arg(w, h)
        .toUtf8();
}

// A 16 × 16 gray square as PNG bytes, standing in for the detailed picture.
inline QByteArray samplePNG()
{
    QImage image(16, 16, QImage::Format_Grayscale8);
    image.fill(100);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Artwork whose resources are exactly the given bytes (nothing: missing).
inline DesignArtwork artwork(std::optional<QByteArray> mascot = mascotDrawing(),
                             std::optional<QByteArray> sample = samplePNG())
{
    return DesignArtwork::from(ResourceLookup([mascot, sample](const QString& name) -> std::optional<QByteArray> {
        if (name == DesignArtwork::mascotResource)
            return mascot;
        if (name == DesignArtwork::sampleResource)
            return sample;
        return std::nullopt;
    }));
}

} // namespace kc::test
