#include "app/model/canvas/LayerColors.h"

#include <array>

namespace kc::LayerColors {

namespace {

// The palette index each burn mode's first layer takes: fill orange, line blue, image purple.
int modePlace(LayerMode mode)
{
    switch (mode) {
    case LayerMode::fill:
        return 0;
    case LayerMode::line:
        return 1;
    case LayerMode::image:
        return 2;
    }
    return 1;
}

} // namespace

const std::vector<QColor>& palette()
{
    static const std::vector<QColor> colours = [] {
        constexpr std::array<std::array<double, 3>, paletteSize> rgb{{
            {1, 0.58, 0},    {0, 0.48, 1},     {0.69, 0.32, 0.87}, {0.2, 0.78, 0.35}, {1, 0.8, 0},
            {1, 0.23, 0.19}, {0.2, 0.75, 0.9}, {1, 0.33, 0.6},     {0.64, 0.52, 0.37}, {0, 0.6, 0.55},
            {0.6, 0.85, 0.2}, {0.85, 0.2, 0.85}, {0.8, 0.65, 0.25}, {0.35, 0.34, 0.84}, {0.4, 0.9, 0.75},
            {0.6, 0.15, 0.2}, {0.55, 0.55, 0.15}, {0.5, 0.75, 1},   {1, 0.5, 0.4},     {0.7, 0.6, 1},
        }};
        std::vector<QColor> made;
        for (const auto& [red, green, blue] : rgb)
            made.push_back(QColor::fromRgbF(float(red), float(green), float(blue)));
        return made;
    }();
    return colours;
}

QHash<QUuid, QColor> assignLayerColors(const std::vector<Layer>& layers)
{
    const std::vector<QColor>& colours = palette();
    QHash<QUuid, QColor> assigned;
    std::array<bool, 3> seen{}; // by the mode's place, which is 0 … 2
    std::array<bool, paletteSize> used{};

    for (const Layer& layer : layers) {
        const int place = modePlace(layer.mode);
        if (seen[place])
            continue;
        seen[place] = true;
        assigned.insert(layer.id, colours[place]);
        used[place] = true;
    }

    int counter = 0;
    for (const Layer& layer : layers) {
        if (assigned.contains(layer.id))
            continue;
        int chosen = counter;
        while (chosen < counter + paletteSize && used[chosen % paletteSize])
            ++chosen;
        if (chosen == counter + paletteSize)
            chosen = counter; // every colour taken: they repeat in palette order
        assigned.insert(layer.id, colours[chosen % paletteSize]);
        used[chosen % paletteSize] = true;
        counter = chosen + 1;
    }
    return assigned;
}

QColor layerColor(const std::optional<Layer>& layer, const std::vector<Layer>& layers)
{
    if (!layer)
        return palette()[1];
    const QHash<QUuid, QColor> assigned = assignLayerColors(layers);
    if (const auto found = assigned.constFind(layer->id); found != assigned.cend())
        return found.value();
    return palette()[modePlace(layer->mode)];
}

} // namespace kc::LayerColors
