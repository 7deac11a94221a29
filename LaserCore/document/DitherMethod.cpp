#include "LaserCore/document/DitherMethod.h"

namespace kc::DitherMethods {

QString rawValue(DitherMethod method)
{
    switch (method) {
    case DitherMethod::stucki: return QStringLiteral("stucki");
    case DitherMethod::jarvis: return QStringLiteral("jarvis");
    case DitherMethod::floydSteinberg: return QStringLiteral("floydSteinberg");
    case DitherMethod::atkinson: return QStringLiteral("atkinson");
    case DitherMethod::threshold: return QStringLiteral("threshold");
    case DitherMethod::grayscale: return QStringLiteral("grayscale");
    case DitherMethod::ordered: return QStringLiteral("ordered");
    case DitherMethod::halftone: return QStringLiteral("halftone");
    }
    return {};
}

QString label(DitherMethod method)
{
    switch (method) {
    case DitherMethod::stucki: return QStringLiteral("Stucki");
    case DitherMethod::jarvis: return QStringLiteral("Jarvis");
    case DitherMethod::floydSteinberg: return QString::fromUtf8("Floyd\u2013Steinberg");
    case DitherMethod::atkinson: return QStringLiteral("Atkinson");
    case DitherMethod::threshold: return QStringLiteral("Threshold");
    case DitherMethod::grayscale: return QStringLiteral("Grayscale");
    case DitherMethod::ordered: return QStringLiteral("Ordered");
    case DitherMethod::halftone: return QStringLiteral("Halftone");
    }
    return {};
}

std::optional<DitherMethod> fromRawValue(const QString& raw)
{
    for (DitherMethod method : allCases) {
        if (rawValue(method) == raw)
            return method;
    }
    return std::nullopt;
}

} // namespace kc::DitherMethods
