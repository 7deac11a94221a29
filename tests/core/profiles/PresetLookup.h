#pragma once

#include "LaserCore/profiles/MaterialPreset.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace kc {

inline void PrintTo(const MaterialPreset& preset, std::ostream* out)
{
    *out << preset.id().toStdString() << " " << preset.powerPercent << "% at " << preset.speed << " ×"
         << preset.passes << (preset.verified ? " verified" : "");
    if (preset.lineInterval)
        *out << " interval " << *preset.lineInterval;
}

} // namespace kc

namespace kc::test {

// The first preset of this material and mode.
inline std::optional<MaterialPreset> find(const std::vector<MaterialPreset>& list, const char* material, LayerMode mode)
{
    for (const MaterialPreset& preset : list) {
        if (preset.material == QString::fromUtf8(material) && preset.mode == mode)
            return preset;
    }
    return std::nullopt;
}

// What a test expects of one preset.
struct Expected {
    const char* material;
    LayerMode mode;
    double power;
    double speed;
    int passes = 1;
    bool verified = false;
    std::optional<double> lineInterval = std::nullopt;
};

inline void expectPreset(const std::vector<MaterialPreset>& list, const Expected& e, const std::string& context)
{
    const std::optional<MaterialPreset> found = find(list, e.material, e.mode);
    ASSERT_TRUE(found.has_value()) << context << ": no preset " << e.material << "-"
                                   << LayerModes::rawValue(e.mode).toStdString();
    const MaterialPreset expected{QString::fromUtf8(e.material), e.mode, e.power, e.speed, e.passes, e.verified,
                                  e.lineInterval};
    EXPECT_EQ(*found, expected) << context;
}

} // namespace kc::test
