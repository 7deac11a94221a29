#include "LaserCore/document/TextStyle.h"

namespace kc::LineAlignments {

QString rawValue(LineAlignment alignment)
{
    switch (alignment) {
    case LineAlignment::left: return QStringLiteral("left");
    case LineAlignment::center: return QStringLiteral("center");
    case LineAlignment::right: return QStringLiteral("right");
    }
    return {};
}

std::optional<LineAlignment> fromRawValue(const QString& raw)
{
    for (LineAlignment alignment : {LineAlignment::left, LineAlignment::center, LineAlignment::right}) {
        if (rawValue(alignment) == raw)
            return alignment;
    }
    return std::nullopt;
}

double offset(LineAlignment alignment, double width, double widest)
{
    switch (alignment) {
    case LineAlignment::left: return 0;
    case LineAlignment::center: return (widest - width) * 0.5;
    case LineAlignment::right: return widest - width;
    }
    return 0;
}

} // namespace kc::LineAlignments
