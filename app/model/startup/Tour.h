#pragma once

#include "app/model/startup/TourStop.h"

#include <QString>

#include <chrono>
#include <optional>

namespace kc {

class AppModel;

// The guided tour: eleven cards, one at a time, named by the model's `tourStop`.
namespace Tour {

inline const QString seenKey = QStringLiteral("macTourSeen");
// Between two cards there is always a moment with none, so the old popover closes first.
inline constexpr std::chrono::milliseconds gap{250};

QString title(TourStop stop);
QString text(TourStop stop);
// "1 of 11".
QString stepLabel(TourStop stop);

// No stop ends the tour; a stop clears the card at once and shows that stop's card after `gap`.
// Of two quick moves the later one wins.
void showTourStop(AppModel& model, std::optional<TourStop> stop);
// Records the tour as seen and removes the card.
void endTour(AppModel& model);

} // namespace Tour
} // namespace kc
