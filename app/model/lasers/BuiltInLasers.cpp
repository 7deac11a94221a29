/*
 * Turns the catalogue's pickable profiles into what a picker shows: a list ordered by maker, the
 * same list cut into brand groups, and the texts of a row. The list is sorted first and grouped
 * afterwards, so the groups inherit the maker order. Nothing is cached here; the overloads without
 * a list ask the catalogue again on each call.
 */
#include "app/model/lasers/BuiltInLasers.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/profiles/MachineCatalogue.h"

#include <QStringList>

#include <algorithm>

namespace kc::BuiltInLasers {

namespace {

// One decimal, halves away from zero, as "%g" writes it.
QString tenths(double value)
{
    // Scaling by ten, rounding and scaling back leaves one decimal: 2.25 becomes 22.5, then 23,
    // then 2.3, while 400 comes out without a decimal point.
    return NumberText::toQString(NumberText::general(roundHalfAwayFromZero(value * 10) / 10));
}

} // namespace

int brandRank(const QString& brand)
{
    if (brand == u"Quorvane")
        return 0;
    if (brand == u"ACMER")
        return 1;
    if (brand == u"Atomstack")
        return 2;
    if (brand == u"Longer")
        return 3;
    return 4;
}

std::vector<MachineProfile> builtInLaserList()
{
    return builtInLaserList(MachineCatalogue::pickable());
}

std::vector<MachineProfile> builtInLaserList(const std::vector<MachineProfile>& pickable)
{
    std::vector<MachineProfile> list = pickable;
    // The sort has to be stable: brands of rank 4 compare equal to each other, and so do the
    // lasers of one brand, so only stability keeps them in catalogue order.
    std::stable_sort(list.begin(), list.end(), [](const MachineProfile& a, const MachineProfile& b) {
        return brandRank(a.brand()) < brandRank(b.brand());
    });
    return list;
}

std::vector<BrandGroup> brandGroups()
{
    return brandGroups(builtInLaserList());
}

std::vector<BrandGroup> brandGroups(const std::vector<MachineProfile>& list)
{
    std::vector<BrandGroup> groups;
    for (const MachineProfile& profile : list) {
        const QString brand = profile.brand();
        // Looking through all groups, not just the last, gathers a brand whose profiles lie apart
        // in the list into one group, placed where its first profile stood.
        auto group = std::find_if(groups.begin(), groups.end(), [&](const BrandGroup& g) { return g.brand == brand; });
        if (group == groups.end())
            group = groups.insert(groups.end(), BrandGroup{brand, {}});
        group->profiles.push_back(profile);
    }
    return groups;
}

QString builtInRowTitle(const MachineProfile& profile)
{
    if (profile.id == u"quorvane-v3")
        return QStringLiteral("Quorvane V3 / V3-E");
    return profile.displayName;
}

QString builtInRowDetails(const MachineProfile& profile)
{
    QStringList parts;
    if (MachineCatalogue::bedIsPublished(profile.id))
        parts.append(tenths(profile.workWidth) + QStringLiteral(" × ") + tenths(profile.workHeight) + QStringLiteral(" mm bed"));
    // A list of module choices wins over the single wattage; an empty list counts as none and
    // falls back to it.
    const std::optional<std::vector<double>> choices = MachineCatalogue::laserWattsChoices(profile.id);
    if (choices && !choices->empty()) {
        QStringList labels;
        for (double watts : *choices)
            labels.append(MachineProfile::moduleLabel(watts));
        parts.append(labels.join(QStringLiteral(", ")) + QStringLiteral(" modules"));
    } else if (profile.laserWatts) {
        parts.append(MachineProfile::moduleLabel(*profile.laserWatts) + QStringLiteral(" laser"));
    }
    if (profile.focusGapMM > 0)
        parts.append(QStringLiteral("focus ") + tenths(profile.focusGapMM) + QStringLiteral(" mm"));
    return parts.join(QStringLiteral(" · "));
}

} // namespace kc::BuiltInLasers
