#pragma once

#include "LaserCore/document/ItemContent.h"
#include "LaserCore/document/PenPath.h"
#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/geometry/Rect.h"
#include "LaserCore/document/TextStyle.h"
#include "LaserCore/document/VectorPath.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace kc {

// One object on the bed. Placement: (x, y) is the minimum corner of the unrotated frame; flips
// mirror about the frame's centre lines first, then the rotation turns about the frame's centre.
struct JobItem {
    QUuid id;
    QString name;
    QUuid layerID;
    ItemContent content;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    double rotation = 0; // degrees, anticlockwise
    bool flipX = false;
    bool flipY = false;
    std::optional<QUuid> groupID;
    bool hidden = false;
    TextStyle textStyle;
    std::optional<PenPath> pen;
    std::optional<int> sheet;
    std::optional<std::vector<Polyline>> clip; // unit coordinates of the frame
    std::optional<double> cornerRadius;        // mm; a rounded rectangle replaces the paths
    std::optional<std::vector<VectorPath>> nodes;

    bool operator==(const JobItem&) const = default;

    bool isImage() const { return std::holds_alternative<ImageContent>(content); }
    bool isShape() const { return std::holds_alternative<ShapeContent>(content); }
    bool isText() const { return std::holds_alternative<TextContent>(content); }

    Rect frame() const { return Rect(x, y, width, height); }

    // Rotation modulo 360 is not 0 (a rotation that is not a number counts as not 0), or a flip.
    bool isTransformed() const;

    // transform() for many points of one item: the centre and the turn are worked out once.
    class Transform {
    public:
        explicit Transform(const JobItem& item);
        Point2 operator()(Point2 local) const
        {
            double dx = local.x - centre_.x;
            double dy = local.y - centre_.y;
            if (flipX_)
                dx = -dx;
            if (flipY_)
                dy = -dy;
            return {centre_.x + dx * cosine_ - dy * sine_, centre_.y + dx * sine_ + dy * cosine_};
        }

    private:
        Point2 centre_;
        double cosine_;
        double sine_;
        bool flipX_;
        bool flipY_;
    };

    // Item-local point (as if neither rotated nor flipped) to the bed, and back.
    Point2 transform(Point2 local) const;
    Point2 untransform(Point2 bed) const;

    // Axis-aligned box of the rotated, flipped frame on the bed.
    Rect bounds() const;

    // The clip mask on the bed; absent when the item has no clip.
    std::optional<std::vector<Polyline>> clipOnBed() const;

    // Bed outlines in unit coordinates of this item's frame (the inverse of clipOnBed).
    std::vector<Polyline> unitClip(const std::vector<Polyline>& bedOutlines) const;

    // The outline as editable Bézier paths in box coordinates (the frame as if neither rotated
    // nor flipped); absent for items that cannot be point-edited (pictures, text, text on a path).
    std::optional<std::vector<VectorPath>> editableOutline() const;

    // Stores edited paths (box coordinates): rewrites the burnable outline, keeps the nodes for
    // the next edit and refits the frame so the outline stays where it was on the bed.
    void setOutline(const std::vector<VectorPath>& paths);
};

std::size_t qHash(const JobItem& item, std::size_t seed = 0) noexcept;

// The copies with their text-on-path references moved from the sources to the copies made of
// them (copies and sources pair up by position).
std::vector<JobItem> relinkingText(std::vector<JobItem> copies, const std::vector<JobItem>& sources);

} // namespace kc

template <>
struct std::hash<kc::JobItem> : kc::HashByQHash<kc::JobItem> {};
