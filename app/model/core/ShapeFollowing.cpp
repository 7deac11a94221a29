#include "app/model/core/ShapeFollowing.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "app/model/editing/TextItems.h"

#include <QHash>

namespace kc::ShapeFollowing {

namespace {

// Shapes by identifier, the first item with an identifier winning; built on first need.
class ShapeIndex {
public:
    explicit ShapeIndex(const std::vector<JobItem>& items) : items_(items) {}

    const JobItem* find(const QUuid& id)
    {
        if (!built_) {
            built_ = true;
            index_.reserve(qsizetype(items_.size()));
            // Backwards, so that the first item with an identifier is the one kept.
            for (auto item = items_.rbegin(); item != items_.rend(); ++item)
                index_.insert(item->id, &*item);
        }
        return index_.value(id, nullptr);
    }

private:
    const std::vector<JobItem>& items_;
    bool built_ = false;
    QHash<QUuid, const JobItem*> index_;
};

bool followsShape(const JobItem& item)
{
    const auto& onPath = item.textStyle.onPath;
    return onPath && onPath->shapeID && item.isText();
}

// The text item laid along `shape`'s longest outline; nothing when it cannot be laid out.
std::optional<JobItem> laidAlong(const JobItem& item, const JobItem& shape)
{
    const std::optional<Polyline> longest = TextItems::longestPath(GCodeGenerator::paths(shape));
    if (!longest)
        return std::nullopt;

    TextPath path = *item.textStyle.onPath;
    path.fontSize = TextItems::pathTextFontSize(item).value_or(path.fontSize);
    if (!path.reversed && !longest->closed)
        path.reversed = Shapes::readsReversed(path.path);
    path.path = *longest;

    TextStyle style = item.textStyle;
    style.onPath = std::move(path);
    const auto& text = std::get<TextContent>(item.content);
    const Rect bounds = Shapes::bounds(Shapes::textAlongPath(text.text, text.fontName, style));
    if (bounds.isNull())
        return std::nullopt;

    JobItem laid = item;
    laid.textStyle = std::move(style);
    laid.rotation = 0;
    laid.flipX = false;
    laid.flipY = false;
    laid.x = bounds.minX();
    laid.y = bounds.minY();
    laid.width = bounds.width;
    laid.height = bounds.height;
    return laid;
}

} // namespace

std::optional<Document> followShapes(const Document& design)
{
    ShapeIndex shapes(design.items);
    std::optional<Document> result;
    for (std::size_t index = 0; index < design.items.size(); ++index) {
        const JobItem& item = design.items[index];
        if (!followsShape(item))
            continue;
        const JobItem* shape = shapes.find(*item.textStyle.onPath->shapeID);
        if (!shape)
            continue;
        std::optional<JobItem> laid = laidAlong(item, *shape);
        if (!laid || *laid == item)
            continue;
        if (!result)
            result = design;
        result->items[index] = std::move(*laid);
    }
    return result;
}

} // namespace kc::ShapeFollowing
