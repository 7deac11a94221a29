/*
 * Treats the design's flat item list as a numbered stack by reading and rewriting each item's
 * optional sheet number. Commands that change the design take an editable copy from the model,
 * alter it and hand it back with setDocument; where the filter, the issues or the selection change
 * too, a Batch spans the calls. The static reads feed the commands: sheetPieces supplies the check
 * and the cut outlines, while sheetPictureAndOutlines and pictureOutline supply makeSheets. Cut
 * outlines are known by their name alone, which ties makeSheets to makeCutOutlines.
 */
#include "app/model/editing/StackedSheets.h"

#include "LaserCore/base/UserError.h"
#include "LaserCore/document/DesignValues.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/imaging/Trace.h"
#include "LaserCore/vector/PathOps.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/LayerChoice.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeOperations.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <set>

namespace kc {

namespace {

const QString pickPictureFirst =
    QStringLiteral("Select the photo and the outlines you drew on it (Shift-click), then Make sheets.");
const QString outlinesMissPicture =
    QStringLiteral("The outlines don't overlap the picture. Draw them on top of the parts that should stand out.");

// The name doubles as a mark: makeCutOutlines compares it to skip and replace earlier outlines,
// and makeSheets uses it so that its outlines can be replaced too. An outline the user renames
// counts as an ordinary piece from then on.
QString outlineName(int sheet)
{
    return QStringLiteral("Sheet %1 outline").arg(sheet);
}

bool hasClosedOutline(const JobItem& item)
{
    // A long text is not laid out to answer: letters are closed outlines.
    if (!ShapeOperations::laidOutByRules(item))
        return ShapeOperations::showsCharacters(item);
    // Other items are laid out as they burn, and one closed path is enough; an item of open lines
    // alone encloses nothing to stand out.
    const std::vector<Polyline> paths = GCodeGenerator::paths(item);
    return std::any_of(paths.begin(), paths.end(), &PathOps::isClosedOutline);
}

// A cut outline item on `sheet`: the outlines as an upright shape framed at their bounds.
JobItem outlineItem(const std::vector<Polyline>& outlines, const Rect& bounds, const QString& name, const QUuid& layer,
                    int sheet)
{
    // The box carries the place on the bed, so `bounds` must be the bounds of these same outlines:
    // paths from x 20 to x 50 give x 20 and width 30. Any other box would shift or stretch the
    // cut.
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.layerID = layer;
    item.content = ShapeContent{Shapes::normalised(outlines)};
    item.x = bounds.minX();
    item.y = bounds.minY();
    item.width = bounds.width;
    item.height = bounds.height;
    item.sheet = sheet;
    return item;
}

// The frame's corners on the bed, rotation and flips applied.
std::vector<Polyline> frameOutline(const JobItem& item)
{
    // The corners go round the frame in order, so the sides never cross, and the closed flag
    // supplies the fourth side without repeating the first corner.
    Polyline frame;
    frame.closed = true;
    for (const Point2 corner : {Point2{item.x, item.y}, Point2{item.x + item.width, item.y},
                                Point2{item.x + item.width, item.y + item.height},
                                Point2{item.x, item.y + item.height}})
        frame.points.push_back(item.transform(corner));
    return {frame};
}

// The place of the one selected picture among the selected items; nothing with none or several.
std::optional<std::size_t> onlyPicture(const std::vector<JobItem>& selected)
{
    std::optional<std::size_t> picture;
    for (std::size_t index = 0; index < selected.size(); ++index) {
        if (!selected[index].isImage())
            continue;
        if (picture)
            return std::nullopt;
        picture = index;
    }
    return picture;
}

} // namespace

StackedSheets::StackedSheets(AppModel& model)
    : model_(model)
{
}

std::vector<Sheets::Piece> StackedSheets::sheetPieces(const AppModel& model)
{
    std::vector<Sheets::Piece> pieces;
    for (const JobItem& item : model.document().items) {
        if (!item.sheet || item.hidden)
            continue;
        // A part made by makeSheets covers its clip, not the whole picture, so a clip takes the
        // place of the paths. A clip that is present but empty still counts and gives no outlines.
        std::optional<std::vector<Polyline>> clip = item.clipOnBed();
        pieces.push_back(Sheets::Piece{item.id, item.name, *item.sheet,
                                       clip ? std::move(*clip) : GCodeGenerator::paths(item)});
    }
    return pieces;
}

std::optional<StackedSheets::PictureAndOutlines> StackedSheets::sheetPictureAndOutlines(const AppModel& model)
{
    const std::vector<JobItem> selected = Selection::selectedItems(model);
    const std::optional<std::size_t> picture = onlyPicture(selected);
    if (!picture)
        return std::nullopt;
    PictureAndOutlines found{selected[*picture], {}};
    // The selection comes in design order, which is the order the sheets are stacked in.
    for (const JobItem& item : selected) {
        // The id test keeps the picture from serving as its own outline, and comes first because
        // hasClosedOutline may have to lay the item out.
        if (item.id != found.picture.id && hasClosedOutline(item))
            found.outlines.push_back(item);
    }
    if (found.outlines.empty())
        return std::nullopt;
    return found;
}

bool StackedSheets::canMakeSheets(const AppModel& model)
{
    // The menu and the Sheets section ask at every change: the selected items are read where
    // they stand, not copied (a selection of 50 000 pieces took a second to copy each time).
    const std::vector<JobItem>& items = model.document().items;
    // The same rule as in onlyPicture and sheetPictureAndOutlines, kept on indices. The two must
    // agree, or the menu would offer a command that makeSheets then turns down.
    const std::vector<std::size_t> selected = Selection::selectedIndices(model);
    std::optional<std::size_t> picture;
    for (const std::size_t index : selected) {
        if (!items[index].isImage())
            continue;
        if (picture)
            return false;
        picture = index;
    }
    // The test of `picture` must stay in front: the lambda reads *picture, which holds nothing
    // when no picture is selected.
    return picture && std::any_of(selected.begin(), selected.end(), [&](std::size_t index) {
               return items[index].id != items[*picture].id && hasClosedOutline(items[index]);
           });
}

std::vector<Polyline> StackedSheets::pictureOutline(const JobItem& picture)
{
    if (const auto* image = std::get_if<ImageContent>(&picture.content)) {
        try {
            const std::vector<Polyline> subject =
                Trace::silhouette(image->data, /*holes*/ false, /*whiteIsBackground*/ true);
            const std::optional<double> aspect = Trace::aspect(image->data);
            if (aspect && !subject.empty())
                return Trace::onBed(subject, *aspect, picture);
        } catch (const UserError&) {
            // A picture whose subject cannot be found is stacked on its frame.
        }
    }
    // Reached for an item that is not a picture, for one without an aspect or a subject, and after
    // a UserError, so the caller gets an outline in each of these cases. Other exceptions pass
    // through.
    return frameOutline(picture);
}

void StackedSheets::addSheet()
{
    Document design = model_.documentToEdit();
    // A design file holds at most DesignValues::maximumSheets sheets.
    if (design.sheetCount.value_or(0) >= DesignValues::maximumSheets)
        return;
    // No count reads as 0, so the first press stores 1. The new sheet takes the highest number, so
    // no item has to be renumbered.
    design.sheetCount = design.sheetCount.value_or(0) + 1;
    model_.setDocument(std::move(design));
}

void StackedSheets::removeSheet(int sheet)
{
    const std::optional<int> count = model_.document().sheetCount;
    // Refused before an editable copy is taken, so an unknown sheet leaves the design, the filter
    // and the issues as they were.
    if (sheet < 1 || !count || sheet > *count)
        return;
    Document design = model_.documentToEdit();
    for (JobItem& item : design.items) {
        // Closes the gap in the numbers. Removing sheet 2 of 4 frees the items on 2, moves those
        // on 3 to 2 and those on 4 to 3, and leaves those on 1 alone.
        if (!item.sheet)
            continue;
        if (*item.sheet == sheet)
            item.sheet.reset();
        else if (*item.sheet > sheet)
            item.sheet = *item.sheet - 1;
    }
    // Removing the last sheet stores no count instead of 0, the same state a design has before its
    // first addSheet.
    design.sheetCount = *count > 1 ? std::optional<int>(*count - 1) : std::nullopt;

    // Design, filter and issues belong together here: a filter still at 3 over renumbered pieces
    // would show what used to be sheet 4.
    const AppModel::Batch batch(model_);
    model_.setDocument(std::move(design));
    // The filter names pieces, not a place in the stack: a sheet in front of the removed one is
    // still the same wood after it moves back a number.
    if (const std::optional<int> filter = model_.sheetFilter()) {
        if (*filter == sheet)
            model_.setSheetFilter(std::nullopt);
        else if (*filter > sheet)
            model_.setSheetFilter(*filter - 1);
    }
    // Earlier issues were found in the old stack, so the list stays empty until checkSheets runs
    // again.
    model_.setSheetIssues({});
}

void StackedSheets::putSelection(std::optional<int> onSheet)
{
    const ItemIDs ids = Selection::selectedIDs(model_);
    if (ids.isEmpty())
        return;
    Document design = model_.documentToEdit();
    for (JobItem& item : design.items) {
        // The number is stored as given, without a look at the sheet count, so the caller passes a
        // sheet the design has.
        if (ids.contains(item.id))
            item.sheet = onSheet;
    }
    const AppModel::Batch batch(model_);
    model_.setDocument(std::move(design));
    model_.setSheetIssues({});
}

void StackedSheets::selectSheet(int sheet)
{
    ItemIDs ids;
    for (const JobItem& item : model_.document().items) {
        // An item without a sheet compares unequal to any number, so it is never picked here.
        if (item.sheet == sheet)
            ids.insert(item.id);
    }
    if (!ids.isEmpty())
        Selection(model_).selectItems(ids);
}

void StackedSheets::checkSheets()
{
    std::vector<Sheets::Issue> issues = Sheets::check(sheetPieces(model_));
    // Counted before the move below, after which the list can no longer be relied on.
    const std::size_t count = issues.size();
    model_.setSheetIssues(std::move(issues));
    if (count > 0) {
        // One issue reads "1 thing to look at", three read "3 things to look at".
        model_.log(QStringLiteral("Sheets: %1 thing%2 to look at (in the Sheets list).")
                       .arg(QString::number(count), count == 1 ? QString() : QStringLiteral("s")));
    } else {
        model_.log(QStringLiteral("Sheets look good: every piece has wood under it."));
    }
}

void StackedSheets::makeCutOutlines()
{
    // Hidden items are left out by sheetPieces, so they do not shape the new outline, although
    // they do count for `withItems` below.
    const std::vector<Sheets::Piece> pieces = sheetPieces(model_);
    Document design = model_.documentToEdit();
    // The layer is asked for on the same copy that receives the outlines, so a layer that has to
    // be added arrives in the same change.
    const QUuid cutLayer = LayerChoice::layerID(model_, design, LayerMode::line);

    // Sheets 1 to the count (sheet 1 alone for a design of fewer than two). Only a sheet that
    // holds items can lose or gain an outline, so the count (a number read from a file) is never
    // walked through.
    const int lastSheet = std::max(design.sheetCount.value_or(1), 1);
    // Gathered in a pass of its own because the next loop erases and appends items. The set yields
    // each sheet once, in ascending order.
    std::set<int> withItems;
    for (const JobItem& item : design.items) {
        if (item.sheet && *item.sheet >= 1 && *item.sheet <= lastSheet)
            withItems.insert(*item.sheet);
    }
    int made = 0;
    for (const int sheet : withItems) {
        const QString name = outlineName(sheet);
        std::vector<Sheets::Piece> onSheet;
        for (const Sheets::Piece& piece : pieces) {
            // The earlier outline is no source for the new one; otherwise its old shape would live
            // on after the pieces inside it had moved or gone.
            if (piece.sheet == sheet && piece.name != name)
                onSheet.push_back(piece);
        }
        // An outline made before goes even when no new one replaces it.
        std::erase_if(design.items, [&](const JobItem& item) { return item.sheet == sheet && item.name == name; });
        const std::vector<Polyline> outline = Sheets::outline(onSheet);
        const Rect bounds = Shapes::bounds(outline);
        // Nothing to cut: the sheet ends up without an outline and is not counted in the message.
        if (outline.empty() || bounds.isNull())
            continue;
        design.items.push_back(outlineItem(outline, bounds, name, cutLayer, sheet));
        ++made;
    }
    model_.setDocument(std::move(design));
    model_.log(QStringLiteral("Cut outlines made for %1 sheet%2. Check the cut layer's settings for your wood.")
                   .arg(QString::number(made), made == 1 ? QString() : QStringLiteral("s")));
}

void StackedSheets::makeSheets()
{
    const std::optional<PictureAndOutlines> chosen = sheetPictureAndOutlines(model_);
    if (!chosen) {
        model_.setLastError(pickPictureFirst);
        return;
    }
    // `chosen` holds copies, so this reference stays good after the original picture is erased
    // from the design below.
    const JobItem& picture = chosen->picture;
    // One entry for each outline item, with all its paths together, in design order. A drawing of
    // several paths thus makes one sheet, not several.
    std::vector<std::vector<Polyline>> fronts;
    for (const JobItem& item : chosen->outlines)
        fronts.push_back(GCodeGenerator::paths(item));
    const std::vector<Sheets::PictureSheet> sheets =
        Sheets::layeredPicture(pictureOutline(picture), fronts, pictureOverlap);
    // A single sheet would be the picture with nothing in front of it. Stopping here, before the
    // design is copied, leaves everything unchanged.
    if (sheets.size() < 2) {
        model_.setLastError(outlinesMissPicture);
        return;
    }

    Document design = model_.documentToEdit();
    const QUuid cutLayer = LayerChoice::layerID(model_, design, LayerMode::line);

    QSet<QUuid> used{picture.id};
    for (const JobItem& item : chosen->outlines)
        used.insert(item.id);
    // Erasing invalidates the iterator, so it is turned into an index first. With A, picture, B,
    // outline the index is 1: A and B stay, and the sheets go between them.
    const auto first = std::find_if(design.items.begin(), design.items.end(),
                                    [&](const JobItem& item) { return used.contains(item.id); });
    // Items before the first removed one all stay, so its index is where the sheets go.
    const auto place = static_cast<std::size_t>(first - design.items.begin());
    std::erase_if(design.items, [&](const JobItem& item) { return used.contains(item.id); });

    std::vector<JobItem> made;
    for (const Sheets::PictureSheet& sheet : sheets) {
        const QUuid group = QUuid::createUuid();
        // Copying the whole picture keeps its image, box, rotation and flips, so the parts line up
        // across the sheets; the clip then limits what each one shows.
        JobItem part = picture;
        part.id = QUuid::createUuid();
        part.name = QStringLiteral("Sheet %1 picture").arg(sheet.sheet);
        part.clip = picture.unitClip(sheet.engrave);
        part.sheet = sheet.sheet;
        part.groupID = group;
        made.push_back(std::move(part));

        const Rect bounds = Shapes::bounds(sheet.cut);
        if (!bounds.isNull()) {
            JobItem cut = outlineItem(sheet.cut, bounds, outlineName(sheet.sheet), cutLayer, sheet.sheet);
            // A cut with no extent in one direction gets 0.01 there, so the item's box never has a
            // side of zero.
            cut.width = std::max(bounds.width, 0.01);
            cut.height = std::max(bounds.height, 0.01);
            cut.groupID = group;
            made.push_back(std::move(cut));
        }
        design.setGroupName(QStringLiteral("Sheet %1").arg(sheet.sheet), group);
    }
    design.items.insert(design.items.begin() + static_cast<std::ptrdiff_t>(std::min(place, design.items.size())),
                        made.begin(), made.end());
    // The count can grow but not shrink: three new sheets in a design of five leave 5, in a design
    // of two they make 3. Lowering it would strand items on the higher sheets.
    design.sheetCount = std::max(int(sheets.size()), design.sheetCount.value_or(0));
    // Done once the new items are in the list, so that the groups just named are in use when
    // unused names are dropped.
    design.pruneGroupNames();

    ItemIDs ids;
    for (const JobItem& item : made)
        ids.insert(item.id);
    {
        // The design goes in first, because the ids to select exist in the model only after that.
        // The filter is cleared so that all the new sheets show, and the scope closes the batch
        // before the message is logged.
        const AppModel::Batch batch(model_);
        model_.setDocument(std::move(design));
        model_.setSheetFilter(std::nullopt);
        model_.setSheetIssues({});
        Selection(model_).selectItems(ids);
    }
    model_.log(QStringLiteral("Made %1 sheets, back to front. Click a sheet's eye in the Sheets list to see and burn "
                              "just that one.")
                   .arg(sheets.size()));
}

void StackedSheets::forgetMissingSheetFilter(AppModel& model)
{
    const std::optional<int> filter = model.sheetFilter();
    // A design without a count reads as 0 sheets, so any filter clears there. A filter on 3 stays
    // with four sheets and clears with two.
    if (filter && !(*filter >= 1 && *filter <= model.document().sheetCount.value_or(0)))
        model.setSheetFilter(std::nullopt);
}

} // namespace kc
