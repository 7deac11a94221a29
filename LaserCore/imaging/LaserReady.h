#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace kc {

// The one-tap laser-ready enhancement: a photo becomes a contrasty, gray, sharpened picture that
// engraves well. Pure functions on values, safe to run on any thread (callers keep it off the UI
// thread: a large photo takes a noticeable moment).
namespace LaserReady {

// Longest side a photo is enhanced at; larger photos are scaled down to it.
inline constexpr int largestPixelSize = 12000;

// The photo upright, enhanced and encoded as PNG (gray, its transparency kept); nothing when the
// data is not a picture or the result cannot be encoded.
std::optional<QByteArray> enhance(const QByteArray& data);

// The final levels stretch on a premultiplied RGBA8888 picture: the red levels of the pixels
// whose alpha is above 8 give the 1 % and 99 % levels lo and hi; unless they lie less than 8
// apart, every pixel that is not fully transparent is stretched to 0 … 255 from lo … hi and made
// gray. Any other format is converted first.
QImage stretchedLevels(QImage premultipliedRGBA);

} // namespace LaserReady

} // namespace kc
