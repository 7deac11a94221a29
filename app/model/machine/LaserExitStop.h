#pragma once

#include <memory>
#include <mutex>

namespace kc {

class GrblConnection;

// The link the window streams to, as the model last saw it, kept where another thread can reach
// it: a termination signal that finds the window's thread busy must still stop what the window
// feeds the laser before the process ends, and cannot ask the model.
// Published on the UI thread (`MachineControl`); read on any thread.
class LaserExitStop {
public:
    // The link whose work would be cut off by the end of the process; none when the window feeds
    // the laser nothing (a job the laser runs from its own card goes on).
    void publish(std::shared_ptr<GrblConnection> streamedTo);
    bool armed() const;

    // Soft-resets the published link and closes it, through the link's own thread, giving the
    // byte `milliseconds` at most to leave; the link is then forgotten, so a second call does
    // nothing. False when no link was published.
    bool resetNow(int milliseconds);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<GrblConnection> streamedTo_;
};

} // namespace kc
