#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace kc {

// The user's answer to "does my machine have a Z axis for focus?".
enum class ZAxisMode { automatic, on, off };

namespace ZAxisModes {

inline constexpr std::array<ZAxisMode, 3> allCases{ZAxisMode::automatic, ZAxisMode::on, ZAxisMode::off};

// Stored in the user defaults: "auto", "on", "off".
QString rawValue(ZAxisMode mode);
std::optional<ZAxisMode> fromRawValue(QStringView text);
// Shown to the user: "Automatic", "Yes", "No".
QString label(ZAxisMode mode);

} // namespace ZAxisModes
} // namespace kc
