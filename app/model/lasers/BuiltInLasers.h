#pragma once

#include "LaserCore/profiles/MachineProfile.h"

#include <QString>

#include <vector>

namespace kc {

// The catalogue's pickable lasers as the user picks from them: in maker order, grouped by brand,
// and the title and detail line of each list row. Each function has an overload over any list of
// profiles; the plain one reads the catalogue afresh.
namespace BuiltInLasers {

struct BrandGroup {
    QString brand;
    std::vector<MachineProfile> profiles; // in list order

    bool operator==(const BrandGroup&) const = default;
};

// The first maker's lasers first, then ACMER, Atomstack and Longer, then every other maker; ties
// keep the catalogue order.
int brandRank(const QString& brand);

std::vector<MachineProfile> builtInLaserList();
std::vector<MachineProfile> builtInLaserList(const std::vector<MachineProfile>& pickable);

// The brands of the list in order of first appearance, each with its profiles.
std::vector<BrandGroup> brandGroups();
std::vector<BrandGroup> brandGroups(const std::vector<MachineProfile>& list);

QString builtInRowTitle(const MachineProfile& profile);
// "400 × 410 mm bed · 10W, 20W, 1W IR modules · focus 3 mm", each part only when known.
QString builtInRowDetails(const MachineProfile& profile);

} // namespace BuiltInLasers

} // namespace kc
