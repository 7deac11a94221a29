#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/gcode/GCodeLines.h"
#include "LaserCore/profiles/MachineProfile.h"

#include <QUuid>

#include <ostream>
#include <string>
#include <vector>

namespace kc {

inline void PrintTo(const Point2& p, std::ostream* out)
{
    *out << "(" << p.x << ", " << p.y << ")";
}

inline void PrintTo(const Polyline& outline, std::ostream* out)
{
    *out << (outline.closed ? "closed[" : "open[");
    for (const Point2& p : outline.points)
        *out << " (" << p.x << ", " << p.y << ")";
    *out << " ]";
}

} // namespace kc

namespace kc::fixtures {

// A machine with a 400 × 400 mm bed, S1000 at full power and no acceleration.
inline MachineProfile testMachine()
{
    MachineProfile profile;
    profile.id = QStringLiteral("test-machine");
    profile.displayName = QStringLiteral("Test Machine");
    profile.workWidth = 400;
    profile.workHeight = 400;
    profile.maxSpindle = 1000;
    return profile;
}

inline Layer makeLayer(const QString& name, LayerMode mode, double power, double speed)
{
    Layer layer;
    layer.id = QUuid::createUuid();
    layer.name = name;
    layer.mode = mode;
    layer.powerPercent = power;
    layer.speed = speed;
    layer.passes = 1;
    layer.bidirectional = true;
    return layer;
}

// A shape item whose frame is the bounds of `outlines`, so its outlines land where they are.
inline JobItem shapeItem(const QString& name, const Layer& layer, std::vector<Polyline> outlines)
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.layerID = layer.id;
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    for (const Polyline& outline : outlines) {
        for (const Point2& p : outline.points) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
    }
    item.x = minX;
    item.y = minY;
    item.width = maxX - minX;
    item.height = maxY - minY;
    item.content = ShapeContent{std::move(outlines)};
    return item;
}

inline Polyline rectangle(double x0, double y0, double x1, double y1, bool clockwise = false)
{
    if (clockwise)
        return Polyline{{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}, true};
    return Polyline{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true};
}

inline JobItem rectangleItem(const QString& name, const Layer& layer, double x0, double y0, double x1, double y1)
{
    return shapeItem(name, layer, {rectangle(x0, y0, x1, y1)});
}

// "G21 / G90 / M5 S0" → {"G21", "G90", "M5 S0"}: an expected job fits on one line of a table.
inline std::vector<std::string> slashed(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t stop = text.find(" / ", start);
        lines.push_back(text.substr(start, stop == std::string::npos ? std::string::npos : stop - start));
        if (stop == std::string::npos)
            return lines;
        start = stop + 3;
    }
}

inline std::vector<std::string> lines(const GCodeLines& lines)
{
    return lines.toVector();
}

} // namespace kc::fixtures
