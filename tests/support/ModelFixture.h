#pragma once

#include "app/model/core/ActivationGuard.h"
#include "app/model/core/AppModel.h"
#include "tests/support/FakeActivationSource.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeKeepAwake.h"
#include "tests/support/MemoryDefaults.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kc::test {

// The services one model needs, faked.
struct ModelServices {
    MemoryDefaults defaults;
    FakeKeepAwake keepAwake;
    FakeActivationSource activationSource;
    FakeClock clock;
    ActivationGuard guard{activationSource, clock};
};

// The faked services and a model made on demand, so that tests can store preferences first.
struct ModelFixture : ModelServices {
    std::unique_ptr<AppModel> model;

    AppModel& makeModel()
    {
        model = std::make_unique<AppModel>(defaults, keepAwake, guard, clock);
        return *model;
    }
};

// Records the fields a model announces as changed.
class ChangeLog {
public:
    explicit ChangeLog(AppModel& model)
    {
        QObject::connect(&model, &AppModel::changed, &model, [this](AppModel::Field field) { fields.push_back(field); });
    }

    int count(AppModel::Field field) const { return int(std::count(fields.begin(), fields.end(), field)); }
    void clear() { fields.clear(); }

    std::vector<AppModel::Field> fields;
};

} // namespace kc::test
