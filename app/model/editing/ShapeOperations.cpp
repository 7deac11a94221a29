#include "app/model/editing/ShapeOperations.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/vector/BreakApart.h"
#include "LaserCore/vector/PathOps.h"
#include "LaserCore/vector/Simplify.h"
#include "LaserCore/vector/Stencil.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeJobs.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

// The stencil's console line: "Stencil: 3 middles bridged, 2 bridges each, 1.5 mm wide."
QString stencilLine(int middles, int perHole, double width)
{
    const QString bridges = perHole == 1 ? QStringLiteral("1 bridge") : QStringLiteral("%1 bridges").arg(perHole);
    return QStringLiteral("Stencil: %1 middle%2 bridged, %3 each, %4 wide.")
        .arg(middles)
        .arg(middles == 1 ? QString() : QStringLiteral("s"), bridges, formatMillimetres(width));
}

std::size_t pointsIn(const std::vector<Polyline>& outlines)
{
    std::size_t count = 0;
    for (const Polyline& outline : outlines)
        count += outline.points.size();
    return count;
}

bool hasPoints(const std::vector<Polyline>& outlines)
{
    return !outlines.empty() && !Shapes::bounds(outlines).isNull();
}

// The counts of the items asked about last, by value. A handful covers a selection being dragged
// and the menu and bars asking about it in turn; anything older is traced again.
class OutlineFacts {
public:
    std::size_t points(const JobItem& item)
    {
        if (const std::vector<Polyline>* own = smallOwnOutlines(item))
            return pointsIn(*own);
        Entry& entry = entryFor(item);
        if (!entry.points)
            entry.points = pointsIn(outlinesFor(entry, item));
        forgetOutlinesOnceKnown(entry);
        return *entry.points;
    }

    bool fallsApart(const JobItem& item)
    {
        if (const std::vector<Polyline>* own = smallOwnOutlines(item))
            return Shapes::fallsApart(*own);
        Entry& entry = entryFor(item);
        if (!entry.fallsApart)
            entry.fallsApart = Shapes::fallsApart(outlinesFor(entry, item));
        forgetOutlinesOnceKnown(entry);
        return *entry.fallsApart;
    }

    // A shape's own outlines answer both questions as its outlines on the bed would: laying
    // them in the frame scales them (never to nothing), turns and flips them, which keeps every
    // point and which outline lies inside which. A rounded rectangle's outline is made anew.
    static const std::vector<Polyline>* ownOutlines(const JobItem& item)
    {
        const auto* shape = std::get_if<ShapeContent>(&item.content);
        return shape && !item.cornerRadius ? &shape->paths.list() : nullptr;
    }

private:
    static constexpr std::size_t capacity = 16;
    // A shape of at most this many points of its own is answered for directly: that costs less
    // than looking it up, and a selection of thousands of small pieces is asked about whole.
    static constexpr std::size_t answeredDirectly = 64;

    static const std::vector<Polyline>* smallOwnOutlines(const JobItem& item)
    {
        const std::vector<Polyline>* own = ownOutlines(item);
        if (!own || own->size() > answeredDirectly)
            return nullptr;
        std::size_t points = 0;
        for (const Polyline& outline : *own) {
            if ((points += outline.points.size()) > answeredDirectly)
                return nullptr;
        }
        return own;
    }

    struct Entry {
        JobItem item; // its position is not part of the key
        std::optional<std::size_t> points;
        std::optional<bool> fallsApart;
        // The item's outlines until both facts are known: the menu and the bar ask for both in
        // turn, and a large drawing is laid on the bed once, not twice.
        std::optional<std::vector<Polyline>> outlines;
    };

    Entry& entryFor(const JobItem& item)
    {
        // Moving an item moves its outlines and changes neither count: a drag across the bed
        // asks about one entry. The remembered item takes the position asked about before it is
        // compared, so a large item is copied only when it is new.
        for (Entry& entry : entries_) {
            entry.item.x = item.x;
            entry.item.y = item.y;
            if (sameFrame(entry.item, item) && entry.item == item)
                return entry;
        }
        if (entries_.size() < capacity) {
            entries_.push_back(Entry{item, {}, {}, {}});
            return entries_.back();
        }
        Entry& reused = entries_[next_];
        next_ = (next_ + 1) % capacity;
        reused = Entry{item, {}, {}, {}};
        return reused;
    }

