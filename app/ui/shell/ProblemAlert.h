#pragma once

namespace kc {

class AppModel;
class PresentationHost;

// The "Problem" alert: shows the model's last error, word for word as plain text, until "OK"
// (or any other way of closing it) clears the error.
void addProblemAlert(PresentationHost& host, AppModel& model);

} // namespace kc
