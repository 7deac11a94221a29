#include "app/model/core/HandBack.h"

#include "app/model/core/AppModel.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>
#include <vector>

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
    if (!drainPosted_)
        postDrain();
}

void HandBack::postDrain()
{
    // Called with the lock held: the model cannot finish detaching, so it is still alive as the
    // receiver. Once it is destroyed, Qt discards the posted call with it.
    drainPosted_ = true;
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
        const std::size_t count = std::min(queued_.size(), batchSize);
        calls.reserve(count);
        for (std::size_t index = 0; index < count; ++index) {
            calls.push_back(std::move(queued_.front()));
            queued_.pop_front();
        }
        drainPosted_ = false;
        if (!queued_.empty() && model_)
            postDrain();
    }
    // Calls posted meanwhile wait for the next drain, behind these. The batch's changes are
    // announced together once, so a stream's console lines cost one notice per batch.
    if (!model_)
        return;
    const AppModel::Batch batch(*model_);
    for (Call& call : calls) {
        if (!model_)
            return;
        call(*model_);
    }
}

} // namespace kc
