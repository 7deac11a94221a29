// The banner stack while status reports stream in: one model change that touches the fields the
// banners read, through the stack's refresh, with an alarm, the rotary row, three set-up problems
// and a failed connection's row alternating with the home row.
//
// Goal: at most 100 µs per change, so that 1 000 changes a second cost under 10 % of the UI
// thread.
#include "app/model/core/AppModel.h"
#include "app/ui/machine/BannerStack.h"
#include "tests/support/ModelFixture.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

struct Model : kc::test::ModelServices {
    kc::AppModel model{defaults, keepAwake, guard, clock};
};

// The rows stay as they are; only a field they read changes (homed, then not).
void refreshOnChange(benchmark::State& state)
{
    Model made;
    kc::AppModel& model = made.model;
    QWidget host;
    kc::BannerStack::Options options;
    options.rotarySetup = true;
    auto* stack = new kc::BannerStack(model, options, &host);
    host.resize(1100, 400);
    host.show();
    kc::MachineProfile profile = model.profile();
    profile.supportsHoming = true;
    model.setProfile(profile);
    model.setConnectionState(kc::ConnectionState::connected());
    model.setRecognised(true);
    model.setRotaryOn(true);
    model.setAlarmMessage(QStringLiteral("ALARM:1 Hard limit"));
    model.setSetupWarnings({{QStringLiteral("Laser mode is off"), QStringLiteral("$32=1")},
                            {QStringLiteral("Max spindle speed is 255"), QStringLiteral("$30=1000")},
                            {QStringLiteral("Odd setting"), std::nullopt}});
    QCoreApplication::processEvents();
    bool homed = false;
    for (auto _ : state) {
        homed = !homed;
        model.setHomedThisSession(homed);
    }
    state.counters["rows"] = double(stack->banners().size());
}
BENCHMARK(refreshOnChange)->Unit(benchmark::kMicrosecond);

// A row comes and goes with each change (the home row, as busy turns on and off).
void rowComesAndGoes(benchmark::State& state)
{
    Model made;
    kc::AppModel& model = made.model;
    QWidget host;
    auto* stack = new kc::BannerStack(model, {}, &host);
    host.resize(1100, 400);
    host.show();
    kc::MachineProfile profile = model.profile();
    profile.supportsHoming = true;
    model.setProfile(profile);
    model.setConnectionState(kc::ConnectionState::connected());
    model.setRecognised(true);
    model.setSetupWarnings({{QStringLiteral("Laser mode is off"), QStringLiteral("$32=1")}});
    bool busy = false;
    for (auto _ : state) {
        busy = !busy;
        model.setIsBusy(busy);
        // The row that went is deleted once the change is over, as in the window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    state.counters["rows"] = double(stack->banners().size());
}
BENCHMARK(rowComesAndGoes)->Unit(benchmark::kMicrosecond);

} // namespace
