/*
 * Scales the target items about their common centre to the largest size that fits both the
 * material less its margins and the work area, then redraws the material's outline around them.
 * Outlines of earlier fits are collected first, since they must not count as targets or widen the
 * bounds. Scale factors for the work area and for the material each way round decide the size and
 * the turn. Items change only on a copy, stored at the end, so an early return leaves them as they
 * were.
 */
#include "app/model/editing/MaterialFit.h"

#include "LaserCore/document/Shapes.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/BurnModes.h"
#include "app/model/editing/Selection.h"

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

// Scale factors closer than this count as equal, so the material stays the way it was entered.
constexpr double tie = 0.001;

} // namespace

MaterialFit::MaterialFit(AppModel& model)
    : model_(model)
{
}

bool MaterialFit::fitToMaterial(bool onlySelected, bool showMaterial, double materialWidth, double materialHeight,
                                double margin)
{
    const Document& current = model_.document();
    ItemIDs outlines;
    for (const JobItem& item : current.items) {
        // Both tests are needed: an item that merely has this name but is not a guide stays an
        // ordinary target.
        if (item.name == QLatin1String(materialName) && BurnModes::burnAs(current, item) == BurnAs::guide)
            outlines.insert(item.id);
    }

    const ItemIDs selected = Selection::selectedIDs(model_);
    // Asking for the selected items with nothing selected fits the whole design.
    const bool allItems = !onlySelected || selected.isEmpty();
    const auto isTarget = [&](const JobItem& item) {
        return !outlines.contains(item.id) && (allItems || selected.contains(item.id));
    };

    Rect bounds = Rect::nullRect();
    for (const JobItem& item : current.items) {
        if (isTarget(item))
            bounds = bounds.united(item.bounds());
    }
    // Written as negated comparisons so that a size that is not a number is refused too, before
    // the divisions below.
    if (bounds.isNull() || !(bounds.width > 0) || !(bounds.height > 0))
        return false;

    const MachineProfile& profile = model_.profile();
    const double w = bounds.width;
    const double h = bounds.height;
    const double spaceWide = materialWidth - 2 * margin;
    const double spaceHigh = materialHeight - 2 * margin;
    const double sWork = std::min(profile.workWidth / w, profile.workHeight / h);
    const double sMat = std::min(spaceWide / w, spaceHigh / h);
    // A turn swaps the sides compared; the items are never rotated. A 100 x 50 design on 200 x 300
    // material with margin 10 gets 1.8 unturned and 2.8 turned.
    const double sTurn = std::min(spaceWide / h, spaceHigh / w);

    // Both ways are capped by the work area first, so the material is not turned for a gain the
    // laser could not use.
    const bool turned = std::min(sWork, sTurn) > std::min(sWork, sMat) + tie;
    const AppModel::Batch batch(model_);
    model_.setFitTurnedMaterial(turned);

    const double sChosen = turned ? sTurn : sMat;
    const double s = std::min(sWork, sChosen);
    // A scale that is not a finite number would put infinities into the design, which could
    // then not be saved.
    if (!(s > 0) || !std::isfinite(s))
        return false;

    const double halfWide = w * s / 2;
    const double halfHigh = h * s / 2;
    // As `s` is at most `sWork`, half the scaled width never exceeds half the work area, which
    // keeps the lower limit at or below the upper one.
    const double cx = std::min(std::max(bounds.midX(), halfWide), profile.workWidth - halfWide);
    const double cy = std::min(std::max(bounds.midY(), halfHigh), profile.workHeight - halfHigh);

    Document design = current;
    for (JobItem& item : design.items) {
        if (!isTarget(item))
            continue;
        item.x = (item.x - bounds.midX()) * s + cx;
        item.y = (item.y - bounds.midY()) * s + cy;
        item.width *= s;
        item.height *= s;
    }
    if (!outlines.isEmpty()) {
        std::erase_if(design.items, [&outlines](const JobItem& item) { return outlines.contains(item.id); });
    }

    if (showMaterial) {
        const double width = turned ? materialHeight : materialWidth;
        const double height = turned ? materialWidth : materialHeight;
        JobItem outline;
        outline.id = QUuid::createUuid();
        outline.name = QLatin1String(materialName);
        outline.layerID = BurnModes::layerForBurnAs(model_, design, BurnAs::guide);
        outline.content = ShapeContent{Shapes::rectangle(width, height)};
        // The outline shares the items' centre and is not clamped, so material larger than the
        // work area reaches past its edges.
        outline.x = cx - width / 2;
        outline.y = cy - height / 2;
        outline.width = width;
        outline.height = height;
        outline.cornerRadius = 0;
        design.items.insert(design.items.begin(), std::move(outline));
    }

    model_.setDocument(std::move(design));
    // With `sChosen` 2.8 and `sWork` 2 the scale is 2 and the result is true; when the material is
    // the limit, both are equal and it is false.
    return (sChosen - tie) > s;
}

} // namespace kc
