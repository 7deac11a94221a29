#include "LaserCore/machine/ZAxisMode.h"

namespace kc::ZAxisModes {

QString rawValue(ZAxisMode mode)
{
    switch (mode) {
    case ZAxisMode::automatic: return QStringLiteral("auto");
    case ZAxisMode::on: return QStringLiteral("on");
    case ZAxisMode::off: return QStringLiteral("off");
    }
    return QStringLiteral("auto");
}

std::optional<ZAxisMode> fromRawValue(QStringView text)
{
    for (ZAxisMode mode : allCases) {
        if (text == rawValue(mode))
            return mode;
    }
    return std::nullopt;
}

QString label(ZAxisMode mode)
{
    switch (mode) {
    case ZAxisMode::automatic: return QStringLiteral("Automatic");
    case ZAxisMode::on: return QStringLiteral("Yes");
    case ZAxisMode::off: return QStringLiteral("No");
    }
    return QStringLiteral("Automatic");
}

} // namespace kc::ZAxisModes
