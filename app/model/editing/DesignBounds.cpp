#include "app/model/editing/DesignBounds.h"

#include "LaserCore/gcode/Rotary.h"
#include "app/model/core/AppModel.h"

#include <algorithm>

namespace kc {

std::optional<Rect> designBounds(const Document& document)
{
    Rect bounds = Rect::nullRect();
    for (const JobItem& item : document.items)
        bounds = bounds.united(item.bounds());
    if (bounds.isNull())
        return std::nullopt;
    return bounds;
}

std::optional<Rect> designBounds(const AppModel& model)
{
    return designBounds(model.document());
}

Rect rotarySurfaceRect(double workWidth, double workHeight, double rotaryLength, double rotaryDiameter)
{
    const double length = std::min(std::max(rotaryLength, 10.0), workWidth);
    const double around = std::min(Rotary::circumference(std::max(rotaryDiameter, 0.0)), workHeight);
    return Rect((workWidth - length) / 2, (workHeight - around) / 2, length, around);
}

Rect rotarySurfaceRect(const AppModel& model)
{
    const MachineProfile& profile = model.profile();
    return rotarySurfaceRect(profile.workWidth, profile.workHeight, model.rotaryLength(), model.rotaryDiameter());
}

} // namespace kc
