#pragma once

#include <QDateTime>

namespace kc {

// The calendar time, for what is counted per day. Separate from Clock, which is monotonic and
// knows no dates; tests put a fake one in its place.
class WallClock {
public:
    virtual ~WallClock() = default;

    virtual QDateTime nowUtc() const = 0;

    // The system's clock.
    static const WallClock& system();
};

} // namespace kc
