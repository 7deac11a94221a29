/*
 * Picks the manual entry for a module by passing the keys to nearestOnLogScale; the returned
 * pointer refers into `entries` and must not outlive them.
 */
#include "LaserCore/profiles/MaterialManual.h"

#include "LaserCore/profiles/ModulePresets.h"

namespace kc {

const MaterialManual::Entry* MaterialManual::nearest(double watts) const
{
    std::vector<double> keys;
    keys.reserve(entries.size());
    for (const Entry& entry : entries)
        keys.push_back(entry.key);
    const std::optional<std::size_t> index = ModulePresets::nearestOnLogScale(keys, watts);
    return index ? &entries[*index] : nullptr;
}

} // namespace kc
