#include "LaserCore/vector/Sheets.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/vector/BoxedOutline.h"
#include "LaserCore/vector/ClipperAdapter.h"
#include "LaserCore/vector/BreakApart.h"
#include "LaserCore/vector/PathOps.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace kc::Sheets {

namespace {

std::vector<std::vector<Polyline>> shapesOf(const std::vector<Piece>& pieces)
{
    std::vector<std::vector<Polyline>> shapes;
    shapes.reserve(pieces.size());
    for (const Piece& piece : pieces)
        shapes.push_back(piece.paths);
    return shapes;
}

std::vector<QUuid> idsOf(const std::vector<Piece>& pieces)
{
    std::vector<QUuid> ids;
    ids.reserve(pieces.size());
    for (const Piece& piece : pieces)
        ids.push_back(piece.id);
    return ids;
}

std::vector<Polyline> closedOnly(std::vector<Polyline> polylines)
{
    std::erase_if(polylines, [](const Polyline& polyline) { return !polyline.closed; });
    return polylines;
}

Issue nothingToSitOn(int sheet, const std::vector<Piece>& pieces)
{
    return Issue{sheet, Issue::Kind::nothingUnder, idsOf(pieces),
                 QStringLiteral("Sheet %1 has nothing to sit on: sheet %2 is empty.").arg(sheet).arg(sheet - 1)};
}

// The area `part` and `below` share. Both are areas a union made (outer outlines anticlockwise,
// holes clockwise, none overlapping), so one intersection pass under the even-odd rule gives
// what PathOps::intersect would after normalising each again. An outline of `below` clear of the
// part's box cannot meet the part, nor can the holes and islands inside it.
double sharedArea(const std::vector<Polyline>& part, const std::vector<Polyline>& below)
{
    const Rect partBox = Shapes::bounds(part);
    std::vector<Polyline> near;
    for (const Polyline& outline : below) {
        if (outline.closed && outline.points.size() > 2 && Shapes::bounds({outline}).intersects(partBox))
            near.push_back(outline);
    }
    if (near.empty())
        return 0;
    try {
        return filledArea(ClipperAdapter::combine(ClipperAdapter::Operation::intersect, part,
                                                  ClipperAdapter::FillRule::evenOdd, near,
                                                  ClipperAdapter::FillRule::evenOdd));
    } catch (const ClipperAdapter::Failure&) {
        // Beyond the clipper's range, as PathOps answers it: nothing shared.
        return 0;
    }
}

// One separate part of a sheet with its filled area, which both checks read.
struct SheetPart {
    std::vector<Polyline> outlines;
    double area = 0;
};

// The part of `sheet` whose carried area (on the sheet below) is too small, or nothing when it
// is carried well enough or has no area.
std::optional<Issue> unsupported(int sheet, const SheetPart& part, const std::vector<Polyline>& below,
                                 const std::vector<Piece>& pieces)
{
    if (!(part.area > 0))
        return std::nullopt;
    const double carried = sharedArea(part.outlines, below);
    if (!(carried < leastCarried * part.area))
        return std::nullopt;
    const std::vector<Piece> touching = piecesTouching(part.outlines, pieces);
    const QString name = touching.empty() ? QStringLiteral("A piece") : touching.front().name;
    const QString amount = carried < nothingCarried * part.area ? QStringLiteral("nothing") : QStringLiteral("too little");
    return Issue{sheet, Issue::Kind::nothingUnder, idsOf(touching),
                 QStringLiteral("Sheet %1: “%2” has %3 under it on sheet %4, so it can't be glued down.")
                     .arg(QString::number(sheet), name, amount, QString::number(sheet - 1))};
}

// The separate parts of a sheet's united pieces, specks left out.
std::vector<SheetPart> partsOf(const std::vector<Polyline>& united)
{
    std::vector<SheetPart> kept;
    for (std::vector<Polyline>& group : Shapes::breakApart(united)) {
        const double area = filledArea(group);
        if (area > leastPartArea)
            kept.push_back(SheetPart{std::move(group), area});
    }
    return kept;
}

Issue looseParts(int sheet, std::size_t partCount, const std::vector<Piece>& pieces)
{
    return Issue{sheet, Issue::Kind::loose, idsOf(pieces),
                 QStringLiteral("Sheet %1 comes off the laser in %2 separate pieces. Small loose pieces are hard to "
                                "line up: join them with a bridge (Weld), or move them to another sheet.")
                     .arg(sheet)
                     .arg(partCount)};
}

} // namespace

