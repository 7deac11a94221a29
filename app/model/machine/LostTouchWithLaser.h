#pragma once

#include "LaserCore/base/UserError.h"

namespace kc {

// The link to a laser that runs a job from its own SD card was lost while the burn followed it.
// What the sentence says of the job follows what happened to the link: a watchdog's reset that
// was delivered ended the job; otherwise the laser may carry on by itself.
class LostTouchWithLaser : public UserError {
public:
    enum class Reset {
        none,        // the link ended without one
        delivered,   // the laser's end of the link took the watchdog's reset
        unconfirmed, // the watchdog sent one that may not have arrived
    };

    // `homes`: the laser can home, so Home is the way back to a known position.
    explicit LostTouchWithLaser(Reset reset = Reset::none, bool homes = true) : UserError(sentence(reset, homes)) {}

private:
    static QString sentence(Reset reset, bool homes)
    {
        const QString lost = QStringLiteral("Lost touch with the laser during the burn. ");
        const QString back = homes ? QStringLiteral("Reconnect, then Home before burning again.")
                                   : QStringLiteral("Reconnect, then check where the head is before burning again.");
        switch (reset) {
        case Reset::delivered:
            return lost + QStringLiteral("Kestrelcut sent it a reset (Ctrl-X), which ends the job on its SD card. ")
                + back;
        case Reset::unconfirmed:
            return lost
                + QStringLiteral("The reset (Ctrl-X) Kestrelcut sent it may not have arrived, so it may carry on by "
                                 "itself from its SD card: if it is still burning and shouldn't be, switch it off. ")
                + back;
        case Reset::none:
            break;
        }
        return lost
            + QStringLiteral("It carries on by itself from its SD card; if it stopped, it may have lost power. ") + back;
    }
};

} // namespace kc
