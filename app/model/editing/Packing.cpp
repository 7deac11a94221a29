#include "app/model/editing/Packing.h"

#include "LaserCore/vector/Nesting.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/editing/BurnModes.h"
#include "app/model/editing/PieceOutlines.h"
#include "app/model/editing/Selection.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <variant>

namespace kc {

namespace {

// Union-find over item positions: the root of j becomes the parent of the root of i, so which
// position ends as a root depends on the order of the joins.
struct Joins {
    std::vector<std::size_t> parent;

    explicit Joins(std::size_t count) : parent(count) { std::iota(parent.begin(), parent.end(), 0); }

    std::size_t root(std::size_t node)
    {
        while (parent[node] != node) {
            parent[node] = parent[parent[node]];
            node = parent[node];
        }
        return node;
    }

    void join(std::size_t i, std::size_t j)
    {
        const std::size_t ri = root(i);
        const std::size_t rj = root(j);
        parent[ri] = rj;
    }
};

// The pairs i < j that are joined, in (i, j) order, without looking at every pair. Of the pairs
// within one group only those from its first member are kept: by the time a later member comes
// up as i, the whole group is one set already, and a join within one set changes no root.
// With `budget`, nothing once more than that many pairs of frames have been looked at: items
// heaped on one another are joined pair by pair.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> joinedPairs(const std::vector<const JobItem*>& items,
                                                                          std::optional<std::size_t> budget = {})
{
    const std::size_t n = items.size();
    std::vector<std::pair<std::size_t, std::size_t>> pairs;

    QHash<QUuid, std::size_t> firstOfGroup;
    for (std::size_t j = 0; j < n; ++j) {
        if (!items[j]->groupID)
            continue;
        const auto found = firstOfGroup.constFind(*items[j]->groupID);
        if (found == firstOfGroup.constEnd())
            firstOfGroup.insert(*items[j]->groupID, j);
        else
            pairs.emplace_back(*found, j);
    }

    struct Box {
        double minX, minY, maxX, maxY;
        std::size_t index;
    };
    std::vector<Box> boxes;
    boxes.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Rect b = items[i]->bounds().standardised();
        if (b.isNull())
            continue;
        const Box box{b.minX() - Packing::joinMargin, b.minY() - Packing::joinMargin,
                      b.maxX() + Packing::joinMargin, b.maxY() + Packing::joinMargin, i};
        if (box.minX <= box.maxX && box.minY <= box.maxY) // not a number meets nothing
            boxes.push_back(box);
    }
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.minX < b.minX; });
    auto sameGroup = [&](std::size_t a, std::size_t b) {
        return items[a]->groupID && items[a]->groupID == items[b]->groupID;
    };
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        for (std::size_t b = a + 1; b < boxes.size() && boxes[b].minX <= boxes[a].maxX; ++b) {
            if (budget && (*budget)-- == 0)
                return std::nullopt;
            if (boxes[a].minY > boxes[b].maxY || boxes[b].minY > boxes[a].maxY)
                continue;
            const std::size_t i = std::min(boxes[a].index, boxes[b].index);
            const std::size_t j = std::max(boxes[a].index, boxes[b].index);
            if (!sameGroup(i, j))
                pairs.emplace_back(i, j);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

JobItem moved(JobItem item, const Nesting::Placement& placement)
{
    const Point2 centre = placement.apply({item.x + item.width / 2, item.y + item.height / 2});
    item.x = centre.x - item.width / 2;
    item.y = centre.y - item.height / 2;
    item.rotation = std::fmod(item.rotation + placement.rotation, 360.0);
    return item;
}

QString counted(int count, const char* one, const char* many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

} // namespace

QString Packing::PackOutcome::message() const
{
    QString text = QStringLiteral("Packed ") + counted(packed, "piece", "pieces");
    if (copies > 0)
        text += QStringLiteral(" and added ") + counted(copies, "copy", "copies");
    text += QLatin1Char('.');
    if (leftOut > 0) {
        text += QLatin1Char(' ') + QString::number(leftOut) + QStringLiteral(" didn't fit and stayed where ")
            + (leftOut == 1 ? QStringLiteral("it was") : QStringLiteral("they were")) + QLatin1Char('.');
    }
    if (overlapping > 0) {
        text += QLatin1Char(' ') + counted(overlapping, "piece", "pieces") + QStringLiteral(" already overlapped ")
            + (overlapping == 1 ? QStringLiteral("another") : QStringLiteral("others"))
            + QStringLiteral(" before packing.");
    }
    text += QStringLiteral(" Ctrl+Z undoes it.");
    return text;
}

namespace {

// The piece of each item, numbered from 0 in the order of each piece's first item, and the number
// of pieces.
std::optional<std::pair<std::vector<std::size_t>, std::size_t>> piecesOf(const std::vector<const JobItem*>& items,
                                                                         std::optional<std::size_t> budget = {})
{
    const auto pairs = joinedPairs(items, budget);
    if (!pairs)
        return std::nullopt;
    Joins joins(items.size());
    for (const auto& [i, j] : *pairs)
        joins.join(i, j);
    std::vector<std::ptrdiff_t> pieceOfRoot(items.size(), -1);
    std::vector<std::size_t> roots;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::size_t root = joins.root(i);
        if (pieceOfRoot[root] < 0) {
            pieceOfRoot[root] = 0;
            roots.push_back(root);
        }
    }
    std::sort(roots.begin(), roots.end());
    for (std::size_t k = 0; k < roots.size(); ++k)
        pieceOfRoot[roots[k]] = std::ptrdiff_t(k);
    std::vector<std::size_t> piece(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        piece[i] = std::size_t(pieceOfRoot[joins.root(i)]);
    return std::pair{std::move(piece), roots.size()};
}

// The selected items where they stand, or every item when none is selected.
std::vector<const JobItem*> packableItems(const AppModel& model)
{
    const std::vector<JobItem>& all = model.document().items;
    std::vector<const JobItem*> items;
    for (const std::size_t index : Selection::selectedIndices(model))
        items.push_back(&all[index]);
    if (items.empty()) {
        items.reserve(all.size());
        for (const JobItem& item : all)
            items.push_back(&item);
    }
    return items;
}

// The pieces themselves: copies of the items, grouped.
std::vector<Packing::Piece> piecesFrom(const std::vector<const JobItem*>& items)
{
    const auto [piece, count] = *piecesOf(items);
    std::vector<Packing::Piece> pieces(count);
    for (std::size_t i = 0; i < items.size(); ++i)
        pieces[piece[i]].push_back(*items[i]);
    return pieces;
}

} // namespace

std::vector<Packing::Piece> Packing::packablePieces(const AppModel& model)
{
    return piecesFrom(packableItems(model));
}

std::optional<std::size_t> Packing::pieceCount(const AppModel& model, std::optional<std::size_t> budget)
{
    const std::vector<const JobItem*> items = packableItems(model);
    // The members of one group move together, wherever they lie: one piece, however many.
    const std::optional<QUuid>& firstGroup = items.empty() ? std::nullopt : items.front()->groupID;
    if (firstGroup && std::all_of(items.begin(), items.end(), [&](const JobItem* item) { return item->groupID == firstGroup; }))
        return 1;
    if (budget && items.size() > countedItems)
        return std::nullopt;
    const auto pieces = piecesOf(items, budget);
    if (!pieces)
        return std::nullopt;
    return pieces->second;
}

std::vector<Packing::Piece> Packing::packablePieces(const std::vector<JobItem>& items)
{
    std::vector<const JobItem*> pointers;
    pointers.reserve(items.size());
    for (const JobItem& item : items)
        pointers.push_back(&item);
    return piecesFrom(pointers);
}

namespace {

// The items of the design that are in none of the pieces: they stay where they are. Guides are
// construction lines the laser never burns (the material's outline among them), so pieces may be
// packed over and inside them.
std::vector<JobItem> stayingItems(const Document& design, const std::vector<Packing::Piece>& pieces)
{
    QSet<QUuid> moving;
    for (const Packing::Piece& piece : pieces) {
        for (const JobItem& item : piece)
            moving.insert(item.id);
    }
    std::vector<JobItem> staying;
    for (const JobItem& item : design.items) {
        if (!moving.contains(item.id) && BurnModes::burnAs(design, item) != BurnAs::guide)
            staying.push_back(item);
    }
    return staying;
}

// The items of the pieces that the laser draws as lines (cut or scored), guides left out.
QSet<QUuid> lineItems(const Document& design, const std::vector<Packing::Piece>& pieces)
{
    QSet<QUuid> lineLayers;
    for (const Layer& layer : design.layers) {
        if (layer.mode == LayerMode::line && layer.name != QLatin1String("Guide"))
            lineLayers.insert(layer.id);
    }
    QSet<QUuid> lines;
    for (const Packing::Piece& piece : pieces) {
        for (const JobItem& item : piece) {
            if (lineLayers.contains(item.layerID))
                lines.insert(item.id);
        }
    }
    return lines;
}

} // namespace

QCoro::Task<std::optional<Packing::PackOutcome>> Packing::packPieces(QPointer<AppModel> model, bool turn, bool fill,
                                                                      Rect sheet, double gap)
{
    if (!model)
        co_return std::nullopt;
    std::vector<Piece> pieces = packablePieces(*model);
    if (pieces.empty())
        co_return std::nullopt;

    // Named, not temporaries inside the awaited expressions: this compiler destroys such
    // temporaries of a coroutine twice.
    auto traceOutlines = [pieces, staying = stayingItems(model->document(), pieces),
                          lines = lineItems(model->document(), pieces)] {
        return PieceOutlines::trace(pieces, staying, lines);
    };
    QCoro::Task<PieceOutlines> tracing = runWorker(std::move(traceOutlines));
    PieceOutlines outlines = co_await std::move(tracing);
    if (!model)
        co_return std::nullopt;

    Nesting::Options options(sheet);
    options.rotations = turn ? std::vector<double>{0, 90, 180, 270} : std::vector<double>{0};
    options.gap = gap;
    options.fillWithCopies = fill;
    // What stays where it is, packed pieces that did not fit included, is never packed onto.
    options.obstacles = std::move(outlines.obstacles);
    auto packing = [pieceOutlines = std::move(outlines.pieces), options] {
        return Nesting::packLeavingOthersInPlace(pieceOutlines, options);
    };
    QCoro::Task<Nesting::Result> packed = runWorker(std::move(packing));
    const Nesting::Result result = co_await std::move(packed);
    if (!model)
        co_return std::nullopt;

    Document design = model->document();
    QHash<QUuid, std::size_t> places;
    places.reserve(qsizetype(design.items.size()));
    for (std::size_t i = design.items.size(); i-- > 0;)
        places.insert(design.items[i].id, i); // the first item with an identifier wins
    // A piece the user changed meanwhile stays as the user left it.
    std::vector<bool> kept(pieces.size(), true);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        for (const JobItem& item : pieces[p]) {
            const auto place = places.constFind(item.id);
            if (place == places.constEnd() || !(design.items[*place] == item)) {
                kept[p] = false;
                break;
            }
        }
    }

    std::vector<bool> seen(pieces.size(), false);
    std::vector<int> copyNumbers(pieces.size(), 1);
    ItemIDs toSelect;
    int packedCount = 0;
    int copies = 0;
    for (const Nesting::Placement& placement : result.placements) {
        const std::size_t p = std::size_t(placement.piece);
        if (!kept[p])
            continue;
        const Piece& piece = pieces[p];
        if (!seen[p]) {
            seen[p] = true;
            ++packedCount;
            for (const JobItem& item : piece) {
                design.items[places.value(item.id)] = moved(item, placement);
                toSelect.insert(item.id);
            }
            continue;
        }
        ++copies;
        const int number = ++copyNumbers[p];
        const QString suffix = QLatin1Char(' ') + QString::number(number);
        QHash<QUuid, QUuid> newGroups;
        std::vector<JobItem> made;
        made.reserve(piece.size());
        for (const JobItem& item : piece) {
            JobItem copy = item;
            copy.id = QUuid::createUuid();
            if (piece.size() == 1)
                copy.name += suffix;
            if (item.groupID) {
                auto group = newGroups.constFind(*item.groupID);
                if (group == newGroups.constEnd()) {
                    group = newGroups.insert(*item.groupID, QUuid::createUuid());
                    if (const std::optional<QString> name = design.groupName(*item.groupID))
                        design.setGroupName(*name + suffix, *group);
                }
                copy.groupID = *group;
            }
            made.push_back(moved(std::move(copy), placement));
        }
        made = relinkingText(std::move(made), piece);
        for (JobItem& copy : made) {
            toSelect.insert(copy.id);
            design.items.push_back(std::move(copy));
        }
    }
    int leftOut = 0;
    for (const int index : result.unplaced) {
        if (kept[std::size_t(index)])
            ++leftOut;
    }

    const AppModel::Batch batch(*model);
    model->setDocument(std::move(design));
    if (!toSelect.isEmpty())
        Selection(*model).selectItems(toSelect);
    co_return PackOutcome{packedCount, copies, leftOut, outlines.overlapping};
}

} // namespace kc
