#include "app/model/editing/Packing.h"

#include "LaserCore/vector/Nesting.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/BurnModes.h"
#include "app/model/editing/PieceOutlines.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeJobs.h"
#include "app/model/editing/ShapeOperations.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <memory>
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

// What looking at one pair of item frames costs of a budget of the shape operations (whose unit
// is far costlier than one such look): items heaped some eleven thousand deep pass the budget of
// an operation on their own.
constexpr std::uint64_t joinWork = 8;

// Calls `visit(i, j)` with i < j for every pair of items that belong to one piece, in no
// particular order, without looking at every pair. Of the pairs within one group only those from
// its first member are given: the rest join what is one set already. Each pair of frames looked
// at is taken from `budget` (throws ClipperAdapter::TooMuchWork past it, Cancelled once its stop
// is requested).
template <typename Visit>
void visitJoinedPairs(const std::vector<const JobItem*>& items, ClipperAdapter::SweepBudget& budget, Visit visit)
{
    const std::size_t n = items.size();
    QHash<QUuid, std::size_t> firstOfGroup;
    for (std::size_t j = 0; j < n; ++j) {
        if (j % 4096 == 0)
            budget.throwIfStopped();
        if (!items[j]->groupID)
            continue;
        const auto found = firstOfGroup.constFind(*items[j]->groupID);
        if (found == firstOfGroup.constEnd())
            firstOfGroup.insert(*items[j]->groupID, j);
        else
            visit(*found, j);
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
    budget.spend(boxes.size());
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.minX < b.minX; });
    auto sameGroup = [&](std::size_t a, std::size_t b) {
        return items[a]->groupID && items[a]->groupID == items[b]->groupID;
    };
    constexpr std::uint64_t batch = 1024;
    std::uint64_t looked = 0;
    for (std::size_t a = 0; a < boxes.size(); ++a) {
        for (std::size_t b = a + 1; b < boxes.size() && boxes[b].minX <= boxes[a].maxX; ++b) {
            if (++looked == batch) {
                budget.spend(batch * joinWork);
                looked = 0;
            }
            if (boxes[a].minY > boxes[b].maxY || boxes[b].minY > boxes[a].maxY)
                continue;
            const std::size_t i = std::min(boxes[a].index, boxes[b].index);
            const std::size_t j = std::max(boxes[a].index, boxes[b].index);
            if (!sameGroup(i, j))
                visit(i, j);
        }
    }
    budget.spend(looked * joinWork);
}

using JoinedPair = std::pair<std::size_t, std::size_t>;

// Keeps of `pairs` those that join two sets when all are taken in (i, j) order, in that order:
// the others join what is one set already, which changes no root. Keeping these of what was kept
// before and of new pairs keeps the same as keeping them of all pairs at once.
void keepJoining(std::vector<JoinedPair>& pairs, std::size_t count)
{
    std::sort(pairs.begin(), pairs.end());
    Joins sets(count);
    std::size_t kept = 0;
    for (const JoinedPair& pair : pairs) {
        if (sets.root(pair.first) == sets.root(pair.second))
            continue;
        sets.join(pair.first, pair.second);
        pairs[kept++] = pair;
    }
    pairs.resize(kept);
}

