#include "LaserCore/document/Layer.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"

#include <algorithm>
#include <cmath>

namespace kc {

Layer::Detail Layer::detail() const
{
    const double i = lineInterval;
    const double dF = std::abs(0.15 - i);
    const double dN = std::abs(0.1 - i);
    const double dE = std::abs(0.07 - i);
    const Detail coarser = dF > dN ? Detail::normal : Detail::fast;
    return std::min(dF, dN) > dE ? Detail::fine : coarser;
}

void Layer::setDetail(Detail level)
{
    lineInterval = LayerDetail::rawValue(level);
}

namespace LayerDetail {

double rawValue(Layer::Detail level)
{
    switch (level) {
    case Layer::Detail::fast: return 0.15;
    case Layer::Detail::normal: return 0.1;
    case Layer::Detail::fine: return 0.07;
    }
    return 0.1;
}

QString label(Layer::Detail level)
{
    switch (level) {
    case Layer::Detail::fast: return QStringLiteral("Fast");
    case Layer::Detail::normal: return QStringLiteral("Normal");
    case Layer::Detail::fine: return QStringLiteral("Fine");
    }
    return {};
}

std::optional<Layer::Detail> fromRawValue(double raw)
{
    for (Layer::Detail level : {Layer::Detail::fast, Layer::Detail::normal, Layer::Detail::fine}) {
        if (rawValue(level) == raw)
            return level;
    }
    return std::nullopt;
}

QString label(double lineInterval)
{
    for (Layer::Detail level : {Layer::Detail::fast, Layer::Detail::normal, Layer::Detail::fine}) {
        if (std::abs(rawValue(level) - lineInterval) < 0.0005)
            return label(level);
    }
    // std::max lets a NaN interval through as the floor, so the count stays finite.
    const double interval = lineInterval > 0.01 ? lineInterval : 0.01;
    const auto count = saturatingRound<std::int64_t>(25.4 / interval);
    return NumberText::toQString(NumberText::integer(count)) + QStringLiteral(" lines/inch");
}

} // namespace LayerDetail

} // namespace kc
