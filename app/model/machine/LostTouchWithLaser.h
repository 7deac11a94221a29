#pragma once

#include "LaserCore/base/UserError.h"

namespace kc {

// The link to a laser that runs a job from its own SD card was lost while the burn followed it.
class LostTouchWithLaser : public UserError {
public:
    LostTouchWithLaser()
        : UserError(QStringLiteral("Lost touch with the laser during the burn. It carries on by itself from its SD "
                                   "card; if it stopped, it may have lost power. Reconnect, then Home before burning "
                                   "again."))
    {
    }
};

} // namespace kc
