#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/document/Shapes.h"

#include <QUuid>

namespace kc::test {

// A 10 mm square at (x, y) on the design's first layer.
inline JobItem square(const Document& design, double x, double y)
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = "Square";
    item.layerID = design.layers.front().id;
    item.content = ShapeContent{Shapes::rectangle(1, 1)};
    item.x = x;
    item.y = y;
    item.width = 10;
    item.height = 10;
    return item;
}

// `count` squares in a row.
inline Document squares(int count)
{
    Document design;
    design.layers = Document::defaultLayers();
    for (int index = 0; index < count; ++index)
        design.items.push_back(square(design, 12.0 * index, 0));
    return design;
}

inline Document moved(Document design, std::size_t index, double dx)
{
    design.items.at(index).x += dx;
    return design;
}

} // namespace kc::test
