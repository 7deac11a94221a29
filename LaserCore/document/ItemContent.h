#pragma once

#include "LaserCore/document/ImageAdjustments.h"
#include "LaserCore/geometry/PolylineList.h"

#include <QByteArray>
#include <QString>

#include <variant>
#include <vector>

namespace kc {

// Vector outlines; their own coordinates only give the shape, the item's frame gives size and place.
// The points are shared between copies (a design, its undo steps, a save and the canvas hold one
// set of them) and copied only when a copy is changed.
struct ShapeContent {
    PolylineList paths;
    bool operator==(const ShapeContent&) const = default;
};

// The bytes of an encoded picture file (implicitly shared, so copies of a design are cheap) and
// its tone adjustments.
struct ImageContent {
    QByteArray data;
    ImageAdjustments adjustments;
    bool operator==(const ImageContent&) const = default;
};

// Characters (lines separated by line feeds) and the font's PostScript name.
struct TextContent {
    QString text;
    QString fontName;
    bool operator==(const TextContent&) const = default;
};

// What an item holds.
using ItemContent = std::variant<ShapeContent, ImageContent, TextContent>;

std::size_t qHash(const ShapeContent& shape, std::size_t seed = 0) noexcept;
// The picture's bytes are hashed whole (equal pictures are equal byte for byte).
std::size_t qHash(const ImageContent& picture, std::size_t seed = 0) noexcept;
std::size_t qHash(const TextContent& text, std::size_t seed = 0) noexcept;

} // namespace kc
