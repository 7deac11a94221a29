/*
 * Lays out a grid of test cells, one row per speed and one column per power, together with its
 * text labels. document() takes the cell size and label settings from the two helpers, then gives
 * each cell a layer and an item of its own, while the labels all share one layer. size() uses the
 * same cell size and gap, so the two have to change together.
 */
#include "LaserCore/designs/MaterialTest.h"

#include "LaserCore/designs/DesignParts.h"
#include "LaserCore/document/Shapes.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>

namespace kc {

namespace {

struct CellSize {
    double width;
    double height;
};

CellSize cellSize(const MaterialTest& grid)
{
    if (grid.mode == LayerMode::image)
        return {MaterialTest::imageCellWidth, MaterialTest::imageCellHeight};
    return {grid.cell, grid.cell};
}

// The labels burn at a power about a third of the way up the grid's range, at its slowest
// speed: dark enough to read on any material the grid suits.
MaterialTest::LabelSettings labelSettingsOf(const MaterialTest& grid)
{
    // Explicit settings win outright. Otherwise power and speed are derived separately, and each
    // falls back to its own default when its list is empty.
    if (grid.labelSettings)
        return *grid.labelSettings;
    MaterialTest::LabelSettings result{20, 2000};
    if (!grid.powers.empty()) {
        std::vector<double> ascending = grid.powers;
        // A total order, so that a value that is not a number cannot make the sort misbehave.
        std::ranges::sort(ascending, [](double a, double b) { return std::strong_order(a, b) < 0; });
        // Halves go up: eleven powers give (11 − 1) × 0.35 = 3.5, index 4.
        const double position = static_cast<double>(ascending.size() - 1) * 0.35;
        // The default five powers give 4 × 0.35 = 1.4, which rounds to index 1, so the labels burn
        // at 40.
        const auto index = static_cast<std::size_t>(std::floor(position + 0.5));
        result.power = ascending[std::min(index, ascending.size() - 1)];
    }
    if (!grid.speeds.empty())
        result.speed = *std::ranges::min_element(grid.speeds, [](double a, double b) {
            return std::strong_order(a, b) < 0;
        });
    return result;
}

} // namespace

QSizeF MaterialTest::size() const
{
    const CellSize c = cellSize(*this);
    // A gap is counted for each column and row, the last included. The default grid is 11 × 5 + 14
    // = 69 wide and 11 × 3 + 6 = 39 high.
    return {(c.width + gap) * static_cast<double>(powers.size()) + labelColumnWidth,
            (c.height + gap) * static_cast<double>(speeds.size()) + labelRowHeight};
}

Document MaterialTest::document(double x, double y) const
{
    const CellSize c = cellSize(*this);
    const LabelSettings labelsAt = labelSettingsOf(*this);
    const Layer labels = DesignParts::layer(QStringLiteral("Labels"), LayerMode::fill, labelsAt.power,
                                            labelsAt.speed, lineInterval);

    // Built once and handed to each cell, so the ramp is encoded a single time however large the
    // grid is.
    ItemContent cellContent = ShapeContent{Shapes::rectangle(c.width, c.height)};
    if (mode == LayerMode::image)
        cellContent = ImageContent{rampPNG(), ImageAdjustments{}};

    std::vector<Layer> layers;
    std::vector<JobItem> items;
    layers.reserve(powers.size() * speeds.size() + 1);
    items.reserve(powers.size() * speeds.size() + speeds.size() + powers.size());

    const double columnStep = c.width + gap;
    const double rowStep = c.height + gap;
    const auto rowCount = static_cast<double>(speeds.size());
    for (std::size_t r = 0; r < speeds.size(); ++r) {
        const double speed = speeds[r];
        const QString speedText = DesignParts::wholeNumber(speed);
        // The first speed belongs at the top and y grows upward, so rows count down: with the
        // default 11 mm step they sit at y + 22, y + 11 and y.
        const double rowY = y + (rowCount - 1 - static_cast<double>(r)) * rowStep;
        for (std::size_t column = 0; column < powers.size(); ++column) {
            const double power = powers[column];
            const QString name = DesignParts::wholeNumber(power) + QStringLiteral("% @ ") + speedText;
            Layer cellLayer = DesignParts::layer(name, mode, power, speed, lineInterval);
            const Rect frame(x + labelColumnWidth + static_cast<double>(column) * columnStep, rowY, c.width, c.height);
            // The item reads the layer's identifier, so it has to be made before the layer is
            // moved away on the next line.
            items.push_back(DesignParts::item(name, cellLayer, cellContent, frame));
            layers.push_back(std::move(cellLayer));
        }
        // Half a cell high and starting a quarter up, so the label is centred on its row.
        items.push_back(DesignParts::textItem(QStringLiteral("speed ") + speedText, labels, speedText,
                                              Rect(x, rowY + c.height / 4, speedLabelWidth, c.height / 2)));
    }

    // The top row's own gap is included, which keeps the power labels clear of the cells: y + 33
    // for the default grid.
    const double labelY = y + rowCount * rowStep;
    const double labelWidth = std::min(powerLabelWidth, c.width);
    for (std::size_t column = 0; column < powers.size(); ++column) {
        const QString powerText = DesignParts::wholeNumber(powers[column]);
        const Rect frame(x + labelColumnWidth + static_cast<double>(column) * columnStep, labelY, labelWidth,
                         powerLabelHeight);
        items.push_back(DesignParts::textItem(QStringLiteral("power ") + powerText, labels,
                                              powerText + QStringLiteral("%"), frame));
    }

    // The label items already carry this layer's identifier, so this same layer has to be added,
    // not a newly made one.
    layers.push_back(labels);
    return DesignParts::document(std::move(layers), std::move(items));
}

GrayBitmap MaterialTest::ramp()
{
    constexpr int width = 200;
    constexpr int height = 16;
    std::vector<std::uint8_t> pixels(std::size_t{width} * height);
    for (int row = 0; row < height; ++row) {
        // Dividing by width − 1 makes the last column exactly 0. The division is between integers
        // and truncates: column 100 gives 25500 / 199 = 128, so the pixel is 127.
        for (int column = 0; column < width; ++column)
            pixels[std::size_t(row) * width + column] = static_cast<std::uint8_t>(255 - 255 * column / (width - 1));
    }
    return GrayBitmap(width, height, std::move(pixels));
}

QByteArray MaterialTest::rampPNG() { return DesignParts::encodedPNG(ramp()); }

} // namespace kc
