/*
 * Supplies the fallback profile for a GRBL controller without a known machine and derives a
 * profile's brand, module label and hash from its fields.
 */
#include "LaserCore/profiles/MachineProfile.h"

#include "LaserCore/base/NumberText.h"

#include <QHashFunctions>

namespace kc {

const MachineProfile& MachineProfile::genericGRBL()
{
    // The values are positional and follow the field order of the struct: 200 x 200 mm, S 1000 at
    // full power, no homing, no focus gap, 6000 mm/min. A field inserted there shifts the ones
    // behind it.
    static const MachineProfile profile{
        QStringLiteral("generic-grbl"), QStringLiteral("GRBL Laser"), 200, 200, 1000, false, 0, 6000, {}, {},
        std::nullopt, std::nullopt};
    return profile;
}

QString MachineProfile::brand() const
{
    // Empty parts are dropped so that a leading space does not give an empty brand.
    const QStringList words = displayName.split(u' ', Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.first();
}

bool MachineProfile::detectsItself() const
{
    // This machine is recognised by its bed size instead of its build information.
    return !identifiers.isEmpty() || id == QStringLiteral("quorvane-n6-modules");
}

QString MachineProfile::moduleLabel(double watts)
{
    if (watts == infraredModule)
        return QStringLiteral("1W IR");
    return NumberText::toQString(NumberText::general(watts)) + QStringLiteral("W");
}

bool MachineProfile::isInfrared(std::optional<double> watts)
{
    return watts && *watts == infraredModule;
}

size_t qHash(const MachineProfile& profile, size_t seed) noexcept
{
    // Adding 0.0 hashes −0 like 0, as == compares them.
    seed = qHashMulti(seed, profile.id, profile.displayName, profile.workWidth + 0.0, profile.workHeight + 0.0,
                      profile.maxSpindle + 0.0, profile.supportsHoming, profile.focusGapMM + 0.0,
                      profile.maxFeed + 0.0, profile.identifiers, profile.laserWatts.has_value(),
                      profile.laserWatts.value_or(0) + 0.0, profile.acceleration.has_value(),
                      profile.acceleration.value_or(0) + 0.0);
    // The presets continue from the seed of the scalar fields, so their order changes the result.
    return qHashRange(profile.materials.begin(), profile.materials.end(), seed);
}

} // namespace kc
