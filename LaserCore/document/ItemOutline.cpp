#include "LaserCore/document/ItemOutline.h"

#include "LaserCore/document/Shapes.h"

namespace kc::ItemOutline {

std::vector<Polyline> shapeInBox(const JobItem& item)
{
    const auto* shape = std::get_if<ShapeContent>(&item.content);
    if (!shape)
        return {};
    if (item.cornerRadius)
        return {Shapes::roundedRectangle(item.frame(), *item.cornerRadius)};
    return Shapes::place(shape->paths, item.frame());
}

} // namespace kc::ItemOutline
