#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace kc {

enum class LineAlignment { left, center, right };

namespace LineAlignments {
QString rawValue(LineAlignment alignment);
std::optional<LineAlignment> fromRawValue(const QString& raw);
// left: 0; center: (widest − width) × 0.5; right: widest − width.
double offset(LineAlignment alignment, double width, double widest);
} // namespace LineAlignments

// Text laid out along a path.
struct TextPath {
    Polyline path;
    double fontSize = 0;
    double align = 0.5;                // where the text sits along the path (0.5 centres it)
    int side = 1;                      // >0 one side of the line, 0 centred on it, <0 the other
    std::optional<QUuid> shapeID;      // the shape item the path was taken from
    std::optional<bool> reversed;      // forces the reading direction when present

    bool operator==(const TextPath&) const = default;
};

std::size_t qHash(const TextPath& textPath, std::size_t seed = 0) noexcept;

// Decoration and layout of a text item.
struct TextStyle {
    bool underline = false;
    bool strikethrough = false;
    double curve = 0;                  // degrees of arc; 0 keeps the text straight
    std::optional<TextPath> onPath;
    LineAlignment alignment = LineAlignment::center;

    bool operator==(const TextStyle&) const = default;

    bool isPlain() const { return *this == TextStyle{}; }
    bool hasBars() const { return underline || strikethrough; }
};

std::size_t qHash(const TextStyle& style, std::size_t seed = 0) noexcept;

} // namespace kc

template <>
struct std::hash<kc::TextPath> : kc::HashByQHash<kc::TextPath> {};
template <>
struct std::hash<kc::TextStyle> : kc::HashByQHash<kc::TextStyle> {};
