#pragma once

#include <QString>

#include <vector>

namespace kc {

class Defaults;

// The canvas's three settings kept in the preferences, shared with every view bound to the same
// keys (the side panel's size controls share "sizeKeepProportions").
namespace CanvasSettings {

inline const QString snapKey = QStringLiteral("snapToGrid");
inline const QString snapStepKey = QStringLiteral("snapStep");
inline const QString keepProportionsKey = QStringLiteral("sizeKeepProportions");

// One grid step the snap toggle's menu offers.
struct StepChoice {
    double value = 0; // mm
    QString label;
};

// The steps in menu order.
const std::vector<StepChoice>& stepChoices();

// The label of the first choice within 0.001 mm of `step`; otherwise the number with at least
// one decimal and " mm" ("2.0 mm").
QString stepLabel(double step);

// The menu row that stands for `step`, if any (the row whose value is `step` within 0.001 mm).
const StepChoice* chosenStep(double step);

bool snap(const Defaults& defaults);                 // on when never stored
void setSnap(Defaults& defaults, bool on);
double snapStep(const Defaults& defaults);           // 1 mm when never stored or not a number
void setSnapStep(Defaults& defaults, double step);
bool keepProportions(const Defaults& defaults);      // on when never stored
void setKeepProportions(Defaults& defaults, bool keep);

} // namespace CanvasSettings

} // namespace kc