    // What a resize or a turn changes, compared before the outlines: the remembered items of a
    // drag often hold the same large drawing.
    static bool sameFrame(const JobItem& a, const JobItem& b)
    {
        return a.width == b.width && a.height == b.height && a.rotation == b.rotation && a.flipX == b.flipX
               && a.flipY == b.flipY;
    }

    // Only the entry asked about last keeps its outlines. A shape is asked about through its own
    // outlines, which it shares: laying a drawing of millions of points on the bed would hold up
    // the window's thread at every change of the selection.
    const std::vector<Polyline>& outlinesFor(Entry& entry, const JobItem& item)
    {
        if (const std::vector<Polyline>* own = ownOutlines(item))
            return *own;
        if (!entry.outlines) {
            for (Entry& other : entries_)
                other.outlines.reset();
            entry.outlines = ShapeOperations::outlines(item);
        }
        return *entry.outlines;
    }

    static void forgetOutlinesOnceKnown(Entry& entry)
    {
        if (entry.points && entry.fallsApart)
            entry.outlines.reset();
    }

    std::vector<Entry> entries_;
    std::size_t next_ = 0;
};

// The model and its views live on the UI thread; so does this memory.
OutlineFacts& outlineFacts()
{
    static OutlineFacts facts;
    return facts;
}

// Whether `rule` holds for some operand (a selected item that is not a picture), asked in design
// order of the items where they stand: the rules run at every change, and copying a large
// drawing to ask about it would cost more than the answer. The selected places are worked out
// once for each change of the selection and shared by every rule and view that asks, so a rule
// that looks at every operand of a selection of 100 000 pieces looks up none of them.
template <typename Rule>
bool anyOperand(const AppModel& model, Rule rule)
{
    const std::vector<JobItem>& items = model.document().items;
    for (const std::size_t index : model.selectedIndices()) {
        if (!items[index].isImage() && rule(items[index]))
            return true;
    }
    return false;
}

} // namespace

ShapeOperations::ShapeOperations(AppModel& model)
    : model_(model)
{
}

std::vector<JobItem> ShapeOperations::selectedShapeItems(const AppModel& model)
{
    std::vector<JobItem> operands = Selection::selectedItems(model);
    std::erase_if(operands, [](const JobItem& item) { return item.isImage(); });
    return operands;
}

bool ShapeOperations::canStencil(const AppModel& model)
{
    return anyOperand(model, [](const JobItem&) { return true; });
}

bool ShapeOperations::canCombine(const AppModel& model)
{
    std::size_t operands = 0;
    return anyOperand(model, [&](const JobItem&) { return ++operands == 2; });
}

bool ShapeOperations::canBreakApart(const AppModel& model)
{
    return anyOperand(model, [](const JobItem& item) {
        return laidOutByRules(item) ? fallsApart(item) : showsCharacters(item);
    });
}

bool ShapeOperations::canSimplify(const AppModel& model)
{
    return anyOperand(model, [](const JobItem& item) {
        return laidOutByRules(item) ? pointCount(item) > simplifyThreshold : showsCharacters(item);
    });
}

bool ShapeOperations::laidOutByRules(const JobItem& item)
{
    const auto* text = std::get_if<TextContent>(&item.content);
    return !text || text->text.size() <= shortText;
}

bool ShapeOperations::showsCharacters(const JobItem& item)
{
    const auto* text = std::get_if<TextContent>(&item.content);
    if (!text)
        return false;
    return std::any_of(text->text.cbegin(), text->text.cend(), [](QChar c) {
        const QChar::Category category = c.category();
        return !c.isSpace() && category != QChar::Other_Control && category != QChar::Other_Format;
    });
}

bool ShapeOperations::canSelectSameLayer(const AppModel& model)
{
    return model.selection().has_value() || !model.extraSelection().empty();
}

