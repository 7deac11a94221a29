#pragma once

#include <functional>

namespace kc {

// The grid snap of one coordinate (mm): with snapping on, a step above 0 and Alt not held, a
// coordinate lands on the nearest whole multiple of the step (halves away from zero).
struct GridSnap {
    bool on = true;
    double step = 1;
    bool freeHand = false; // Alt held at that moment: drag freely

    double operator()(double value) const;

    std::function<double(double)> function() const
    {
        return [snap = *this](double value) { return snap(value); };
    }
};

} // namespace kc
