#pragma once

#include <functional>

namespace kc {

// Tells when the application was brought to the front from another application, or the computer,
// its screens or the user's session woke: moments at which a click may be meant only to wake or
// focus, not to fire the laser. Focus moving between the application's own windows (a sheet
// closing) is no such moment.
class ActivationSource {
public:
    virtual ~ActivationSource() = default;

    // Starts watching for the rest of the process; `noted` runs on the UI thread for each event.
    virtual void start(std::function<void()> noted) = 0;
};

} // namespace kc
