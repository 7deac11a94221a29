#pragma once

#include "app/model/core/ModelHooks.h"

namespace kc::test {

// Counts the hook calls the model hands on to its features.
class RecordingHooks final : public ModelHooks {
public:
    explicit RecordingHooks(int& restencils) : restencils_(restencils) {}

    void restencil(AppModel&) override { ++restencils_; }

private:
    int& restencils_;
};

} // namespace kc::test
