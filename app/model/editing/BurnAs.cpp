#include "app/model/editing/BurnAs.h"

namespace kc::BurnAsValues {

QString rawValue(BurnAs burnAs)
{
    switch (burnAs) {
    case BurnAs::fill:
        return QStringLiteral("Fill");
    case BurnAs::outline:
        return QStringLiteral("Outline");
    case BurnAs::cut:
        return QStringLiteral("Cut");
    case BurnAs::guide:
        return QStringLiteral("Guide");
    }
    return {};
}

std::optional<BurnAs> fromRawValue(const QString& raw)
{
    for (BurnAs burnAs : allCases) {
        if (rawValue(burnAs) == raw)
            return burnAs;
    }
    return std::nullopt;
}

} // namespace kc::BurnAsValues
