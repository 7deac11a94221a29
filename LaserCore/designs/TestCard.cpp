#include "LaserCore/designs/TestCard.h"

#include "LaserCore/designs/DesignParts.h"
#include "LaserCore/document/Shapes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace kc::TestCard {

namespace {

constexpr double cardWidth = 70;
constexpr double artworkWidth = 40;
constexpr double artworkY = 16; // above the swatches and their labels
constexpr double labelSpeedAtLeast = 1500;
constexpr int cardSteps = 10;

// The artwork's height for its 40 mm width: from the photo's upright proportions when it can be
// measured, else from the mascot's bounds, else square.
double artworkHeight(const std::vector<Polyline>& mascot, const std::optional<QByteArray>& picture)
{
    if (picture) {
        const std::optional<QSizeF> pixels = GrayBitmap::pixelSize(*picture);
        if (pixels && pixels->width() > 0)
            return artworkWidth * pixels->height() / pixels->width();
    }
    const Rect bounds = Shapes::bounds(mascot);
    if (!bounds.isNull() && bounds.width != 0)
        return artworkWidth * bounds.height / bounds.width;
    return artworkWidth;
}

// Reference powers for a material burned at 70 %, scaled to the material's own base power.
std::array<double, 5> swatchPowers(double basePower)
{
    std::array<double, 5> powers{40, 55, 70, 85, 100};
    for (double& power : powers)
        power = std::min(100.0, power * basePower / 70);
    return powers;
}

} // namespace

Document document(const std::vector<Polyline>& mascot, double basePower, double speed, double photoPower,
                  double photoSpeed, double x, double y, const std::optional<QByteArray>& picture,
                  bool invertPicture)
{
    const double a = artworkHeight(mascot, picture);
    const Rect artworkFrame(x, y + artworkY, artworkWidth, a);

    std::vector<Layer> layers;
    std::vector<JobItem> items;

    const QString artworkName = QStringLiteral("Kestrelcut");
    if (picture) {
        const Layer mascotLayer = DesignParts::layer(QStringLiteral("Mascot"), LayerMode::image, photoPower, photoSpeed);
        ImageAdjustments adjustments;
        adjustments.invert = invertPicture;
        items.push_back(DesignParts::imageItem(artworkName, mascotLayer, *picture, adjustments, artworkFrame));
        layers.push_back(mascotLayer);
    } else {
        const Layer mascotLayer = DesignParts::layer(QStringLiteral("Mascot"), LayerMode::fill, basePower, speed);
        items.push_back(DesignParts::shapeItem(artworkName, mascotLayer, mascot, artworkFrame));
        layers.push_back(mascotLayer);
    }

    const Layer shading = DesignParts::layer(QStringLiteral("Shading"), LayerMode::image, photoPower, photoSpeed);
    items.push_back(DesignParts::imageItem(QStringLiteral("Gray steps"), shading, grayWedgePNG(cardSteps),
                                           ImageAdjustments{}, Rect(x + 46, y + artworkY, 10, a)));
    layers.push_back(shading);

    const Layer labels = DesignParts::layer(QStringLiteral("Labels"), LayerMode::line, basePower,
                                            std::max(speed, labelSpeedAtLeast));
    items.push_back(DesignParts::textItem(QStringLiteral("light"), labels, QStringLiteral("light"),
                                          Rect(x + 57, y + artworkY + a - 3, 7, 2.5)));
    items.push_back(DesignParts::textItem(QStringLiteral("dark"), labels, QStringLiteral("dark"),
                                          Rect(x + 57, y + artworkY + 0.5, 7, 2.5)));

    const std::array<double, 5> powers = swatchPowers(basePower);
    for (std::size_t i = 0; i < powers.size(); ++i) {
        const QString whole = DesignParts::wholeNumber(powers[i]);
        const QString name = whole + QStringLiteral("%");
        const Layer swatch = DesignParts::layer(name, LayerMode::fill, powers[i], speed);
        const double left = x + 14 * static_cast<double>(i);
        items.push_back(DesignParts::shapeItem(name, swatch, Shapes::rectangle(1, 1), Rect(left, y + 5, 10, 8)));
        items.push_back(DesignParts::textItem(whole, labels, name, Rect(left, y, 9, 3)));
        layers.push_back(swatch);
    }
    layers.push_back(labels);
    return DesignParts::document(std::move(layers), std::move(items));
}

QSizeF size(const std::vector<Polyline>& mascot, const std::optional<QByteArray>& picture)
{
    return {cardWidth, artworkHeight(mascot, picture) + artworkY};
}

GrayBitmap grayWedge(int steps)
{
    constexpr int width = 20;
    constexpr int rowsPerStep = 20;
    steps = std::max(steps, 0);
    // Callers ask for ten; a count no bitmap could hold gives the empty one rather than overflow.
    if (std::int64_t{width} * rowsPerStep * steps > GrayBitmap::maxPixelCount)
        steps = 0;
    const int height = rowsPerStep * steps;
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height));
    for (int step = 0; step < steps; ++step) {
        const auto value = static_cast<std::uint8_t>(255 - 255 * (step + 1) / (steps + 1));
        const auto first = pixels.begin() + std::ptrdiff_t(step) * rowsPerStep * width;
        std::fill(first, first + rowsPerStep * width, value);
    }
    return GrayBitmap(width, height, std::move(pixels));
}

QByteArray grayWedgePNG(int steps) { return DesignParts::encodedPNG(grayWedge(steps)); }

} // namespace kc::TestCard
