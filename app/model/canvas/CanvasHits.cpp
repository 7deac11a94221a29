#include "app/model/canvas/CanvasHits.h"

namespace kc::CanvasHits {

std::optional<QUuid> itemAt(const std::vector<JobItem>& items, Point2 point, double tolerance)
{
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        if (item->hidden)
            continue;
        const Rect bounds = item->bounds().standardised();
        if (bounds.isNull())
            continue;
        if (point.x >= bounds.minX() - tolerance && point.x <= bounds.maxX() + tolerance
            && point.y >= bounds.minY() - tolerance && point.y <= bounds.maxY() + tolerance)
            return item->id;
    }
    return std::nullopt;
}

} // namespace kc::CanvasHits
