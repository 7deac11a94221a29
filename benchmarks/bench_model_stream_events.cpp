// The events a buffered stream makes, handed back from the connection's thread to the model on
// the UI thread and handled there: console lines (logged, 500 kept) and status reports (stored
// when they changed). A 115200-baud stream makes about 2 000 a second (every line sent, every
// "ok", four status reports); the goal is at least 50 000 a second of UI-thread time, so that the
// window never falls behind a burn. The counter "uiEventsPerSecond" is that figure: events over
// the CPU time the UI thread spent, logging and notices included.
#include "ConnectedModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>

namespace {

constexpr int eventCount = 200'000;

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Every fourth event a status report with a moving head, else a line sent or its "ok".
kc::GrblEvent streamEvent(int index)
{
    if (index % 4 == 3) {
        kc::GrblStatus status;
        status.state = kc::GrblStatus::State::run;
        status.stateText = QStringLiteral("Run");
        status.machineX = index * 0.01;
        status.feed = 3000;
        return kc::GrblEvents::Status{status};
    }
    if (index % 2 == 0)
        return kc::GrblEvents::Console{QStringLiteral("G1 X%1 S250").arg(index), true};
    return kc::GrblEvents::Console{QStringLiteral("ok"), false};
}

void streamEventsReachTheModel(benchmark::State& state)
{
    kc::bench::ConnectedModel connected;
    kc::AppModel& model = connected.model;
    const auto& handler = connected.handler;

    // The events are made before the clock starts: making them is the connection's work.
    std::vector<kc::GrblEvent> events;
    events.reserve(eventCount);
    for (int index = 0; index < eventCount; ++index)
        events.push_back(streamEvent(index));
    const QString lastLine = std::get<kc::GrblEvents::Console>(events[eventCount - 2]).text;
    const double lastX = std::get<kc::GrblEvents::Status>(events[eventCount - 1]).report.machineX;

    double uiSeconds = 0;
    for (auto _ : state) {
        std::thread queue([&] {
            for (const kc::GrblEvent& event : events)
                handler(event);
        });
        const double before = threadSeconds();
        while (!model.status() || model.status()->machineX != lastX)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        uiSeconds += threadSeconds() - before;
        queue.join();
        if (model.console().back().text != lastLine
            || model.console()[model.console().size() - 2].text != QStringLiteral("ok")) {
            state.SkipWithError("the events arrived out of order");
            break;
        }
        state.PauseTiming();
        model.setConsole({});
        model.setStatus(std::nullopt);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * eventCount);
    state.counters["uiEventsPerSecond"] = double(state.iterations() * eventCount) / uiSeconds;
    state.counters["notices"] = double(connected.notices);
}
BENCHMARK(streamEventsReachTheModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
