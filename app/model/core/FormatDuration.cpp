/*
 * Rounds to whole seconds before splitting off the minutes, so 59.6 becomes 60 and reads "1 min 0
 * s" rather than "60 s".
 */
#include "app/model/core/FormatDuration.h"

#include "LaserCore/base/Rounding.h"

#include <cstdint>

namespace kc {

QString formatDuration(double seconds)
{
    const std::int64_t whole = saturatingRound<std::int64_t>(seconds);
    if (whole > 59)
        return QString::number(whole / 60) + QStringLiteral(" min ") + QString::number(whole % 60)
            + QStringLiteral(" s");
    return QString::number(whole) + QStringLiteral(" s");
}

} // namespace kc
