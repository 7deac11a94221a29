#include "app/model/canvas/CanvasSettings.h"

#include "LaserCore/base/NumberText.h"
#include "app/model/core/Defaults.h"

#include <cmath>

namespace kc::CanvasSettings {

namespace {

constexpr double sameStep = 0.001; // mm

// The number as the standard library writes a double: its shortest exact form, with ".0" added
// to a whole number.
QString plainDouble(double value)
{
    std::string text = NumberText::shortest(value);
    if (text.find_first_of(".eEn") == std::string::npos) // "n": inf and nan
        text += ".0";
    return QString::fromStdString(text);
}

} // namespace

const std::vector<StepChoice>& stepChoices()
{
    static const std::vector<StepChoice> choices{
        {0.5, QStringLiteral("0.5 mm")}, {1, QStringLiteral("1 mm")},      {5, QStringLiteral("5 mm")},
        {10, QStringLiteral("10 mm")},   {3.175, QStringLiteral("⅛ in")}, {6.35, QStringLiteral("¼ in")},
        {12.7, QStringLiteral("½ in")},
    };
    return choices;
}

const StepChoice* chosenStep(double step)
{
    for (const StepChoice& choice : stepChoices()) {
        if (std::abs(choice.value - step) <= sameStep)
            return &choice;
    }
    return nullptr;
}

QString stepLabel(double step)
{
    if (const StepChoice* choice = chosenStep(step))
        return choice->label;
    return plainDouble(step) + QStringLiteral(" mm");
}

bool snap(const Defaults& defaults)
{
    return defaults.boolObject(snapKey).value_or(true);
}

void setSnap(Defaults& defaults, bool on)
{
    defaults.setBool(snapKey, on);
}

double snapStep(const Defaults& defaults)
{
    return defaults.numberObject(snapStepKey).value_or(1.0);
}

void setSnapStep(Defaults& defaults, double step)
{
    defaults.setDouble(snapStepKey, step);
}

bool keepProportions(const Defaults& defaults)
{
    return defaults.boolObject(keepProportionsKey).value_or(true);
}

void setKeepProportions(Defaults& defaults, bool keep)
{
    defaults.setBool(keepProportionsKey, keep);
}

} // namespace kc::CanvasSettings
