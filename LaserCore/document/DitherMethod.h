#pragma once

#include <QString>

#include <array>
#include <optional>

namespace kc {

// How an image layer turns gray levels into laser dots.
enum class DitherMethod { stucki, jarvis, floydSteinberg, atkinson, threshold, grayscale, ordered, halftone };

namespace DitherMethods {
inline constexpr std::array<DitherMethod, 8> allCases{
    DitherMethod::stucki, DitherMethod::jarvis, DitherMethod::floydSteinberg, DitherMethod::atkinson,
    DitherMethod::threshold, DitherMethod::grayscale, DitherMethod::ordered, DitherMethod::halftone};
QString rawValue(DitherMethod method);
QString label(DitherMethod method);
// Exact, case-sensitive match of a raw value.
std::optional<DitherMethod> fromRawValue(const QString& raw);
} // namespace DitherMethods

} // namespace kc
