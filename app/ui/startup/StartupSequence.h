#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace kc {

class AppModel;
class CancelToken;
class Sleeper;

// The window's own start-up state, lost with the window.
class StartupState : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    bool showSplash = true;
    bool reduceMotion = false;
    double engraveFor = 0.6;
    bool offerTour = false;

    // Fades the splash out.
    void hideSplash();
    void setOfferTour(bool offer);

signals:
    void splashHidden();
    void offerTourChanged(bool offer);
};

// What the sequence needs besides the window's state.
struct StartupInputs {
    std::shared_ptr<Sleeper> sleeper;
    std::shared_ptr<const CancelToken> token; // cancelled when the window goes
    // Asked once the splash is hidden: whether the tour is due ("macTourSeen" unset, no demo).
    std::function<bool()> shouldOfferTour;
    bool anyOption = false; // some launch argument begins "--"
};

// Once per window, when its content first shows: lets the splash play, fades it out, then shows
// the release notes the user has not seen, or else offers the tour; never both at one start.
// Closing the window wakes the sleeps: the remaining steps run at once, the window's state is
// skipped, and the notes are still recorded as seen.
QCoro::Task<void> runStartupSequence(QPointer<StartupState> state, QPointer<AppModel> model, StartupInputs inputs);

} // namespace kc
