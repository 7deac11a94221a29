#pragma once

#include "app/model/core/ActivationSource.h"

namespace kc::test {

// An activation source that the test fires by hand; counts how often it was started.
class FakeActivationSource final : public ActivationSource {
public:
    void start(std::function<void()> noted) override
    {
        ++starts;
        noted_ = std::move(noted);
    }
    void fire()
    {
        if (noted_) {
            noted_();
        }
    }

    int starts = 0;

private:
    std::function<void()> noted_;
};

} // namespace kc::test
