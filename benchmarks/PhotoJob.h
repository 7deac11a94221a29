/*
 * Builds a repeatable raster job from fixed numbers. photo() makes the JPEG, photoDocument()
 * places whatever JPEG bytes it is given as one image item on one layer, and bigBed() describes
 * the machine; they don't call each other, so a caller combines them.
 */
#pragma once

// The photo job of the photo benchmark: a 300 × 300 mm picture at 0.07 mm (about 4286 × 4286
// pixels), Stucki dithering, on a 400 mm bed. Shared with the test that keeps its output fixed.

#include "LaserCore/document/Document.h"
#include "LaserCore/profiles/MachineProfile.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <random>

namespace PhotoJob {

// A photo-like picture: smooth shading, fine detail and sensor noise, as a JPEG.
inline QByteArray syntheticPhoto(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
    // The fixed seed repeats the same noise on each run.
    std::mt19937 noise(7);
    std::normal_distribution<double> grain(0, 6);
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double u = double(x) / side;
            const double v = double(y) / side;
            const double shade = 128 + 90 * std::sin(6 * u + 3 * v) * std::cos(4 * v - 2 * u);
            const double detail = 20 * std::sin(x * 0.15) * std::sin(y * 0.11);
            // Each call draws fresh grain, so the noise differs between channels. Shade, detail
            // and offset together stay within 3 to 248, but the grain is unbounded, hence the
            // clamp.
            auto channel = [&](double offset) {
                return std::clamp(static_cast<int>(shade + detail + offset + grain(noise)), 0, 255);
            };
            line[x] = qRgb(channel(10), channel(0), channel(-15));
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return jpeg;
}

inline kc::Document photoDocument(const QByteArray& photo)
{
    kc::Layer layer;
    layer.id = QUuid::createUuid();
    layer.name = QStringLiteral("Photo");
    layer.mode = kc::LayerMode::image;
    layer.powerPercent = 60;
    layer.speed = 6000;
    layer.lineInterval = 0.07;
    layer.dither = kc::DitherMethod::stucki;

    kc::JobItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("Portrait");
    item.layerID = layer.id;
    item.content = kc::ImageContent{photo, {}};
    // From 50 mm, 300 mm of picture ends at 350, which leaves 50 mm free on the 400 mm bed.
    item.x = 50;
    item.y = 50;
    item.width = 300;
    item.height = 300;

    kc::Document document;
    document.layers = {layer};
    document.items = {item};
    return document;
}

inline kc::MachineProfile bigBed()
{
    kc::MachineProfile profile;
    profile.id = QStringLiteral("bench");
    profile.workWidth = 400;
    profile.workHeight = 400;
    profile.maxSpindle = 1000;
    return profile;
}

inline const QByteArray& photo()
{
    // The first call pays for drawing and encoding; later calls return the same bytes.
    static const QByteArray bytes = syntheticPhoto(3000);
    return bytes;
}

} // namespace PhotoJob