std::vector<Issue> check(const std::vector<Piece>& pieces)
{
    const std::map<int, std::vector<Piece>> bySheet = piecesBySheet(pieces);
    // Each sheet's area is united once: for its own parts and as the support of the sheet above.
    std::map<int, std::vector<Polyline>> united;
    for (const auto& [sheet, onSheet] : bySheet)
        united.emplace(sheet, PathOps::unite(shapesOf(onSheet)));

    std::vector<Issue> issues;
    for (const auto& [sheet, onSheet] : bySheet) {
        const std::vector<SheetPart> sheetParts = partsOf(united.at(sheet));
        // Sheet 1 lies on the bed (and sheets below it are the user's own numbering): nothing to
        // carry them.
        if (sheet >= 2) {
            const auto below = united.find(sheet - 1);
            if (below == united.end()) {
                issues.push_back(nothingToSitOn(sheet, onSheet));
            } else {
                for (const SheetPart& part : sheetParts) {
                    if (std::optional<Issue> issue = unsupported(sheet, part, below->second, onSheet))
                        issues.push_back(std::move(*issue));
                }
            }
        }
        if (sheetParts.size() >= 2)
            issues.push_back(looseParts(sheet, sheetParts.size(), onSheet));
    }
    return issues;
}

std::vector<Polyline> outline(const std::vector<Piece>& pieces)
{
    return closedOnly(PathOps::unite(shapesOf(pieces)));
}

std::vector<PictureSheet> layeredPicture(const std::vector<Polyline>& back,
                                         const std::vector<std::vector<Polyline>>& fronts, double overlap)
{
    const std::vector<Polyline> backRegion = closedOnly(PathOps::unite({back}));
    if (backRegion.empty())
        return {};

    std::vector<std::vector<Polyline>> regions{backRegion};
    for (const std::vector<Polyline>& front : fronts) {
        // The intersection leaves out a shape without area, which would hand back the whole back
        // as this front's region: a front of open lines only covers nothing.
        if (PathOps::closedOutlines(front).empty())
            continue;
        std::vector<Polyline> region = PathOps::intersect({front, backRegion});
        if (filledArea(region) > leastPartArea)
            regions.push_back(std::move(region));
    }

    std::vector<PictureSheet> sheets;
    sheets.reserve(regions.size());
    for (std::size_t j = 0; j < regions.size(); ++j) {
        const std::vector<Polyline>& region = regions[j];
        std::vector<Polyline> shrunk;
        if (j + 1 < regions.size()) {
            const std::vector<std::vector<Polyline>> above(regions.begin() + std::ptrdiff_t(j + 1), regions.end());
            const std::vector<Polyline> covered = PathOps::unite(above);
            if (!covered.empty())
                shrunk = PathOps::inset(covered, overlap);
        }
        std::vector<Polyline> engrave = shrunk.empty() ? region : PathOps::subtract(region, {shrunk});
        sheets.push_back(PictureSheet{int(j + 1), region, std::move(engrave)});
    }
    return sheets;
}

std::map<int, std::vector<Piece>> piecesBySheet(const std::vector<Piece>& pieces)
{
    std::map<int, std::vector<Piece>> bySheet;
    for (const Piece& piece : pieces)
        bySheet[piece.sheet].push_back(piece);
    return bySheet;
}

std::vector<std::vector<Polyline>> parts(const std::vector<Piece>& pieces)
{
    std::vector<std::vector<Polyline>> outlines;
    for (SheetPart& part : partsOf(PathOps::unite(shapesOf(pieces))))
        outlines.push_back(std::move(part.outlines));
    return outlines;
}

double filledArea(const std::vector<Polyline>& part)
{
    const std::vector<BoxedOutline> boxed = boxedOutlines(part);
    double area = 0;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const Polyline& outline = part[i];
        if (!outline.closed || outline.points.empty())
            continue;
        const Point2 first = outline.points.front();
        int holders = 0;
        for (std::size_t j = 0; j < part.size(); ++j) {
            const Polyline& other = part[j];
            // "Another" outline is one with other points: a copy of this one at another place in
            // the list does not hold it.
            if (other.closed && other.points.size() > 2 && other.points != outline.points && boxed[j].contains(first))
                ++holders;
        }
        const double own = std::fabs(PathOps::signedArea(outline));
        area += holders % 2 == 0 ? own : -own;
    }
    return area;
}

std::vector<Piece> piecesTouching(const std::vector<Polyline>& part, const std::vector<Piece>& pieces)
{
    if (part.empty() || part.front().points.size() <= 2)
        return {};
    const BoxedOutline outer(part.front());
    std::vector<Piece> touching;
    for (const Piece& piece : pieces) {
        const bool inside = std::any_of(piece.paths.begin(), piece.paths.end(), [&](const Polyline& path) {
            return std::any_of(path.points.begin(), path.points.end(),
                               [&](const Point2& point) { return outer.contains(point); });
        });
        if (inside)
            touching.push_back(piece);
    }
    return touching;
}

} // namespace kc::Sheets
