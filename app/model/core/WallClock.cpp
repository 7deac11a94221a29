#include "app/model/core/WallClock.h"

namespace kc {

namespace {

class SystemWallClock final : public WallClock {
public:
    QDateTime nowUtc() const override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace

const WallClock& WallClock::system()
{
    static const SystemWallClock clock;
    return clock;
}

} // namespace kc
