#pragma once

#include "LaserCore/vector/ClipperAdapter.h"

#include <cstdint>

namespace kc {

// Counts the points a search outside the clipper's sweeps looks at (Simplify's split, Stencil's
// islands and bridges) against an operation's SweepBudget, when there is one: the budget is
// charged, and its stop looked at, every `pointsPerCharge` points.
class PointLooks {
public:
    // One edge visit of the clipper's sweep takes about as long as sixteen points tested against
    // a line.
    static constexpr std::uint64_t pointsPerWork = 16;
    static constexpr std::uint64_t pointsPerCharge = 65536;

    explicit PointLooks(ClipperAdapter::SweepBudget* budget) : budget_(budget) {}

    void look(std::uint64_t points)
    {
        looked_ += points;
        if (budget_ && looked_ >= pointsPerCharge) {
            budget_->spend(looked_ / pointsPerWork);
            looked_ %= pointsPerWork;
        }
    }

    void throwIfStopped() const
    {
        if (budget_)
            budget_->throwIfStopped();
    }

private:
    ClipperAdapter::SweepBudget* budget_;
    std::uint64_t looked_ = 0;
};

} // namespace kc
