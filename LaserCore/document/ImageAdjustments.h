#pragma once

#include "LaserCore/base/StdHash.h"

#include <cstddef>
#include <functional>

namespace kc {

// Tone adjustments of a picture item; the default values are neutral.
struct ImageAdjustments {
    double brightness = 0; // offset, as a fraction of full scale
    double contrast = 0;   // change about mid-gray
    double gamma = 1;
    bool invert = false;
    double sharpen = 0;    // 0 means none

    bool operator==(const ImageAdjustments&) const = default;
};

std::size_t qHash(const ImageAdjustments& adjustments, std::size_t seed = 0) noexcept;

} // namespace kc

template <>
struct std::hash<kc::ImageAdjustments> : kc::HashByQHash<kc::ImageAdjustments> {};
