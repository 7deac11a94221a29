// Console events handed back from the connection's thread to the model on the UI thread, where
// each is logged (a line in the console and one change notice). A 115200-baud stream makes about
// 2 000 such events a second (every line sent and every "ok"); the goal is at least 200 000 a
// second on the UI thread, so that the hand-back never falls behind a burn.
#include "LaserCore/machine/GrblConnection.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/UiThreadShared.h"
#include "tests/support/ModelFixture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <thread>

namespace {

constexpr int eventCount = 1'000'000;

void handBackConsoleEvents(benchmark::State& state)
{
    kc::test::ModelServices services;
    kc::AppModel model(services.defaults, services.keepAwake, services.guard, services.clock);
    qint64 notices = 0;
    QObject::connect(&model, &kc::AppModel::changed, &model, [&](kc::AppModel::Field) { ++notices; });

    // Events count only while they come from the model's own connection; this one is never opened.
    const auto connection = kc::uiThreadShared(
        std::make_unique<kc::GrblConnection>(kc::GrblConnection::Serial{QStringLiteral("/dev/null"), 115200}));
    model.setConnection(connection);
    const auto handler = model.tasks().forwardConnectionEvent(connection);
    const QString last = QString::number(eventCount - 1);
    for (auto _ : state) {
        // The connection's queue: the lines it read, each handed to the model's handler.
        std::thread queue([&] {
            for (int index = 0; index < eventCount; ++index)
                handler(kc::GrblEvents::Console{QString::number(index), false});
        });
        while (model.console().empty() || model.console().back().text != last)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        queue.join();
        state.PauseTiming();
        model.setConsole({});
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * eventCount);
    state.counters["notices"] = double(notices);
}
BENCHMARK(handBackConsoleEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