std::size_t ShapeOperations::pointCount(const JobItem& item)
{
    return outlineFacts().points(item);
}

bool ShapeOperations::fallsApart(const JobItem& item)
{
    return outlineFacts().fallsApart(item);
}

std::vector<Polyline> ShapeOperations::outlines(const JobItem& item)
{
    // The outlines that a burn cuts; they depend on the item alone, not on the laser's settings.
    return GCodeGenerator::paths(item);
}

std::vector<Polyline> ShapeOperations::outlines(const JobItem& item, const ClipperAdapter::SweepBudget& budget)
{
    return GCodeGenerator::paths(item, budget.stopToken());
}

std::optional<JobItem> ShapeOperations::resultItem(const std::vector<Polyline>& outlines, const JobItem& source,
                                                   const QUuid& id, const QString& name)
{
    const Rect bounds = Shapes::bounds(outlines);
    if (outlines.empty() || bounds.isNull())
        return std::nullopt;
    JobItem item;
    item.id = id;
    item.name = name;
    item.layerID = source.layerID;
    item.groupID = source.groupID;
    item.content = ShapeContent{Shapes::normalised(outlines)};
    item.x = bounds.minX();
    item.y = bounds.minY();
    item.width = std::max(bounds.width, 0.01);
    item.height = std::max(bounds.height, 0.01);
    return item;
}

void ShapeOperations::replaceWithShapes(const std::vector<JobItem>& replaced, std::vector<JobItem> results)
{
    if (results.empty()) {
        model_.setLastError(QStringLiteral("That left nothing to keep."));
        return;
    }
    QSet<QUuid> removal;
    for (const JobItem& item : replaced)
        removal.insert(item.id);

    Document design = model_.documentToEdit();
    const auto lowest = std::find_if(design.items.begin(), design.items.end(),
                                     [&](const JobItem& item) { return removal.contains(item.id); });
    // Items before the lowest replaced one all stay, so its index is where the results go.
    const auto place = static_cast<std::size_t>(lowest - design.items.begin());
    std::erase_if(design.items, [&](const JobItem& item) { return removal.contains(item.id); });
    ItemIDs ids;
    ids.reserve(qsizetype(results.size()));
    for (const JobItem& item : results)
        ids.insert(item.id);
    const QUuid first = results.front().id;
    design.items.insert(design.items.begin() + static_cast<std::ptrdiff_t>(std::min(place, design.items.size())),
                        std::make_move_iterator(results.begin()), std::make_move_iterator(results.end()));
    design.pruneGroupNames();
    model_.setDocument(std::move(design));

    if (ids.size() == 1)
        model_.setSelection(first);
    else
        Selection(model_).selectItems(ids);
}

QString ShapeOperations::tooComplexTo(const QString& verb)
{
    return QStringLiteral("Those shapes are too complex to %1. Simplify them first, or %1 fewer at a time.").arg(verb);
}

namespace {

// The outlines of each item, looking at the stop between items (a text's layout takes a while)
// and while a large drawing's points are placed.
std::vector<std::vector<Polyline>> outlinesOf(const std::vector<JobItem>& items, const ClipperAdapter::SweepBudget& budget)
{
    std::vector<std::vector<Polyline>> shapes;
    shapes.reserve(items.size());
    for (const JobItem& item : items) {
        budget.throwIfStopped();
        shapes.push_back(ShapeOperations::outlines(item, budget));
    }
    return shapes;
}

// What replaces `replaced` with `results` once the work is done, and then says `line` (when any).
// The change is held once, not in the closure itself: the closure is copied on its way back from
// the worker, and the results of a large drawing broken apart are tens of thousands of items.
ShapeJobs::Apply replacing(std::vector<JobItem> replaced, std::vector<JobItem> results, QString line = {})
{
    struct Change {
        std::vector<JobItem> replaced;
        std::vector<JobItem> results;
        QString line;
    };
    auto change = std::make_shared<Change>(Change{std::move(replaced), std::move(results), std::move(line)});
    return [change](AppModel& model) {
        // Applied once: the results move into the design.
        ShapeOperations(model).replaceWithShapes(change->replaced, std::move(change->results));
        if (!change->line.isEmpty())
            model.log(change->line);
    };
}

} // namespace

