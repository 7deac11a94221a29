#include "app/model/core/HandBack.h"

#include "app/model/core/AppModel.h"

#include <QMetaObject>

#include <utility>

namespace kc {

std::shared_ptr<HandBack> HandBack::create(AppModel& model)
{
    return std::shared_ptr<HandBack>(new HandBack(model));
}

void HandBack::post(Call call)
{
    const std::lock_guard lock(mutex_);
    if (!model_)
        return;
    queued_.push_back(std::move(call));
    if (drainPosted_)
        return;
    drainPosted_ = true;
    // Posted while the lock is held: the model cannot finish detaching, so it is still alive
    // as the receiver. Once it is destroyed, Qt discards the posted call with it.
    QMetaObject::invokeMethod(
        model_, [self = shared_from_this()] { self->drain(); }, Qt::QueuedConnection);
}

void HandBack::detach()
{
    const std::lock_guard lock(mutex_);
    model_ = nullptr;
    queued_.clear();
}

void HandBack::drain()
{
    std::vector<Call> calls;
    {
        const std::lock_guard lock(mutex_);
        calls.swap(queued_);
        drainPosted_ = false;
    }
    // Calls posted meanwhile wait for the next drain, behind these.
    for (Call& call : calls) {
        if (!model_)
            return;
        call(*model_);
    }
}

} // namespace kc
