#pragma once

#include <QString>

namespace kc {

class AppModel;
class PresentationHost;

// The window's own questions and alerts over the model's values (the sheets of other features
// attach themselves). Texts are shown as plain text: file names and messages are never read as
// markup.
namespace WindowPresentations {

// The laser-on question while `confirmLaserOn` waits and the aim-calibration sheet is closed.
// "Glasses on, go" clears the request and then runs it (so that it may ask again); any other
// ending drops it. "Don't show this again" is offered only for a request that may be skipped,
// and stores `skipFaintWarning` only when the user goes ahead.
void addLaserOnConfirmation(PresentationHost& host, AppModel& model);

// "Open …?" while a saved design waits in `pendingDesignFile`: open it in place of the design,
// add its pieces, or cancel.
void addOpenFileChoice(PresentationHost& host, AppModel& model);

// "The laser disconnected" and "No laser connected", each offering to connect.
void addConnectionAlerts(PresentationHost& host, AppModel& model);

// The title of the open-file question for `pending`: the file's name without its last
// extension, or "this design".
QString openFileTitle(const AppModel& model);

} // namespace WindowPresentations

} // namespace kc
