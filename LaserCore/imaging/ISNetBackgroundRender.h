#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kc::ISNetBackground {

// The network's square: the photo is stretched onto 1024 × 1024 and the mask comes back the same.
inline constexpr int side = 1024;
inline constexpr std::size_t planeSize = std::size_t(side) * side;

// One run of the matting network: the planar input tensor [1, 3, 1024, 1024] in, its first
// output's values out (at least planeSize of them are needed). Throws a UserError carrying the
// runtime's message when the runtime fails.
using Inference = std::function<std::vector<float>(const std::vector<float>& input)>;

// The photo stretched onto an opaque white square (transparent parts count as white), as planar
// red, green and blue values of byte ÷ 255 − 0.5.
std::vector<float> inputTensor(const QImage& photo);

// The mask step: each output value stretched to the outputs' own range, its lowest tenth removed
// and everything from six tenths up kept, the band between ramping. Values that are not numbers
// remove their pixel; a flat or unbounded range removes every pixel.
std::vector<std::uint8_t> maskFromOutput(std::span<const float> values);

// The photo (decoded upright, at most 4096 pixels on its longer side) with everything the network
// does not see as the subject made transparent, as PNG data of the decoded size. Throws Failure
// (unreadable or render) or what the inference throws.
QByteArray renderCutOut(const QByteArray& picture, const Inference& inference);

} // namespace kc::ISNetBackground
