// Console events handed back from the connection's thread to the model on the UI thread, where
// each is logged (a line in the console and one change notice). A 115200-baud stream makes about
// 2 000 such events a second (every line sent and every "ok"); the goal is at least 200 000 a
// second on the UI thread, so that the hand-back never falls behind a burn.
#include "ConnectedModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <thread>

namespace {

constexpr int eventCount = 1'000'000;

void handBackConsoleEvents(benchmark::State& state)
{
    kc::bench::ConnectedModel connected;
    kc::AppModel& model = connected.model;
    const auto& handler = connected.handler;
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
    state.counters["notices"] = double(connected.notices);
}
BENCHMARK(handBackConsoleEvents)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
