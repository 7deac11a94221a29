#pragma once

#include "LaserCore/base/Clock.h"

#include <optional>

namespace kc {

class ActivationSource;

// Remembers the last activation or wake of the process and refuses a laser button pressed less
// than half a second after it. Times are monotonic: after a wake the wall clock is often stepped
// back by time synchronisation, which must not block every guarded press until it catches up.
// One guard serves the whole process; every model is handed it.
class ActivationGuard {
public:
    static constexpr Clock::Duration quietTime = std::chrono::milliseconds(500);

    explicit ActivationGuard(ActivationSource& source, const Clock& clock = Clock::system());

    // Starts the source the first time only; later calls (a second model) do nothing.
    void observeActivation();
    void noteActivation();
    // Nothing until the first activation or wake (the distant past).
    std::optional<Clock::TimePoint> lastActivation() const { return lastActivation_; }
    // A press is allowed when at least `quietTime` has passed since the last activation.
    bool allows() const;

private:
    ActivationSource& source_;
    const Clock& clock_;
    bool observing_ = false;
    std::optional<Clock::TimePoint> lastActivation_;
};

} // namespace kc
