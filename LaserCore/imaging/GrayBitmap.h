#pragma once

#include "LaserCore/document/ImageAdjustments.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>

#include <cstdint>
#include <optional>
#include <vector>

namespace kc {

// An 8-bit gray picture: rows from the top, pixels of a row from the left, 0 black, 255 white.
struct GrayBitmap {
    // Largest number of pixels a bitmap is ever made with by the decoders below (a 1 m square at
    // 0.05 mm); larger requests come from hostile or mistaken sizes and are refused.
    static constexpr std::int64_t maxPixelCount = 400'000'000;
    // Longest side pictures are decoded at for burning and previews.
    static constexpr int decodingSize = 6000;

    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    GrayBitmap() = default;
    // `pixels` must hold width × height entries.
    GrayBitmap(int width, int height, std::vector<std::uint8_t> pixels);
    GrayBitmap(int width, int height, std::uint8_t fill);

    bool operator==(const GrayBitmap&) const = default;

    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }

    // The picture upright (orientation applied), its longer side at most `maxPixelSize`; absent
    // when the data is not a readable picture.
    static std::optional<QImage> decode(const QByteArray& data, int maxPixelSize);
    // The image stretched onto a white width × height gray raster; transparency blends to white.
    static std::optional<GrayBitmap> render(const QImage& image, int width, int height);
    // The image's opacity stretched to width × height (255 opaque), row after row.
    static std::optional<std::vector<std::uint8_t>> alpha(const QImage& image, int width, int height);
    static std::optional<GrayBitmap> decode(const QByteArray& data, int width, int height);
    // The same with the item's tone adjustments; transparent parts stay white whatever they are.
    static std::optional<GrayBitmap> decode(const QByteArray& data, int width, int height,
                                            const ImageAdjustments& adjustments);

    // Tone table (gamma, contrast, brightness, clamp, invert), then sharpening when asked.
    GrayBitmap adjusted(const ImageAdjustments& adjustments) const;
    GrayBitmap sharpened(double amount) const;

    // A one-channel gray image over a copy of the pixels; null when the bitmap is empty.
    QImage image() const;

    // The picture's size in its displayed orientation, read without decoding the pixels.
    static std::optional<QSizeF> pixelSize(const QByteArray& data);
};

} // namespace kc
