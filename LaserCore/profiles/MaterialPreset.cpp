/*
 * Adapts burn settings to another feed limit or module power and copies them into a layer. Both
 * conversions work on copies and leave the original preset as it was.
 */
#include "LaserCore/profiles/MaterialPreset.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/document/Layer.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

double nearestFifty(double value)
{
    return 50 * roundHalfAwayFromZero(value / 50);
}

} // namespace

QString MaterialPreset::id() const
{
    return material + QStringLiteral("-") + LayerModes::rawValue(mode);
}

const QSet<QString>& MaterialPreset::lightMarking()
{
    static const QSet<QString> names{QStringLiteral("Slate"), QStringLiteral("Anodized aluminum"),
                                     QStringLiteral("Denim"), QStringLiteral("Black cast acrylic")};
    return names;
}

bool MaterialPreset::marksLight() const
{
    return lightMarking().contains(material);
}

MaterialPreset MaterialPreset::capped(double maxSpeed) const
{
    MaterialPreset result = *this;
    // A limit of 0 or less means no limit. Power follows speed to keep the energy per millimetre:
    // 80 % at 8000 capped to 6000 becomes 60 %.
    if (maxSpeed > 0 && speed > maxSpeed) {
        result.powerPercent = std::max(1.0, roundHalfAwayFromZero(powerPercent * maxSpeed / speed));
        result.speed = maxSpeed;
    }
    return result;
}

MaterialPreset MaterialPreset::scaled(double fromWatts, double toWatts, double maxSpeed) const
{
    // With equal wattages the preset comes back untouched, without rounding and with its verified
    // mark.
    if (fromWatts <= 0 || toWatts <= 0 || fromWatts == toWatts)
        return *this;
    // A preset without a usable speed carries no energy per millimetre to keep; converting it
    // would only produce a power that is not a number.
    if (!(speed > 0) || !std::isfinite(speed))
        return *this;
    const double energy = fromWatts * powerPercent / speed;
    // Speed takes up the whole change if the limit allows: 80 % at 1500 from 7 W to 22 W gives
    // 4714 mm/min, rounded to 4700, still at 80 %.
    double newSpeed = std::min(maxSpeed, speed * toWatts / fromWatts);
    double newPower = energy * newSpeed / toWatts;
    // Below 10 % the power is held at 10 and the speed is worked out again from the energy. If the
    // limit stops that speed, the energy rises: 10 % at 3000 from 7 W to 22 W would need 9429
    // mm/min, but with a limit of 6000 it stays at 10 % and 6000.
    if (newPower < 10) {
        newPower = 10;
        newSpeed = std::min(toWatts * 10 / energy, maxSpeed);
    }
    newSpeed = nearestFifty(newSpeed);
    newPower = roundHalfAwayFromZero(newPower);

    MaterialPreset result = *this;
    result.powerPercent = newPower < 100 ? newPower : 100;
    result.speed = newSpeed >= 100 ? newSpeed : 100;
    result.verified = false;
    return result;
}

size_t qHash(const MaterialPreset& preset, size_t seed) noexcept
{
    // Adding 0.0 hashes −0 like 0, as == compares them.
    return qHashMulti(seed, preset.material, LayerModes::rawValue(preset.mode), preset.powerPercent + 0.0,
                      preset.speed + 0.0, preset.passes, preset.verified, preset.lineInterval.has_value(),
                      preset.lineInterval.value_or(0) + 0.0);
}

// The layer's mode is left alone, whatever mode the preset was made for.
void Layer::apply(const MaterialPreset& preset)
{
    powerPercent = preset.powerPercent;
    speed = preset.speed;
    passes = preset.passes;
    if (preset.lineInterval)
        lineInterval = *preset.lineInterval;
}

} // namespace kc
