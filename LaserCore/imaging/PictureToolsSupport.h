#pragma once

// Shared plumbing of the picture tools (crop, enhancement, cut-out, tracing): moving pixels
// between Qt images and OpenCV matrices and encoding results. Internal to LaserCore: it includes
// OpenCV, which the library links privately.

#include <QByteArray>
#include <QImage>

#include <opencv2/core.hpp>

#include <optional>

namespace kc::PictureToolsSupport {

// The image encoded as PNG with fast compression; nothing when the encoder fails.
std::optional<QByteArray> encodedPNG(const QImage& image);

// The image encoded as JPEG at the given quality (0 … 100); nothing when the encoder fails.
std::optional<QByteArray> encodedJPEG(const QImage& image, int quality);

// An 8-bit single-channel view over a Grayscale8 image's pixels (no copy; the image must outlive
// it and stay unmodified while the view is used).
cv::Mat grayView(const QImage& grayscale8);

// A Grayscale8 image holding a copy of an 8-bit single-channel matrix.
QImage grayImage(const cv::Mat& gray);

} // namespace kc::PictureToolsSupport