// The pairs that join sets, in (i, j) order: joined in that order they give the roots that every
// joined pair taken in (i, j) order gives, while no more pairs are held at once than about twice
// the items and a million.
std::vector<JoinedPair> joiningPairs(const std::vector<const JobItem*>& items, ClipperAdapter::SweepBudget& budget)
{
    const std::size_t held = 2 * items.size() + 1'000'000;
    std::vector<JoinedPair> pairs;
    visitJoinedPairs(items, budget, [&](std::size_t i, std::size_t j) {
        pairs.emplace_back(i, j);
        if (pairs.size() >= held) {
            budget.throwIfStopped();
            keepJoining(pairs, items.size());
        }
    });
    keepJoining(pairs, items.size());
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

// The piece of each item, numbered from 0 in the order of each piece's root, and the number of
// pieces.
std::pair<std::vector<std::size_t>, std::size_t> piecesOf(const std::vector<const JobItem*>& items,
                                                          ClipperAdapter::SweepBudget& budget)
{
    Joins joins(items.size());
    for (const auto& [i, j] : joiningPairs(items, budget))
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
    return {std::move(piece), roots.size()};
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
std::vector<Packing::Piece> piecesFrom(const std::vector<const JobItem*>& items, ClipperAdapter::SweepBudget& budget)
{
    const auto [piece, count] = piecesOf(items, budget);
    std::vector<Packing::Piece> pieces(count);
    for (std::size_t i = 0; i < items.size(); ++i)
        pieces[piece[i]].push_back(*items[i]);
    return pieces;
}

std::vector<const JobItem*> itemPointers(const std::vector<JobItem>& items)
{
    std::vector<const JobItem*> pointers;
    pointers.reserve(items.size());
    for (const JobItem& item : items)
        pointers.push_back(&item);
    return pointers;
}

} // namespace

std::vector<Packing::Piece> Packing::packablePieces(const AppModel& model)
{
    ClipperAdapter::SweepBudget unlimited(ClipperAdapter::SweepBudget::unlimited);
    return piecesFrom(packableItems(model), unlimited);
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
    // Only how many: the sets are joined as the pairs come, in any order.
    Joins sets(items.size());
    std::size_t count = items.size();
    ClipperAdapter::SweepBudget looking(budget ? std::uint64_t(*budget) * joinWork : ClipperAdapter::SweepBudget::unlimited);
    try {
        visitJoinedPairs(items, looking, [&](std::size_t i, std::size_t j) {
            if (sets.root(i) != sets.root(j)) {
                sets.join(i, j);
                --count;
            }
        });
    } catch (const ClipperAdapter::TooMuchWork&) {
        return std::nullopt;
    }
    return count;
}

std::vector<Packing::Piece> Packing::packablePieces(const std::vector<JobItem>& items)
{
    ClipperAdapter::SweepBudget unlimited(ClipperAdapter::SweepBudget::unlimited);
    return piecesFrom(itemPointers(items), unlimited);
}

namespace {

// What a run starts from, copied on the window's thread: the items to pack where they stand,
// the others of the design, and the layers that tell guides and lines.
struct PackingStart {
    std::vector<JobItem> items;
    std::vector<JobItem> others;
    std::vector<Layer> layers;
    // The rest of the design copied, its items left out; which places of the design hold the
    // items to pack (empty: all); and the revision of the design copied.
    Document rest;
    std::vector<bool> chosen;
    std::uint64_t revision = 0;

    // The design copied, whole, in its own order.
    Document design() const
    {
        Document whole = rest;
        whole.items.reserve(items.size() + others.size());
        std::size_t packed = 0;
        std::size_t other = 0;
        for (std::size_t i = 0; i < items.size() + others.size(); ++i)
            whole.items.push_back(chosen.empty() || chosen[i] ? items[packed++] : others[other++]);
        return whole;
    }
};

// Copies what a run starts from a slice of the design at a time, so that the window's thread is
// never held by a copy of the whole of a large design. When the design changes before the copy is
// done, the copy starts over with the items then chosen: it is always of one design.
class PackingCopy {
public:
    static constexpr std::size_t slice = 4096; // items a turn of the event loop

    explicit PackingCopy(std::shared_ptr<PackingStart> start) : start_(std::move(start)) {}

    // Copies the next slice; true once all is copied.
    bool copySome(const AppModel& model)
    {
        const std::vector<JobItem>& all = model.document().items;
        if (revision_ != model.designRevision() || next_ > all.size())
            startOver(model);
        const std::size_t end = std::min(next_ + slice, all.size());
        for (; next_ < end; ++next_)
            (chosen_.empty() || chosen_[next_] ? start_->items : start_->others).push_back(all[next_]);
        if (next_ < all.size())
            return false;
        const Document& design = model.document();
        start_->layers = design.layers;
        start_->rest.layers = design.layers;
        start_->rest.sheetCount = design.sheetCount;
        start_->rest.usesYourSettings = design.usesYourSettings;
        start_->rest.groupNames = design.groupNames;
        start_->chosen = chosen_;
        start_->revision = *revision_;
        return true;
    }

private:
    void startOver(const AppModel& model)
    {
        revision_ = model.designRevision();
        next_ = 0;
        start_->items.clear();
        start_->others.clear();
        chosen_.clear();
        const std::size_t count = model.document().items.size();
        const std::vector<std::size_t> selected = Selection::selectedIndices(model);
        if (!selected.empty()) {
            chosen_.assign(count, false);
            for (const std::size_t index : selected)
                chosen_[index] = true;
        }
        // Room for all at once: a list grown as it fills would move what it holds, all of it in
        // one turn.
        start_->items.reserve(selected.empty() ? count : selected.size());
        start_->others.reserve(selected.empty() ? 0 : count - selected.size());
    }

    std::shared_ptr<PackingStart> start_;
    std::optional<std::uint64_t> revision_;
    std::vector<bool> chosen_; // empty: every item
    std::size_t next_ = 0;
};

// Of the items that are in none of the pieces, those that stay where they are as obstacles.
// Guides are construction lines the laser never burns (the material's outline among them), so
// pieces may be packed over and inside them.
std::vector<JobItem> stayingItems(const PackingStart& start, ClipperAdapter::SweepBudget& budget)
{
    Document layers;
    layers.layers = start.layers;
    std::vector<JobItem> staying;
    for (std::size_t i = 0; i < start.others.size(); ++i) {
        if (i % 4096 == 0)
            budget.throwIfStopped();
        if (BurnModes::burnAs(layers, start.others[i]) != BurnAs::guide)
            staying.push_back(start.others[i]);
    }
    return staying;
}

// The items of the pieces that the laser draws as lines (cut or scored), guides left out.
QSet<QUuid> lineItems(const std::vector<Layer>& layers, const std::vector<Packing::Piece>& pieces)
{
    QSet<QUuid> lineLayers;
    for (const Layer& layer : layers) {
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

// What the packer worked out, applied to the design as it is when the work is done.
struct PackingDone {
    std::vector<Packing::Piece> pieces;
    Nesting::Result result;
    int overlapping = 0;
};

// The design with the pieces moved to their places and the copies added, what to select, and what
// came of it.
struct PackedDesign {
    Document design;
    ItemIDs toSelect;
    Packing::PackOutcome outcome;
};

// Packs `design`: a piece not in it as it was when the run began stays as it is.
PackedDesign packedDesign(Document design, const PackingDone& done)
{
    const std::vector<Packing::Piece>& pieces = done.pieces;
    QHash<QUuid, std::size_t> places;
    places.reserve(qsizetype(design.items.size()));
    for (std::size_t i = design.items.size(); i-- > 0;)
        places.insert(design.items[i].id, i); // the first item with an identifier wins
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
    for (const Nesting::Placement& placement : done.result.placements) {
        const std::size_t p = std::size_t(placement.piece);
        if (!kept[p])
            continue;
        const Packing::Piece& piece = pieces[p];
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
    for (const int index : done.result.unplaced) {
        if (kept[std::size_t(index)])
            ++leftOut;
    }

    return {std::move(design), std::move(toSelect), Packing::PackOutcome{packedCount, copies, leftOut, done.overlapping}};
}

// Stores the packed design in one step, selects what was packed and says what came of it.
// `planned` is the design the run copied, packed by the worker: it is taken as it is while the
// design has not changed since; otherwise the current design is packed here, and a piece the user
// changed meanwhile stays as the user left it.
Packing::PackOutcome applyPacking(AppModel& model, std::uint64_t copiedRevision, PackedDesign&& planned,
                                  const PackingDone& done)
{
    PackedDesign packed = model.designRevision() == copiedRevision ? std::move(planned)
                                                                   : packedDesign(model.document(), done);
    const AppModel::Batch batch(model);
    model.setDocument(std::move(packed.design));
    if (!packed.toSelect.isEmpty())
        Selection(model).selectItems(packed.toSelect);
    return packed.outcome;
}

} // namespace

QString Packing::doing()
{
    return QStringLiteral("Packing");
}

bool Packing::startPacking(AppModel& model, bool turn, bool fill, Rect sheet, double gap, Told told)
{
    const std::vector<JobItem>& all = model.document().items;
    std::vector<QUuid> ids;
    const std::vector<std::size_t> selected = Selection::selectedIndices(model);
    ids.reserve(selected.empty() ? all.size() : selected.size());
    if (selected.empty()) {
        for (const JobItem& item : all)
            ids.push_back(item.id);
    } else {
        for (const std::size_t index : selected)
            ids.push_back(all[index].id);
    }
    if (ids.empty())
        return false;
    auto start = std::make_shared<PackingStart>();
    auto copy = std::make_shared<PackingCopy>(start);

    // The work starts once the copy is done, and reads it alone.
    ShapeJobs::Job job{
        doing(), ShapeOperations::tooComplexTo(QStringLiteral("pack")), {},
        [start = std::shared_ptr<const PackingStart>(std::move(start)), turn, fill, sheet, gap,
         told = std::move(told)](ClipperAdapter::SweepBudget& budget) -> ShapeJobs::Apply {
            if (start->items.empty())
                return {}; // the design was emptied while it was copied
            auto done = std::make_shared<PackingDone>();
            done->pieces = piecesFrom(itemPointers(start->items), budget);
            const std::vector<JobItem> staying = stayingItems(*start, budget);
            PieceOutlines outlines =
                PieceOutlines::trace(done->pieces, staying, lineItems(start->layers, done->pieces), budget);
            done->overlapping = outlines.overlapping;

            Nesting::Options options(sheet);
            options.rotations = turn ? std::vector<double>{0, 90, 180, 270} : std::vector<double>{0};
            options.gap = gap;
            options.fillWithCopies = fill;
            // What stays where it is, packed pieces that did not fit included, is never packed onto.
            options.obstacles = std::move(outlines.obstacles);
            done->result = Nesting::packLeavingOthersInPlace(outlines.pieces, options, budget);
            // The design packed here as it was copied: stored as it is when nothing changed since.
            budget.throwIfStopped();
            auto planned = std::make_shared<PackedDesign>(packedDesign(start->design(), *done));
            return [done, planned, revision = start->revision, told](AppModel& model) {
                const PackOutcome outcome = applyPacking(model, revision, std::move(*planned), *done);
                if (told)
                    told(outcome);
            };
        }};
    job.appliesToWhatIsLeft = true;
    job.inputIDs = std::move(ids);
    job.gather = [copy](AppModel& model) { return copy->copySome(model); };
    return ShapeJobs::of(model).start(std::move(job));
}

} // namespace kc
