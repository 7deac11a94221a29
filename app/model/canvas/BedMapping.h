#pragma once

#include "LaserCore/geometry/Point2.h"
#include "LaserCore/geometry/Rect.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>

namespace kc {

// The one mapping between the bed (millimetres, origin at the front-left corner, Y away from the
// user) and the canvas (points, origin at the top-left corner, Y down). Made afresh for every
// layout and handed by value to everything that draws or hit-tests.
struct BedMapping {
    double scale = 1;  // points per millimetre
    QPointF origin;    // where the bed's back-left corner (x 0, y bedHeight) stands in the view
    double bedHeight = 0; // mm

    bool operator==(const BedMapping&) const = default;

    QPointF viewPoint(Point2 bed) const
    {
        return {origin.x() + bed.x * scale, origin.y() + (bedHeight - bed.y) * scale};
    }
    Point2 bedPoint(QPointF view) const
    {
        return {(view.x() - origin.x()) / scale, bedHeight - (view.y() - origin.y()) / scale};
    }

    // A length in millimetres as points, and a screen distance in points as millimetres.
    double points(double millimetres) const { return millimetres * scale; }
    double millimetres(double points) const { return points / scale; }

    // A drag's offset in points as a move on the bed (the view's y grows downwards).
    Point2 bedOffset(QPointF translation) const { return {translation.x() / scale, -translation.y() / scale}; }

    QRectF viewRect(const Rect& bed) const
    {
        return {origin.x() + bed.minX() * scale, origin.y() + (bedHeight - bed.maxY()) * scale, bed.width * scale,
                bed.height * scale};
    }
    // A rectangle of the view (a marquee) on the bed; its y is the front edge.
    Rect bedRect(const QRectF& view) const
    {
        const QRectF r = view.normalized();
        return Rect((r.left() - origin.x()) / scale, bedHeight - (r.bottom() - origin.y()) / scale,
                    r.width() / scale, r.height() / scale);
    }

    // Bed millimetres to view points, for a painter that draws in bed millimetres.
    QTransform transform() const
    {
        return QTransform(scale, 0, 0, -scale, origin.x(), origin.y() + bedHeight * scale);
    }
};

} // namespace kc
