#include "app/model/editing/Copies.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/DesignBounds.h"
#include "app/model/editing/Selection.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace kc {

namespace {

constexpr double duplicateStep = 10;

double turned(double rotation, double degrees)
{
    return std::fmod(rotation + degrees, 360.0);
}

QString number(long long value)
{
    return NumberText::toQString(NumberText::integer(value));
}

// Whether a grid of these counts adds more copies than allowed (the counts are at least 1).
bool tooManyCopies(long long columns, long long rows)
{
    return columns > Copies::maxCopies + 1 || rows > Copies::maxCopies + 1
           || columns * rows - 1 > Copies::maxCopies;
}

} // namespace

Copies::Copies(AppModel& model)
    : model_(model)
{
}

void Copies::duplicateItem(const QUuid& id)
{
    const std::vector<JobItem>& items = model_.document().items;
    const auto found = std::find_if(items.begin(), items.end(), [&id](const JobItem& item) { return item.id == id; });
    if (found == items.end())
        return;

    const MachineProfile& profile = model_.profile();
    JobItem copy = *found;
    copy.id = QUuid::createUuid();
    copy.name += QStringLiteral(" copy");
    copy.x = std::min(std::max(0.0, profile.workWidth - copy.width), std::max(0.0, copy.x + duplicateStep));
    copy.y = std::min(std::max(0.0, profile.workHeight - copy.height), std::max(0.0, copy.y - duplicateStep));

    Document design = model_.documentToEdit();
    const QUuid copyID = copy.id;
    design.items.push_back(std::move(copy));
    const AppModel::Batch batch(model_);
    model_.setDocument(std::move(design));
    model_.setSelection(copyID);
}

int Copies::makeGrid(int columns, int rows, double spacing)
{
    const std::vector<JobItem> selected = Selection::selectedItems(model_);
    const std::optional<Rect> bounds = Selection::selectionBounds(model_);
    if (selected.empty() || !bounds || columns <= 0 || rows <= 0 || !std::isfinite(spacing)
        || tooManyCopies(columns, rows))
        return 0;

    const double stepX = bounds->width + spacing;
    const double stepY = bounds->height + spacing;
    const bool single = selected.size() == 1;

    Document design = model_.documentToEdit();
    design.items.reserve(design.items.size() + selected.size() * std::size_t(columns * rows - 1));
    int cells = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (row == 0 && column == 0)
                continue;
            const int cell = row * columns + column + 1;
            const QString suffix = QStringLiteral(" ") + number(cell);
            QHash<QUuid, QUuid> groups;
            std::vector<JobItem> copies;
            copies.reserve(selected.size());
            for (const JobItem& source : selected) {
                JobItem copy = source;
                copy.id = QUuid::createUuid();
                if (single)
                    copy.name += suffix;
                if (source.groupID) {
                    auto mapped = groups.constFind(*source.groupID);
                    if (mapped == groups.constEnd()) {
                        mapped = groups.insert(*source.groupID, QUuid::createUuid());
                        if (const std::optional<QString> name = design.groupName(*source.groupID))
                            design.setGroupName(*name + suffix, *mapped);
                    }
                    copy.groupID = *mapped;
                }
                copy.x += stepX * column;
                copy.y -= stepY * row;
                copies.push_back(std::move(copy));
            }
            for (JobItem& copy : relinkingText(std::move(copies), selected))
                design.items.push_back(std::move(copy));
            ++cells;
        }
    }
    model_.setDocument(std::move(design));
    return cells;
}

void Copies::fillBed(double spacing)
{
    const std::optional<Rect> bounds = Selection::selectionBounds(model_);
    if (!bounds)
        return;
    const MachineProfile& profile = model_.profile();
    const double across = (profile.workWidth - bounds->minX() + spacing) / (bounds->width + spacing);
    const double down = (bounds->maxY() + spacing) / (bounds->height + spacing);
    if (!std::isfinite(across) || !std::isfinite(down))
        return;
    // A finite quotient beyond 64 bits is still far too many copies.
    const long long columns = std::max<long long>(1, checkedTruncate<long long>(across).value_or(maxCopies + 2));
    const long long rows = std::max<long long>(1, checkedTruncate<long long>(down).value_or(maxCopies + 2));
    if (tooManyCopies(columns, rows)) {
        model_.setLastError(QStringLiteral("That would add more than ") + number(maxCopies)
                            + QStringLiteral(" copies at once. Use a larger gap."));
        return;
    }

    const AppModel::Batch batch(model_);
    const int added = makeGrid(int(columns), int(rows), spacing);
    model_.log(QStringLiteral("Added ") + number(added) + QStringLiteral(" copies (") + number(columns)
               + QStringLiteral(" × ") + number(rows) + QStringLiteral(")."));
}

void Copies::rotateSelectedItem(double degrees)
{
    std::optional<JobItem> item = Selection::selectedItem(model_);
    if (!item)
        return;
    item->rotation = turned(item->rotation, degrees);
    Selection(model_).setSelectedItem(item);
}

void Copies::rotateDesign(double degrees)
{
    const std::optional<Rect> bounds = designBounds(model_);
    if (!bounds)
        return;
    const double cx = bounds->midX();
    const double cy = bounds->midY();
    const double angle = degrees * std::numbers::pi / 180;
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);

    Document design = model_.documentToEdit();
    Rect turnedBounds = Rect::nullRect();
    for (JobItem& item : design.items) {
        const double ix = item.x + item.width / 2 - cx;
        const double iy = item.y + item.height / 2 - cy;
        item.x = cx + cosine * ix - sine * iy - item.width / 2;
        item.y = cy + sine * ix + cosine * iy - item.height / 2;
        item.rotation = turned(item.rotation, degrees);
        turnedBounds = turnedBounds.united(item.bounds());
    }

    if (!turnedBounds.isNull()) {
        const MachineProfile& profile = model_.profile();
        const auto shift = [](double min, double max, double limit) {
            if (min < 0)
                return -min;
            if (max > limit)
                return limit - max;
            return 0.0;
        };
        const double dx = shift(turnedBounds.minX(), turnedBounds.maxX(), profile.workWidth);
        const double dy = shift(turnedBounds.minY(), turnedBounds.maxY(), profile.workHeight);
        if (dx != 0 || dy != 0) {
            for (JobItem& item : design.items) {
                item.x += dx;
                item.y += dy;
            }
        }
    }
    model_.setDocument(std::move(design));
}

void Copies::centerSelectedItemOnBed()
{
    std::optional<JobItem> item = Selection::selectedItem(model_);
    if (!item)
        return;
    const MachineProfile& profile = model_.profile();
    item->x = (profile.workWidth - item->width) / 2;
    item->y = (profile.workHeight - item->height) / 2;
    Selection(model_).setSelectedItem(item);
}

} // namespace kc