void ShapeOperations::weldSelection()
{
    std::vector<JobItem> operands = selectedShapeItems(model_);
    if (operands.size() < 2)
        return;
    const std::vector<JobItem> inputs = operands;
    ShapeJobs::of(model_).start({QStringLiteral("Welding"), tooComplexTo(QStringLiteral("weld")), inputs,
                                 [operands = std::move(operands)](ClipperAdapter::SweepBudget& budget) -> ShapeJobs::Apply {
                                     const JobItem& first = operands.front();
                                     const std::optional<JobItem> welded =
                                         resultItem(PathOps::unite(outlinesOf(operands, budget), budget), first,
                                                    QUuid::createUuid(), first.name + QStringLiteral(" welded"));
                                     if (!welded)
                                         return {};
                                     return replacing(operands, {*welded});
                                 }});
}

void ShapeOperations::subtractSelection()
{
    std::vector<JobItem> operands = selectedShapeItems(model_);
    if (operands.size() < 2)
        return;
    const std::vector<JobItem> inputs = operands;
    ShapeJobs::of(model_).start(
        {QStringLiteral("Subtracting"), tooComplexTo(QStringLiteral("subtract")), inputs,
         [operands = std::move(operands)](ClipperAdapter::SweepBudget& budget) -> ShapeJobs::Apply {
             std::vector<std::vector<Polyline>> cutters = outlinesOf(operands, budget);
             const std::vector<Polyline> base = std::move(cutters.front());
             cutters.erase(cutters.begin());
             const JobItem& first = operands.front();
             const std::optional<JobItem> left =
                 resultItem(PathOps::subtract(base, cutters, budget), first, QUuid::createUuid(), first.name);
             return replacing(operands, left ? std::vector<JobItem>{*left} : std::vector<JobItem>{});
         }});
}

void ShapeOperations::intersectSelection()
{
    std::vector<JobItem> operands = selectedShapeItems(model_);
    if (operands.size() < 2)
        return;
    const std::vector<JobItem> inputs = operands;
    ShapeJobs::of(model_).start(
        {QStringLiteral("Intersecting"), tooComplexTo(QStringLiteral("intersect")), inputs,
         [operands = std::move(operands)](ClipperAdapter::SweepBudget& budget) -> ShapeJobs::Apply {
             const JobItem& first = operands.front();
             const std::optional<JobItem> shared =
                 resultItem(PathOps::intersect(outlinesOf(operands, budget), budget), first, QUuid::createUuid(),
                            first.name + QStringLiteral(" overlap"));
             if (!shared)
                 return [](AppModel& model) { model.setLastError(QStringLiteral("Those shapes don't overlap.")); };
             return replacing(operands, {*shared});
         }});
}

void ShapeOperations::breakApartSelection()
{
    std::vector<JobItem> operands = selectedShapeItems(model_);
    if (operands.empty())
        return;
    const std::vector<JobItem> inputs = operands;
    ShapeJobs::of(model_).start(
        {QStringLiteral("Breaking apart"), tooComplexTo(QStringLiteral("break apart")), inputs,
         [operands = std::move(operands)](ClipperAdapter::SweepBudget& budget) -> ShapeJobs::Apply {
             std::vector<JobItem> split;
             std::vector<JobItem> pieces;
             for (const JobItem& item : operands) {
                 budget.throwIfStopped();
                 const std::vector<std::vector<Polyline>> groups = Shapes::breakApart(outlines(item, budget));
                 if (groups.size() < 2)
                     continue;
                 split.push_back(item);
                 for (std::size_t group = 0; group < groups.size(); ++group) {
                     if (group % 1024 == 0)
                         budget.throwIfStopped();
                     // An empty group keeps its number, so that the names still say which piece is which.
                     const QString name = item.name + QLatin1Char(' ') + QString::number(group + 1);
                     if (std::optional<JobItem> piece = resultItem(groups[group], item, QUuid::createUuid(), name))
                         pieces.push_back(std::move(*piece));
                 }
             }
             if (split.empty())
                 return {};
             const std::size_t count = pieces.size();
             return replacing(std::move(split), std::move(pieces),
                              count > 0 ? QStringLiteral("Broke into %1 pieces.").arg(count) : QString());
         }});
}

