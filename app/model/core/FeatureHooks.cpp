/*
 * Routes the model's notifications to the features that react to them. Laser, stencil and burn
 * events go to members built with the model, while rotary events go to the machine control of the
 * model passed in. The previous value is forwarded for the rotary switch alone; the other handlers
 * drop it.
 */
#include "app/model/core/FeatureHooks.h"

#include "app/model/core/AppModel.h"
#include "app/model/machine/MachineControl.h"

#include <memory>

namespace kc {

FeatureHooks::FeatureHooks(AppModel& model)
    : laserChoice_(model),
      shapeOperations_(model),
      reviewPrompt_(model)
{
}

FeatureHooks& FeatureHooks::install(AppModel& model)
{
    auto hooks = std::make_unique<FeatureHooks>(model);
    // Taken before the move, which leaves `hooks` empty; the object itself stays where it is on
    // the heap.
    FeatureHooks& installed = *hooks;
    model.setHooks(std::move(hooks));
    return installed;
}

void FeatureHooks::laserWattsAssigned(AppModel&, double)
{
    laserChoice_.laserWattsAssigned();
}

void FeatureHooks::chosenLaserAssigned(AppModel&, const std::optional<QString>&)
{
    laserChoice_.chosenLaserIDAssigned();
}

void FeatureHooks::rotaryOnAssigned(AppModel& model, bool previous)
{
    model.machine().rotaryOnAssigned(previous);
}

void FeatureHooks::rotaryDiameterAssigned(AppModel& model, double)
{
    model.machine().rotaryDiameterAssigned();
}

void FeatureHooks::rotaryLengthAssigned(AppModel& model, double)
{
    model.machine().rotaryLengthAssigned();
}

void FeatureHooks::rotaryScanAroundAssigned(AppModel& model, bool)
{
    model.machine().rotaryScanAroundAssigned();
}

void FeatureHooks::restencil(AppModel&)
{
    shapeOperations_.restencil();
}

void FeatureHooks::burnFinished(AppModel&)
{
    reviewPrompt_.burnFinished();
}

} // namespace kc
