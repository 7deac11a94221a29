#include "app/ui/startup/StartupSequence.h"

#include "app/model/core/AppModel.h"
#include "app/model/core/CancelToken.h"
#include "app/model/core/Sleeper.h"
#include "app/model/startup/WhatsNew.h"

namespace kc {

void StartupState::hideSplash()
{
    if (!showSplash)
        return;
    showSplash = false;
    emit splashHidden();
}

void StartupState::setOfferTour(bool offer)
{
    if (offer == offerTour)
        return;
    offerTour = offer;
    emit offerTourChanged(offer);
}

QCoro::Task<void> runStartupSequence(QPointer<StartupState> state, QPointer<AppModel> model, StartupInputs inputs)
{
    // The state may go while the task sleeps; everything it needs is read first.
    const double wait = !state ? 0 : state->reduceMotion ? 1.0 : state->engraveFor + 0.35;
    // A cancelled sleep carries on at once: the result of each sleep is deliberately unused.
    co_await inputs.sleeper->sleep(wait, inputs.token);
    if (state)
        state->hideSplash();

    const bool offer = inputs.shouldOfferTour();
    if (!model)
        co_return;
    const std::optional<std::vector<WhatsNew::Item>> notes = WhatsNew::unseen(model->defaults(), offer);
    if (notes && !inputs.anyOption) {
        co_await inputs.sleeper->sleep(0.6, inputs.token);
        if (model)
            model->setWhatsNew(*notes);
        co_return;
    }
    if (offer) {
        co_await inputs.sleeper->sleep(0.6, inputs.token);
        if (state)
            state->setOfferTour(true);
    }
}

} // namespace kc
