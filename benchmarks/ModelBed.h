// The bed size the model benchmarks' designs are laid out on.
#pragma once

#include "app/model/core/AppModel.h"

namespace kc::bench {

// Gives the model's machine a bed of `width` × `height` mm, the rest of its profile as it was.
inline void setBed(AppModel& model, double width = 400, double height = 400)
{
    MachineProfile profile = model.profile();
    profile.workWidth = width;
    profile.workHeight = height;
    model.setProfile(profile);
}

} // namespace kc::bench
