// The castle and fortress kits as one project per sheet.
#include "LaserCore/designs/StarterProjects.h"
#include "LaserCore/designs/StarterProjectsParts.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

namespace kc::StarterProjects {

namespace {

// What lies on a sheet, as "3 tower panels, gate wall": piece names without their panel letter
// or tower number, counted in the order they first appear. Names repeat, so they are only
// counted, never used as keys.
QString summary(const Castle::Sheet& sheet)
{
    const QRegularExpression towerNumber(QStringLiteral("(Tower) \\d"));
    std::vector<std::pair<QString, int>> counts;
    for (const Castle::Placement& placement : sheet) {
        QString name = placement.piece.name;
        name.remove(QStringLiteral(" A"));
        name.remove(QStringLiteral(" B"));
        name.replace(towerNumber, QStringLiteral("\\1"));
        const auto found =
            std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == name; });
        if (found == counts.end())
            counts.emplace_back(name, 1);
        else
            ++found->second;
    }
    QStringList entries;
    for (const auto& [name, count] : counts) {
        entries.append(count == 1 ? name.toLower()
                                  : QString::number(count) + QStringLiteral(" ") + name.toLower() + QStringLiteral("s"));
    }
    QString text = entries.join(QStringLiteral(", "));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

std::vector<Project> sheetProjects(std::vector<Castle::Sheet> sheets, const QString& id, const QString& name,
                                   const QString& howTo)
{
    // Every project of the kit shares the one immutable list of sheets.
    const auto shared = std::make_shared<const std::vector<Castle::Sheet>>(std::move(sheets));
    const QString total = QString::number(shared->size());
    std::vector<Project> projects;
    for (std::size_t index = 0; index < shared->size(); ++index) {
        const QString number = QString::number(index + 1);
        projects.push_back({id + QStringLiteral("-") + number,
                            name + QStringLiteral(", sheet ") + number + QStringLiteral(" of ") + total,
                            summary((*shared)[index]), QStringLiteral("Basswood"), howTo, true, false,
                            [shared, index](const MachineProfile& profile, const std::optional<QByteArray>&) {
                                return sheetDocument(profile, *shared, index);
                            }});
    }
    return projects;
}

Document sheetDocument(const MachineProfile& profile, const std::vector<Castle::Sheet>& sheets, std::size_t index)
{
    const Layer cut = cutLayer(profile, kitSheetMM);
    std::vector<JobItem> items;
    for (const Castle::Placement& placement : sheets.at(index))
        items.push_back(parts::shapeAt(placement.piece.name, cut, placement.piece.paths, placement.x, placement.y));
    return DesignParts::document({cut}, std::move(items));
}

} // namespace kc::StarterProjects
