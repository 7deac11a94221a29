#pragma once

#include "app/model/core/KeepAwake.h"

#include <QSet>
#include <QStringList>

namespace kc::test {

// Counts the activities begun and ended, and which are still held.
class FakeKeepAwake final : public KeepAwake {
public:
    Activity begin(const QString& reason) override
    {
        reasons.append(reason);
        held.insert(++last_);
        return last_;
    }
    void end(Activity activity) override
    {
        ++ends;
        held.remove(activity);
    }

    int begins() const { return int(reasons.size()); }

    QStringList reasons;
    QSet<Activity> held;
    int ends = 0;

private:
    Activity last_ = 0;
};

} // namespace kc::test
