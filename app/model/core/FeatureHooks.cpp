#include "app/model/core/FeatureHooks.h"

#include "app/model/core/AppModel.h"

#include <memory>

namespace kc {

FeatureHooks::FeatureHooks(AppModel& model)
    : laserChoice_(model)
{
}

FeatureHooks& FeatureHooks::install(AppModel& model)
{
    auto hooks = std::make_unique<FeatureHooks>(model);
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

} // namespace kc
