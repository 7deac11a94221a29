// The Dara knot as a puzzle of its twelve bands, and engraved on a 3 × 3 jigsaw.
#include "LaserCore/designs/Puzzle.h"
#include "LaserCore/designs/StarterProjects.h"
#include "LaserCore/designs/StarterProjectsParts.h"
#include "LaserCore/document/Shapes.h"

namespace kc::StarterProjects {

namespace {

// The jigsaw's seed: the same jigsaw is cut every time.
constexpr std::uint64_t jigsawSeed = 7;

// What is marked on the wood rather than cut through: engraving settings, but traced as lines.
Layer markingLayer(const MachineProfile& profile, const QString& name)
{
    Layer layer = DesignParts::layer(name, LayerMode::line, 80, 2000);
    if (const MaterialPreset* preset = parts::firstPreset(profile, QStringLiteral("Basswood"), LayerMode::fill))
        layer.apply(*preset);
    return layer;
}

std::vector<Polyline> transformed(const std::vector<Polyline>& outlines, double scale, Point2 shift)
{
    return mapPoints(outlines, [&](Point2 p) { return p * scale + shift; });
}

} // namespace

Document makeKnotPuzzle(const MachineProfile& profile, const std::optional<QByteArray>&)
{
    const Layer tips = markingLayer(profile, QStringLiteral("Tips"));
    const Layer cut = cutLayer(profile, 3);
    // The knot fills the square 0 … 120 mm; the wood around its bands is the frame.
    const Point2 centre(60, 60);
    return DesignParts::document(
        {tips, cut}, {parts::shapeInPlace(QStringLiteral("Knot tips"), tips, transformed(Puzzle::daraTips(), 1, centre)),
                      parts::shapeInPlace(QStringLiteral("Knot pieces"), cut,
                                          transformed(Puzzle::daraPieces(), 1, centre))});
}

Document makeKnotJigsaw(const MachineProfile& profile, const std::optional<QByteArray>&)
{
    const Layer knot = markingLayer(profile, QStringLiteral("Knot"));
    const Layer cut = cutLayer(profile, 3);
    std::vector<Polyline> outlines = Puzzle::daraPieces();
    for (Polyline& tip : Puzzle::daraTips())
        outlines.push_back(std::move(tip));
    const double half = knotJigsawMM / 2;
    return DesignParts::document(
        {knot, cut},
        {parts::shapeInPlace(QStringLiteral("Knot"), knot, transformed(outlines, 0.725, {half, half})),
         parts::shapeInPlace(QStringLiteral("Puzzle pieces"), cut,
                             Puzzle::jigsawCuts(knotJigsawMM, knotJigsawPieces, jigsawSeed)),
         DesignParts::shapeItem(QStringLiteral("Puzzle edge"), cut, Shapes::rectangle(knotJigsawMM, knotJigsawMM),
                                Rect(0, 0, knotJigsawMM, knotJigsawMM))});
}

} // namespace kc::StarterProjects
