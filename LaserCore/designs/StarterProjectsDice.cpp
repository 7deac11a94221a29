// The finger-jointed dice: six faces that press together into a cube, pips engraved outside.
#include "LaserCore/base/Rounding.h"
#include "LaserCore/designs/CellGrid.h"
#include "LaserCore/designs/StarterProjects.h"
#include "LaserCore/designs/StarterProjectsParts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kc::StarterProjects {

namespace {

// The axis each face is perpendicular to (faces 1 to 6); opposite faces share one.
constexpr std::array<int, 6> faceAxis{2, 0, 1, 1, 0, 2};

// Pip centres in steps of the offset from the face's centre, in burning order.
struct PipStep {
    int x = 0;
    int y = 0;
};
const std::array<std::vector<PipStep>, 6> pipSteps{{
    {{0, 0}},
    {{-1, 1}, {1, -1}},
    {{-1, 1}, {0, 0}, {1, -1}},
    {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}},
    {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}},
    {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}},
}};

void requireFace(int face)
{
    if (face < 1 || face > 6)
        throw std::invalid_argument("A dice face is numbered 1 to 6");
}

Layer dotsLayer(const MachineProfile& profile)
{
    Layer layer = DesignParts::layer(QStringLiteral("Dots"), LayerMode::fill, 80, 2000);
    if (const MaterialPreset* preset = parts::firstPreset(profile, QStringLiteral("Basswood"), LayerMode::fill))
        layer.apply(*preset);
    return layer;
}

Polyline moved(Polyline outline, Point2 shift)
{
    for (Point2& p : outline.points)
        p = p + shift;
    return outline;
}

} // namespace

Polyline diceFace(double size, double sheet, int face)
{
    requireFace(face);
    const double finger = (size - 2 * sheet) / 5;
    std::vector<double> bounds{0, sheet};
    for (int k = 1; k <= 4; ++k)
        bounds.push_back(sheet + k * finger);
    bounds.push_back(size - sheet);
    bounds.push_back(size);

    // Along every edge the two faces that meet there take complementary places: `across` is the
    // axis of the faces met along the bottom and top edges, `beside` of those along the sides.
    const int axis = faceAxis[std::size_t(face - 1)];
    const int across = axis == 2 ? 1 : 2;
    const int beside = axis == 0 ? 1 : 0;
    return CellGrid::traceCells(bounds, bounds, 0.05, 0.05, [=](int i, int j) {
        const bool sideColumn = i == 0 || i == 6;
        const bool sideRow = j == 0 || j == 6;
        if (!sideColumn && !sideRow)
            return true;
        if (sideColumn && sideRow)
            return axis == 2;
        if (sideRow)
            return axis == (i % 2 == 1 ? std::max(axis, across) : std::min(axis, across));
        return axis == (j % 2 == 1 ? std::max(axis, beside) : std::min(axis, beside));
    });
}

std::vector<Polyline> diceDots(double size, int face)
{
    requireFace(face);
    const double middle = 0.5 * size;
    const double offset = 0.24 * size;
    const double radius = 0.075 * size;
    std::vector<Polyline> pips;
    for (const PipStep& step : pipSteps[std::size_t(face - 1)]) {
        const Point2 centre(middle + step.x * offset, middle + step.y * offset);
        Polyline pip;
        pip.closed = true;
        for (int k = 0; k < 96; ++k) {
            const double angle = 2 * std::numbers::pi * k / 96;
            pip.points.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
        }
        pips.push_back(std::move(pip));
    }
    return pips;
}

Document diceDocument(const Layer& dots, const Layer& cut, double sheet)
{
    std::vector<Polyline> outlines, pips;
    for (int face = 1; face <= 6; ++face) {
        const Point2 shift(((face - 1) % 3) * 34.0, ((face - 1) / 3) * 34.0);
        outlines.push_back(moved(diceFace(diceSizeMM, sheet, face), shift));
        for (const Polyline& pip : diceDots(diceSizeMM, face))
            pips.push_back(moved(pip, shift));
    }
    // The pips keep their place on the faces.
    const Rect pieces = parts::boundsOf(outlines);
    const Rect dotBounds = parts::boundsOf(pips);
    return DesignParts::document(
        {dots, cut}, {parts::shapeAt(QStringLiteral("Dice dots"), dots, std::move(pips), dotBounds.minX() - pieces.minX(),
                                     dotBounds.minY() - pieces.minY()),
                      parts::shapeAt(QStringLiteral("Dice pieces"), cut, std::move(outlines), 0, 0)});
}

Document makeDice(const MachineProfile& profile, const std::optional<QByteArray>&)
{
    Layer dots = dotsLayer(profile);
    // The pips of the 3 mm dice run at 8/7 of the preset's speed, in whole mm/min.
    dots.speed = roundHalfAwayFromZero(dots.speed * 8 / 7);
    return diceDocument(dots, cutLayer(profile, diceSheetMM), diceSheetMM);
}

Document makeThinDice(const MachineProfile& profile, const std::optional<QByteArray>&)
{
    return diceDocument(dotsLayer(profile), cutLayer(profile, diceThinSheetMM), diceThinSheetMM);
}

} // namespace kc::StarterProjects
