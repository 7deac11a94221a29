#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/imaging/GrayBitmap.h"

#include <QByteArray>
#include <QImage>
#include <QUuid>

#include <map>
#include <optional>
#include <ostream>

// Texts in failure messages as text, not as lists of UTF-16 code units.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace kc {

inline void PrintTo(const Point2& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }

} // namespace kc

namespace kc::designsamples {

// The design with every identifier replaced by one that only says where it came from, so two
// results can be compared whole. Item layer links follow their layer.
inline Document withoutIds(Document document)
{
    std::map<QUuid, QUuid> renamed;
    for (std::size_t k = 0; k < document.layers.size(); ++k) {
        const QUuid stand(static_cast<uint>(k + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        renamed.emplace(document.layers[k].id, stand);
        document.layers[k].id = stand;
    }
    for (std::size_t k = 0; k < document.items.size(); ++k) {
        JobItem& item = document.items[k];
        item.id = QUuid(0, static_cast<ushort>(k + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0);
        const auto found = renamed.find(item.layerID);
        item.layerID = found == renamed.end() ? QUuid() : found->second;
    }
    return document;
}

// The picture's pixels as gray levels; absent when the bytes are not a picture.
inline std::optional<GrayBitmap> decodedGray(const QByteArray& bytes)
{
    const QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull())
        return std::nullopt;
    GrayBitmap bitmap(image.width(), image.height(), std::uint8_t{0});
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            bitmap.at(x, y) = image.constScanLine(y)[x];
    }
    return bitmap;
}

inline const Layer* layerOf(const Document& document, const JobItem& item) { return document.findLayer(item.layerID); }

} // namespace kc::designsamples
