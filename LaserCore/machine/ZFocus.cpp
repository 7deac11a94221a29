#include "LaserCore/machine/ZFocus.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"

#include <algorithm>

namespace kc::ZFocus {

QString caption() { return QStringLiteral("Focus (Z)"); }

QString help()
{
    return QStringLiteral("Moves the laser up or down to focus. Start with small steps near the material.");
}

QString bigStepWarning()
{
    return QStringLiteral("10 mm steps: make sure the head is well clear of the material before moving down.");
}

bool hasZ(const std::optional<GrblSettings>& settings, ZAxisMode mode)
{
    switch (mode) {
    case ZAxisMode::on: return true;
    case ZAxisMode::off: return false;
    case ZAxisMode::automatic: break;
    }
    if (!settings)
        return false;
    const auto stepsPerMm = settings->zStepsPerMm();
    return stepsPerMm && *stepsPerMm >= leadScrewStepsPerMm;
}

double feed(const std::optional<GrblSettings>& settings)
{
    constexpr double fallback = 300;
    constexpr double ceiling = 600;
    if (!settings)
        return fallback;
    const auto rate = settings->zMaxRate();
    if (rate && *rate > 0)
        return std::min(*rate, ceiling);
    return fallback;
}

QString stepLabel(double step)
{
    return QString::fromStdString(NumberText::fixed(step, 3));
}

QString jogCommand(double dz, double feed)
{
    return QStringLiteral("$J=G91 G21 Z") + stepLabel(dz) + QStringLiteral(" F")
        + QString::fromStdString(NumberText::integer(saturatingRound<std::int64_t>(feed)));
}

} // namespace kc::ZFocus
