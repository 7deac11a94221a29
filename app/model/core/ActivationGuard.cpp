#include "app/model/core/ActivationGuard.h"

#include "app/model/core/ActivationSource.h"

namespace kc {

ActivationGuard::ActivationGuard(ActivationSource& source, const Clock& clock)
    : source_(source)
    , clock_(clock)
{
}

void ActivationGuard::observeActivation()
{
    if (observing_) {
        return;
    }
    observing_ = true;
    source_.start([this] { noteActivation(); });
}

void ActivationGuard::noteActivation()
{
    lastActivation_ = clock_.now();
}

bool ActivationGuard::allows() const
{
    return !lastActivation_ || clock_.now() - *lastActivation_ >= quietTime;
}

} // namespace kc