void ShapeOperations::simplifySelection()
{
    std::vector<JobItem> operands = selectedShapeItems(model_);
    if (operands.empty())
        return;
    const std::vector<JobItem> inputs = operands;
    ShapeJobs::of(model_).start(
        {QStringLiteral("Simplifying"), tooComplexTo(QStringLiteral("simplify")), inputs,
         [operands = std::move(operands)](ClipperAdapter::SweepBudget& budget) -> ShapeJobs::Apply {
             std::vector<JobItem> replaced;
             std::vector<JobItem> results;
             std::size_t before = 0;
             std::size_t after = 0;
             for (const JobItem& item : operands) {
                 budget.throwIfStopped();
                 const std::vector<Polyline> own = outlines(item, budget);
                 const std::vector<Polyline> simpler = Shapes::simplify(own, simplifyTolerance, budget);
                 const std::size_t had = pointsIn(own);
                 const std::size_t has = pointsIn(simpler);
                 if (has >= had || !hasPoints(simpler))
                     continue;
                 std::optional<JobItem> result = resultItem(simpler, item, item.id, item.name);
                 if (!result)
                     continue;
                 replaced.push_back(item);
                 results.push_back(std::move(*result));
                 before += had;
                 after += has;
             }
             if (results.empty())
                 return {};
             return replacing(std::move(replaced), std::move(results),
                              QStringLiteral("Simplified: %1 points down to %2.").arg(before).arg(after));
         }});
}

void ShapeOperations::selectSameLayer()
{
    const std::vector<JobItem> selected = Selection::selectedItems(model_);
    if (selected.empty())
        return;
    QSet<QUuid> layers;
    for (const JobItem& item : selected)
        layers.insert(item.layerID);
    ItemIDs ids;
    for (const JobItem& item : model_.document().items) {
        if (!item.hidden && layers.contains(item.layerID))
            ids.insert(item.id);
    }
    Selection(model_).selectItems(ids);
}

void ShapeOperations::textToShape(std::function<void(AppModel&)> then)
{
    const std::optional<JobItem> text = Selection::selectedItem(model_);
    if (!text || !text->isText())
        return;
    ShapeJobs::of(model_).start(
        {QStringLiteral("Turning the text into a shape"), tooComplexTo(QStringLiteral("turn into a shape")), {*text},
         [text = *text, then = std::move(then)](ClipperAdapter::SweepBudget& budget) -> ShapeJobs::Apply {
             budget.throwIfStopped();
             std::optional<JobItem> shape = resultItem(outlines(text), text, text.id, text.name);
             // Text of blanks only has no outline: it stays text.
             if (!shape)
                 return {};
             return [text, shape = std::move(*shape), then](AppModel& model) {
                 ShapeOperations(model).replaceWithShapes({text}, {shape});
                 if (then)
                     then(model);
             };
         }});
}

std::optional<ShapeOperations::Stencilled> ShapeOperations::makeStencil(const std::vector<JobItem>& items) const
{
    return makeStencil(items, model_.stencilWidth(), model_.stencilPerHole(), nullptr);
}

