#include "app/model/machine/MachineControl.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/machine/GrblConnection.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/DesignBounds.h"
#include "app/model/editing/SheetFilter.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace kc {

namespace {

// An aim offset below this on both axes is taken as measuring noise.
constexpr double smallestAimCorrection = 0.25;

// The shift along one axis: the negated aim offset, kept so that the design stays between 0 and
// the side of the work area; a design larger than the work area stays at its lower limit.
double aimShift(double offset, double lowest, double highest, double side)
{
    const double lo = -lowest;
    const double hi = side - highest;
    return std::min(std::max(lo, hi), std::max(lo, -offset));
}

Point2 aimCorrection(const AppModel& model, bool faint)
{
    const Point2 offset = model.aimOffset();
    if (faint || (std::abs(offset.x) < smallestAimCorrection && std::abs(offset.y) < smallestAimCorrection))
        return {0, 0};
    const std::optional<Rect> bounds = designBounds(model);
    if (!bounds)
        return {0, 0};
    const MachineProfile& profile = model.profile();
    return {aimShift(offset.x, bounds->minX(), bounds->maxX(), profile.workWidth),
            aimShift(offset.y, bounds->minY(), bounds->maxY(), profile.workHeight)};
}

Document movedBy(Document design, Point2 shift)
{
    for (JobItem& item : design.items) {
        item.x += shift.x;
        item.y += shift.y;
    }
    return design;
}

QString twoDecimals(double value)
{
    return NumberText::toQString(NumberText::exactly(value, 2));
}

} // namespace

QCoro::Task<void> MachineControl::runFrameTask(QPointer<AppModel> model, GCodeGenerator generator, bool faint,
                                               std::shared_ptr<GrblConnection> connection, JobTaskHandle job)
{
    const Document design = sheetFilteredDocument(*model);
    const std::optional<double> power = faint ? std::optional<double>(model->faintPower()) : std::nullopt;
    const std::optional<double> feed =
        model->frameSpeed() > 0 ? std::optional<double>(model->frameSpeed()) : std::nullopt;

    GCodeLines lines;
    if (model->rotaryOn()) {
        // The burn's own extent decides the placement, so the frame lands where the burn will.
        const GeneratedJob burn = generator.generate(design);
        std::optional<GCodeLines> placed = placeOnRotary(burn.lines, generator.frame(design, power, feed), false);
        if (!placed)
            co_return;
        lines = std::move(*placed);
    } else {
        const Point2 shift = aimCorrection(*model, faint);
        std::optional<Rect> park = generator.burnedBounds(design);
        if (!park)
            park = designBounds(*model);
        lines = generator.frame(movedBy(design, shift), power, feed);
        if (park)
            lines.append((QStringLiteral("G0 X") + twoDecimals(park->midX() + shift.x) + QStringLiteral(" Y")
                          + twoDecimals(park->midY() + shift.y))
                             .toStdString());
        else
            lines.append("G0 X0 Y0");
    }
    co_await streamLines(std::move(connection), std::move(lines), {}, std::move(job));
}

} // namespace kc
