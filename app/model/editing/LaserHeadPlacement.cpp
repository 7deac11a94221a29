/*
 * Shifts items so that their centre comes under the laser head, as far as the work area lets them.
 * Each operation needs a status from the model, works out a clamped position per axis, stores the
 * result in a batch and logs a note if the clamp left it off target. The single item is clamped by
 * its own frame. The whole design is aimed by the rectangle that burns but clamped by the
 * rectangle of the design, so the two must not be mixed up.
 */
#include "app/model/editing/LaserHeadPlacement.h"

#include "LaserCore/gcode/GCodeGenerator.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/DesignBounds.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/SheetFilter.h"

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

// Further than this from the head (mm) is worth telling.
constexpr double closeEnough = 0.5;

void sayWhenShort(AppModel& model, bool farFromHead)
{
    if (farFromHead)
        model.log(QStringLiteral("Moved as close to the laser head as the work area allows."));
}

// The wanted start of a burn of `size` centred on `target` along an axis of length `limit`.
double wantedStart(double target, double size, double limit)
{
    const double start = target - size / 2;
    if (start <= 0)
        return 0;
    // With a target of 290, a size of 40 and a limit of 300 the centred start 270 is cut to 260. A
    // size above the limit falls through to 0.
    if (limit - size >= 0)
        return std::min(limit - size, start);
    return 0;
}

} // namespace

LaserHeadPlacement::LaserHeadPlacement(AppModel& model)
    : model_(model)
{
}

void LaserHeadPlacement::moveItemToLaserHead()
{
    std::optional<JobItem> item = Selection::selectedItem(model_);
    const std::optional<GrblStatus>& status = model_.status();
    if (!item || !status)
        return;
    const double hx = status->machineX;
    const double hy = status->machineY;
    const MachineProfile& profile = model_.profile();
    // The inner maximum keeps the upper limit at 0 for an item larger than the work area, which
    // then starts at 0 instead of at a negative position.
    item->x = std::min(std::max(hx - item->width / 2, 0.0), std::max(profile.workWidth - item->width, 0.0));
    item->y = std::min(std::max(hy - item->height / 2, 0.0), std::max(profile.workHeight - item->height, 0.0));
    // Measured after clamping: with the head at 10 a 40 mm wide item stops at 0, its centre at 20,
    // which is 10 mm off and gets the note.
    const bool farFromHead = std::abs(item->x + item->width / 2 - hx) > closeEnough
                        || std::abs(item->y + item->height / 2 - hy) > closeEnough;

    const AppModel::Batch batch(model_);
    Selection(model_).setSelectedItem(item);
    sayWhenShort(model_, farFromHead);
}

void LaserHeadPlacement::centerDesignOnLaser()
{
    const std::optional<GrblStatus>& status = model_.status();
    if (!status)
        return;
    const MachineProfile& profile = model_.profile();
    GCodeGenerator generator(profile);
    generator.overscan = 2.5;
    generator.imageScanAlongY = false;
    generator.rapidFeed = 6000;
    const std::optional<Rect> design = designBounds(model_);
    std::optional<Rect> burned = generator.burnedBounds(sheetFilteredDocument(model_));
    // When nothing would burn, the design's own bounds are centred instead.
    if (!burned)
        burned = design;
    if (!burned || !design)
        return;

    // With the rotary on the head's position plays no part in the target, though the check above
    // still requires a status.
    const Point2 target = model_.rotaryOn()
                              ? rotarySurfaceRect(model_).center()
                              : Point2(status->machineX + model_.aimOffset().x, status->machineY + model_.aimOffset().y);
    const auto shift = [](double target, double burnedMin, double burnedSize, double designMin, double designMax,
                          double limit) {
        // For target 100, a burn from 20 of size 40, a design from 0 to 250 and a limit of 300,
        // the wanted shift is 80 - 20 = 60, but the design's far edge allows only 50.
        const double wanted = wantedStart(target, burnedSize, limit) - burnedMin;
        // The whole design stays inside; one larger than the work area ends at 0.
        return std::min(std::max(wanted, -designMin), std::max(-designMin, limit - designMax));
    };
    const double dx = shift(target.x, burned->minX(), burned->width, design->minX(), design->maxX(), profile.workWidth);
    const double dy =
        shift(target.y, burned->minY(), burned->height, design->minY(), design->maxY(), profile.workHeight);

    Document moved = model_.documentToEdit();
    for (JobItem& item : moved.items) {
        item.x += dx;
        item.y += dy;
    }
    // `burned` still holds the bounds from before the move, hence the added shift.
    const bool farFromHead =
        std::abs(burned->midX() + dx - target.x) > closeEnough || std::abs(burned->midY() + dy - target.y) > closeEnough;

    const AppModel::Batch batch(model_);
    model_.setDocument(std::move(moved));
    sayWhenShort(model_, farFromHead);
}

} // namespace kc
