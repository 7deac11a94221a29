#pragma once

#include "app/model/core/WallClock.h"

namespace kc::test {

// A wall clock that shows the time it is set to.
class FakeWallClock final : public WallClock {
public:
    explicit FakeWallClock(QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC)) : now_(now) {}

    QDateTime nowUtc() const override { return now_.toUTC(); }
    void set(const QDateTime& now) { now_ = now; }

private:
    QDateTime now_;
};

} // namespace kc::test
