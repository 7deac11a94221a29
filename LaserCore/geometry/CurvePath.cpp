#include "LaserCore/geometry/CurvePath.h"

#include <QPainterPath>

namespace kc {

CurvePath CurvePath::fromPainterPath(const QPainterPath& path)
{
    CurvePath result;
    Point2 subpathStart;
    bool open = false;
    auto closeIfBackAtStart = [&] {
        if (open && !result.elements.empty() && result.elements.back().kind != Kind::move
            && result.elements.back().to == subpathStart)
            result.close();
    };
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element element = path.elementAt(i);
        const Point2 point(element.x, element.y);
        switch (element.type) {
        case QPainterPath::MoveToElement:
            closeIfBackAtStart();
            result.moveTo(point);
            subpathStart = point;
            open = true;
            break;
        case QPainterPath::LineToElement:
            result.lineTo(point);
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 < count) {
                const QPainterPath::Element second = path.elementAt(i + 1);
                const QPainterPath::Element end = path.elementAt(i + 2);
                result.cubicTo(point, Point2(second.x, second.y), Point2(end.x, end.y));
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break; // consumed with its curve
        }
    }
    closeIfBackAtStart();
    return result;
}

} // namespace kc
