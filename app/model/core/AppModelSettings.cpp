/*
 * Reacts after a field has been assigned: preference fields are written to defaults_ under their
 * own keys, while laser and rotary fields are handed on to hooks_. The stencil settings do both.
 * The handlers read the new value from the field itself and take the old one as a parameter where
 * it is needed.
 */
#include "app/model/core/AppModel.h"

#include "app/model/core/Defaults.h"
#include "app/model/core/ModelHooks.h"

namespace kc {

// The preferences the model keeps are written back on every assignment, whether or not the value
// changed: callers only assign the field.

void AppModel::alwaysFaintFrameAssigned(bool, bool)
{
    defaults_.setBool(QStringLiteral("alwaysFaintFrame"), alwaysFaintFrame_);
}

void AppModel::skipFaintWarningAssigned(bool, bool)
{
    defaults_.setBool(QStringLiteral("skipFaintWarning"), skipFaintWarning_);
}

void AppModel::faintPowerAssigned(double, bool)
{
    defaults_.setDouble(QStringLiteral("faintPower"), faintPower_);
}

void AppModel::frameSpeedAssigned(double, bool)
{
    defaults_.setDouble(QStringLiteral("frameSpeed"), frameSpeed_);
}

void AppModel::penSmoothAssigned(bool, bool)
{
    defaults_.setBool(QStringLiteral("penSmooth"), penSmooth_);
}

void AppModel::stencilWidthAssigned(double, bool)
{
    defaults_.setDouble(QStringLiteral("stencilWidth"), stencilWidth_);
    // The hook gets the whole model, whose field already holds the new width, and it runs even
    // when the same width is assigned again.
    hooks_->restencil(*this);
}

void AppModel::stencilPerHoleAssigned(int, bool)
{
    defaults_.setInteger(QStringLiteral("stencilPerHole"), stencilPerHole_);
    hooks_->restencil(*this);
}

void AppModel::designModeAssigned(bool, bool)
{
    defaults_.setBool(QStringLiteral("designMode"), designMode_);
}

void AppModel::zAxisModeAssigned(ZAxisMode, bool)
{
    // Stored as the mode's raw string, so changing a raw value would cut off settings already
    // saved.
    defaults_.setString(QStringLiteral("zAxisMode"), ZAxisModes::rawValue(zAxisMode_));
}

void AppModel::myMaterialsAssigned(SavedMaterials, bool)
{
    // The whole list is saved each time, not just the material that changed.
    saveSavedMaterials(defaults_, myMaterials_);
}

// Hooks whose behaviour belongs to the features around the model.

void AppModel::laserWattsAssigned(double previous, bool)
{
    // The model already holds the new wattage here, so the old one is passed beside it.
    hooks_->laserWattsAssigned(*this, previous);
}

void AppModel::chosenLaserIDAssigned(std::optional<QString> previous, bool)
{
    hooks_->chosenLaserAssigned(*this, previous);
}

void AppModel::rotaryOnAssigned(bool previous, bool)
{
    hooks_->rotaryOnAssigned(*this, previous);
}

void AppModel::rotaryDiameterAssigned(double previous, bool)
{
    hooks_->rotaryDiameterAssigned(*this, previous);
}

void AppModel::rotaryLengthAssigned(double previous, bool)
{
    hooks_->rotaryLengthAssigned(*this, previous);
}

void AppModel::rotaryScanAroundAssigned(bool previous, bool)
{
    hooks_->rotaryScanAroundAssigned(*this, previous);
}

} // namespace kc
