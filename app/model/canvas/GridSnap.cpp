#include "app/model/canvas/GridSnap.h"

#include <cmath>

namespace kc {

double GridSnap::operator()(double value) const
{
    if (!on || !(step > 0) || freeHand)
        return value;
    return std::round(value / step) * step;
}

} // namespace kc
