#pragma once

#include "LaserCore/machine/GrblSettings.h"
#include "LaserCore/machine/ZAxisMode.h"

#include <QString>

#include <array>
#include <optional>

// What the focus controls need to move a motorised Z axis: whether there is one, the jog feed,
// the step sizes and the jog line. Nothing here talks to the machine.
namespace kc::ZFocus {

// Z steps per millimetre of a lead-screw Z axis; a belt-driven or absent Z reports far fewer.
inline constexpr double leadScrewStepsPerMm = 400;
inline constexpr std::array<double, 3> steps{0.1, 1, 10}; // mm
inline constexpr double defaultStep = 1;                   // mm

QString caption();
QString help();
QString bigStepWarning();

bool hasZ(const std::optional<GrblSettings>& settings, ZAxisMode mode);
// mm/min: the controller's Z maximum rate capped at 600, else 300.
double feed(const std::optional<GrblSettings>& settings);
// A relative millimetre jog of Z alone, e.g. "$J=G91 G21 Z-0.1 F300".
QString jogCommand(double dz, double feed);
// The step size as shown on its choice: three decimals at most, no trailing zeros ("0.1", "10").
QString stepLabel(double step);

} // namespace kc::ZFocus
