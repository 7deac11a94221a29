#pragma once

#include <QString>

namespace kc {

// Keeps the computer and its display from idle sleep while a burn runs: an unattended laser must
// not be left by a sleeping host in the middle of a job.
class KeepAwake {
public:
    // One begun activity; handed back to end it.
    using Activity = quint64;

    virtual ~KeepAwake() = default;

    // Begins an activity with a reason the desktop may show. Never blocks and never fails: where
    // no service can keep the machine awake, the activity is only a token.
    virtual Activity begin(const QString& reason) = 0;
    // Ends an activity begun here; an unknown or already ended one is ignored.
    virtual void end(Activity activity) = 0;
};

} // namespace kc
