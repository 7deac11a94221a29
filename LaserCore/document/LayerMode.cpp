#include "LaserCore/document/LayerMode.h"

namespace kc::LayerModes {

QString rawValue(LayerMode mode)
{
    switch (mode) {
    case LayerMode::line: return QStringLiteral("line");
    case LayerMode::fill: return QStringLiteral("fill");
    case LayerMode::image: return QStringLiteral("image");
    }
    return {};
}

QString label(LayerMode mode)
{
    switch (mode) {
    case LayerMode::line: return QStringLiteral("Line");
    case LayerMode::fill: return QStringLiteral("Fill");
    case LayerMode::image: return QStringLiteral("Image");
    }
    return {};
}

std::optional<LayerMode> fromRawValue(const QString& raw)
{
    for (LayerMode mode : allCases) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

} // namespace kc::LayerModes
