/*
 * Builds the inputs and expected values for the starter project tests and reads back what the
 * generated documents hold. A test makes a profile from a few presets, passes it to a project, and
 * compares the resulting layers and items through the helpers here.
 */
#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/profiles/MachineProfile.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace kc::startersamples {

// A machine that has only these presets and this module.
inline MachineProfile profileWith(std::vector<MaterialPreset> presets, std::optional<double> watts = std::nullopt)
{
    // Replaces the generic profile's material list instead of adding to it, so no built-in preset
    // can match by accident. Leaving out watts means an unknown module.
    MachineProfile profile = MachineProfile::genericGRBL();
    profile.materials = std::move(presets);
    profile.laserWatts = watts;
    return profile;
}

inline MaterialPreset preset(const char* material, LayerMode mode, double power, double speed, int passes,
                             std::optional<double> lineInterval = std::nullopt)
{
    return {QString::fromUtf8(material), mode, power, speed, passes, true, lineInterval};
}

// A generated layer: every setting not given at the layer's own default.
inline Layer layerLike(const Layer& actual, const char* name, LayerMode mode, double power, double speed, int passes,
                       double lineInterval)
{
    // Starts from a default layer, so comparing whole layers also catches a setting that was
    // changed but isn't listed here. The id is copied because it is new each time.
    Layer expected;
    expected.id = actual.id;
    expected.name = QString::fromUtf8(name);
    expected.mode = mode;
    expected.powerPercent = power;
    expected.speed = speed;
    expected.passes = passes;
    expected.lineInterval = lineInterval;
    return expected;
}

inline const std::vector<Polyline>& pathsOf(const JobItem& item)
{
    // Static, so the reference returned for an item that isn't a shape outlives the call.
    static const std::vector<Polyline> none;
    const auto* shape = std::get_if<ShapeContent>(&item.content);
    return shape ? shape->paths.list() : none;
}

inline void expectFrame(const JobItem& item, const Rect& frame, double tolerance)
{
    EXPECT_NEAR(item.x, frame.x, tolerance) << item.name.toStdString();
    EXPECT_NEAR(item.y, frame.y, tolerance) << item.name.toStdString();
    EXPECT_NEAR(item.width, frame.width, tolerance) << item.name.toStdString();
    EXPECT_NEAR(item.height, frame.height, tolerance) << item.name.toStdString();
}

inline std::vector<QString> itemNames(const Document& document)
{
    std::vector<QString> names;
    for (const JobItem& item : document.items)
        names.push_back(item.name);
    return names;
}

inline std::vector<QString> layerNames(const Document& document)
{
    std::vector<QString> names;
    for (const Layer& layer : document.layers)
        names.push_back(layer.name);
    return names;
}

} // namespace kc::startersamples
