// A model on a connection of its own that is never opened, the handler through which that
// connection's thread hands its events back to the model, and a count of the model's change
// notices: for the benchmarks of events reaching the UI thread.
#pragma once

#include "LaserCore/machine/GrblConnection.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/UiThreadShared.h"
#include "tests/support/ModelFixture.h"

#include <functional>
#include <memory>

namespace kc::bench {

struct ConnectedModel : kc::test::ModelServices {
    AppModel model{defaults, keepAwake, guard, clock};
    qint64 notices = 0;
    // Events count only while they come from the model's own connection.
    const std::shared_ptr<GrblConnection> connection = uiThreadShared(
        std::make_unique<GrblConnection>(GrblConnection::Serial{QStringLiteral("/dev/null"), 115200}));
    std::function<void(const GrblEvent&)> handler;

    ConnectedModel()
    {
        QObject::connect(&model, &AppModel::changed, &model, [this](AppModel::Field) { ++notices; });
        model.setConnection(connection);
        handler = model.tasks().forwardConnectionEvent(connection);
    }
    ConnectedModel(const ConnectedModel&) = delete;
    ConnectedModel& operator=(const ConnectedModel&) = delete;
};

} // namespace kc::bench