std::optional<ShapeOperations::Stencilled> ShapeOperations::makeStencil(const std::vector<JobItem>& items, double width,
                                                                        int perHole, ClipperAdapter::SweepBudget* budget)
{
    Stencilled made;
    for (const JobItem& item : items) {
        if (budget)
            budget->throwIfStopped();
        const std::vector<Polyline> own = budget ? outlines(item, *budget) : outlines(item);
        // Letters overlap where a font joins them; welded, they count the middles a cut leaves.
        std::vector<Polyline> welded;
        if (item.isText())
            welded = budget ? PathOps::weld(own, *budget) : PathOps::weld(own);
        const std::vector<Polyline>& counted = item.isText() ? welded : own;
        const int middles = budget ? Stencil::holeCount(counted, *budget) : Stencil::holeCount(counted);
        if (middles == 0)
            continue;
        const std::vector<Polyline> bridged = budget ? PathOps::stencil(own, width, perHole, item.isText(), *budget)
                                                     : PathOps::stencil(own, width, perHole, item.isText());
        std::optional<JobItem> result = resultItem(bridged, item, item.id, item.name);
        if (!result)
            continue;
        made.replaced.push_back(item);
        made.results.push_back(std::move(*result));
        made.middles += middles;
    }
    if (made.results.empty())
        return std::nullopt;
    return made;
}

void ShapeOperations::stencilSelection()
{
    std::vector<JobItem> operands = selectedShapeItems(model_);
    if (operands.empty())
        return;
    const std::vector<JobItem> inputs = operands;
    const double width = model_.stencilWidth();
    const int perHole = model_.stencilPerHole();
    ShapeJobs::of(model_).start(
        {QStringLiteral("Making the stencil"), tooComplexTo(QStringLiteral("stencil")), inputs,
         [operands = std::move(operands), width, perHole](ClipperAdapter::SweepBudget& budget) -> ShapeJobs::Apply {
             std::optional<Stencilled> made = makeStencil(operands, width, perHole, &budget);
             if (!made) {
                 const QString who = operands.size() == 1 ? QStringLiteral("it") : QStringLiteral("them");
                 return [who](AppModel& model) {
                     model.log(QStringLiteral("Nothing to bridge: nothing inside %1 would fall out.").arg(who));
                 };
             }
             return [made = std::move(*made), width, perHole](AppModel& model) {
                 ShapeOperations(model).replaceWithShapes(made.replaced, made.results);
                 model.setLastStencil(LastStencil{made.replaced, made.results});
                 model.log(stencilLine(made.middles, perHole, width));
             };
         }});
}

void ShapeOperations::restencil()
{
    const std::optional<LastStencil> last = model_.lastStencil();
    if (!last)
        return;
    QHash<QUuid, const JobItem*> inDesign;
    for (const JobItem& item : model_.document().items)
        inDesign.insert(item.id, &item);
    const bool untouched = std::all_of(last->results.begin(), last->results.end(), [&](const JobItem& result) {
        const JobItem* current = inDesign.value(result.id, nullptr);
        return current && *current == result;
    });
    if (!untouched || last->results.empty()) {
        model_.setLastStencil(std::nullopt);
        return;
    }
    // The bridge settings change a step at a time: a rebuild still under way gives way to the
    // newest settings, which start once it has stopped.
    ShapeJobs& jobs = ShapeJobs::of(model_);
    const double width = model_.stencilWidth();
    const int perHole = model_.stencilPerHole();
    ShapeJobs::Job job{rebuildingStencil(), tooComplexTo(QStringLiteral("stencil")), last->results,
                [last = *last, width, perHole](ClipperAdapter::SweepBudget& budget) -> ShapeJobs::Apply {
                    std::optional<Stencilled> made = makeStencil(last.originals, width, perHole, &budget);
                    if (!made)
                        return {};
                    return [last, results = std::move(made->results)](AppModel& model) {
                        ShapeOperations(model).replaceWithShapes(last.results, results);
                        model.setLastStencil(LastStencil{last.originals, results});
                    };
                }};
    if (jobs.running() && jobs.doing() == rebuildingStencil())
        jobs.replace(std::move(job));
    else
        jobs.start(std::move(job));
}

QString ShapeOperations::rebuildingStencil()
{
    return QStringLiteral("Rebuilding the stencil");
}

QString formatMillimetres(double length)
{
    const double whole = std::round(length);
    if (whole == length)
        return NumberText::toQString(NumberText::fixed(whole, 0)) + QStringLiteral(" mm");
    return NumberText::toQString(NumberText::exactly(length, 1)) + QStringLiteral(" mm");
}

} // namespace kc
