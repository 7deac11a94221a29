#pragma once

#include "LaserCore/machine/LaserReport.h"

namespace kc {

// Where the model's laser reports go. The sender behind it decides whether a report leaves the
// machine at all (the user's consent, how often the same laser is reported); the model only
// builds reports and hands them over. Called on the UI thread; must return at once.
class LaserReportSink {
public:
    virtual ~LaserReportSink() = default;

    virtual void post(const LaserReport& report) = 0;
};

} // namespace kc
