#include "app/model/designs/Puzzles.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/designs/Puzzle.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/BurnModes.h"
#include "app/model/editing/LayerChoice.h"
#include "app/model/editing/Selection.h"

#include <chrono>
#include <cstdint>

namespace kc {

namespace {

QString number(qint64 value)
{
    return NumberText::toQString(NumberText::integer(value));
}

bool isGuide(const Document& design, const JobItem& item)
{
    return BurnModes::burnAs(design, item) == BurnAs::guide;
}

// The first item named "Material" that burns as a guide.
const JobItem* materialOutline(const Document& design)
{
    for (const JobItem& item : design.items) {
        if (item.name == QLatin1String("Material") && isGuide(design, item))
            return &item;
    }
    return nullptr;
}

// The current second since 1970 as the tab generator's seed.
std::uint64_t secondsSeed(const Clock& clock)
{
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(clock.wallTime().time_since_epoch()).count();
    return static_cast<std::uint64_t>(seconds);
}

} // namespace

Puzzles::Puzzles(AppModel& model)
    : model_(model)
{
}

void Puzzles::makePuzzle(int pieces)
{
    const Document& current = model_.document();
    const ItemIDs selected = Selection::selectedIDs(model_);
    const JobItem* material = materialOutline(current);

    Rect selectionRect = Rect::nullRect();
    bool anySelected = false;
    Rect visibleRect = Rect::nullRect();
    for (const JobItem& item : current.items) {
        if (isGuide(current, item))
            continue;
        if (selected.contains(item.id)) {
            anySelected = true;
            selectionRect = selectionRect.united(item.bounds());
        }
        if (!item.hidden)
            visibleRect = visibleRect.united(item.bounds());
    }
    const Rect rect = material ? material->bounds() : anySelected ? selectionRect : visibleRect;
    if (rect.isNull() || rect.width < minPiece || rect.height < minPiece) {
        model_.setLastError(QStringLiteral("Add a picture or design first (at least ") + number(qint64(minPiece))
                            + QStringLiteral(" mm across), or set your material size with Fit to material."));
        return;
    }

    const Puzzle::Grid grid = Puzzle::grid(pieces, rect.width, rect.height, minPiece);
    const qint64 count = qint64(grid.cols) * grid.rows;
    std::vector<Polyline> cuts = Puzzle::pictureCuts(rect, grid.cols, grid.rows, secondsSeed(model_.clock()));

    Document design = current;
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("Puzzle (") + number(count) + QStringLiteral(" pieces)");
    item.layerID = LayerChoice::layerID(model_, design, LayerMode::line);
    item.content = ShapeContent{std::move(cuts)};
    item.x = rect.x;
    item.y = rect.y;
    item.width = rect.width;
    item.height = rect.height;
    const QUuid id = item.id;
    // The layer the cut went to, which need not be called "Cut": the first line layer there is.
    QString layerName;
    for (const Layer& layer : design.layers) {
        if (layer.id == item.layerID)
            layerName = layer.name;
    }
    design.items.push_back(std::move(item));

    const QString pieceSize = NumberText::toQString(NumberText::exactly(rect.width / grid.cols, 0))
                              + QStringLiteral(" × ")
                              + NumberText::toQString(NumberText::exactly(rect.height / grid.rows, 0))
                              + QStringLiteral(" mm");
    const QString where = material      ? QStringLiteral("your material")
                          : anySelected ? QStringLiteral("the selection")
                                        : QStringLiteral("the whole design");
    const Puzzle::Grid unlimited = Puzzle::grid(pieces, rect.width, rect.height, 0);

    QString line = QStringLiteral("Puzzle: ") + number(count) + QStringLiteral(" pieces (") + number(grid.cols)
                   + QStringLiteral(" × ") + number(grid.rows) + QStringLiteral(", each about ") + pieceSize
                   + QStringLiteral(") over ") + where;
    if (count < qint64(unlimited.cols) * unlimited.rows)
        line += QStringLiteral(". ") + number(pieces) + QStringLiteral(" would make pieces smaller than ")
                + number(qint64(minPiece)) + QStringLiteral(" mm: make it bigger for more.");
    else
        line += QStringLiteral(", on the ") + layerName + QStringLiteral(" layer. The picture burns first, then the cut.");

    const AppModel::Batch batch(model_);
    model_.setDocument(std::move(design));
    model_.setSelection(id);
    model_.log(line);
}

} // namespace kc
