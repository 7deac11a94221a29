#pragma once

#include "app/model/core/AppModel.h"
#include "app/model/core/Defaults.h"
#include "app/model/core/FeatureHooks.h"
#include "app/model/machine/LaserReportSink.h"
#include "app/model/machine/MachineControl.h"
#include "app/model/machine/Sound.h"
#include "tests/model/core/Designs.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeGrbl.h"
#include "tests/support/FakeSleeper.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace kc::test {

class RecordingReports final : public LaserReportSink {
public:
    void post(const LaserReport& report) override { posted.push_back(report); }
    std::vector<LaserReport::Event> events() const
    {
        std::vector<LaserReport::Event> seen;
        for (const LaserReport& report : posted)
            seen.push_back(report.event);
        return seen;
    }
    std::vector<LaserReport> posted;
};

class RecordingSound final : public Sound {
public:
    void playFinishShout() override { ++shouts; }
    int shouts = 0;
};

// The application's hooks, counting the burns that finished (where the review prompt hooks in).
class WatchingHooks final : public FeatureHooks {
public:
    using FeatureHooks::FeatureHooks;
    void burnFinished(AppModel& model) override
    {
        ++burnsFinished;
        FeatureHooks::burnFinished(model);
    }
    int burnsFinished = 0;
};

// Waits that return as soon as a live controller answers; only a silent candidate spends them.
inline MachineDetector::Timing answeringTiming()
{
    MachineDetector::Timing timing;
    timing.statusWait = 5;
    timing.pingTimeout = 2;
    timing.buildInfoTimeout = 5;
    timing.buildInfoSilentTimeout = 5;
    return timing;
}

// Short waits for searches in which a candidate stays silent at one speed.
inline MachineDetector::Timing silentTiming()
{
    MachineDetector::Timing timing;
    timing.statusWait = 0.5;
    timing.pingTimeout = 0.1;
    timing.buildInfoTimeout = 5; // a status was heard: the controller is there and answers
    timing.buildInfoSilentTimeout = 0.6;
    return timing;
}

// A model with the application's hooks, a fake sleeper, sound and report sink, whose links run on
// a fake clock (nothing times out unless the test moves `linkClock`), and whose search finds the
// fake controller `fake` over a real pseudo-terminal.
struct MachineBench {
    MachineBench()
    {
        auto installed = std::make_unique<WatchingHooks>(model);
        hooks = installed.get();
        hooks->laserChoice().setReportSink(reports);
        model.setHooks(std::move(installed));
        model.tasks().setSleeper(sleeper);
        machine().setSound(sound);
        LaserAccess access;
        access.candidates = [] { return LaserAccess::Candidates(); };
        access.detectorTiming = answeringTiming();
        access.connectionTiming.clock = &linkClock;
        access.hotspotEndpoints = [](const QString&) { return std::vector<MachineDetector::Endpoint>(); };
        access.accessError = [](const QString&) { return 0; };
        machine().setAccess(access);
    }

    ~MachineBench()
    {
        // Whatever still runs ends before the fakes go.
        if (model.connection())
            model.machine().disconnect();
        pumpPosted();
    }

    MachineControl& machine() { return model.machine(); }

    void searchPty(const QString& path, SerialPort::AdapterKind kind = SerialPort::AdapterKind::usbSerial)
    {
        LaserAccess access = machine().access();
        access.candidates = [path, kind] { return LaserAccess::Candidates{{path, kind}}; };
        machine().setAccess(access);
    }

    // Connects to `fake` over a new pseudo-terminal and waits until the model is connected.
    void connectPty()
    {
        searchPty(fake.openPty());
        connect();
    }

    // Makes the Wi-Fi search find `fake` over loopback TCP, as on the laser's own access point.
    void findOverWiFi()
    {
        const quint16 port = fake.listenTcp();
        LaserAccess access = machine().access();
        access.hotspotEndpoints = [port](const QString&) {
            return std::vector<MachineDetector::Endpoint>{{QStringLiteral("127.0.0.1"), port}};
        };
        machine().setAccess(access);
    }

    // Connects to `fake` over loopback TCP, as to the laser's own Wi-Fi, and waits until the model
    // is connected.
    void connectOverWiFi()
    {
        findOverWiFi();
        connect();
    }
    // Connects over loopback TCP as to the laser's own Wi-Fi, or else over a pseudo-terminal.
    void connectOver(bool wifi)
    {
        if (wifi)
            connectOverWiFi();
        else
            connectPty();
    }
    void connect()
    {
        machine().connect();
        ASSERT_TRUE(pumpUntil([&] { return model.connectionState().kind != ConnectionState::Kind::searching; }));
        ASSERT_EQ(model.connectionState(), ConnectionState::connected());
        // The offsets are read after the state is set; the connect is over once "$#" was answered.
        ASSERT_TRUE(fakeSees([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$#"); }));
        ASSERT_TRUE(waitForStatus());
    }

    // Runs the UI thread's events until the fake's record satisfies `condition` (FakeGrbl's own
    // wait would hold the UI thread, where the model's tasks run).
    bool fakeSees(const std::function<bool(const FakeGrbl::Snapshot&)>& condition, double seconds = 10)
    {
        return pumpUntil([&] { return condition(fake.snapshot()); }, seconds);
    }

    bool waitForStatus()
    {
        return pumpUntil([&] { return model.status().has_value(); });
    }

    // Waits until the model holds a report whose head position is (x, y).
    bool waitForHeadAt(double x, double y)
    {
        return pumpUntil([&] {
            return model.status() && model.status()->machineX == x && model.status()->machineY == y;
        });
    }

    bool waitUntilIdle()
    {
        return pumpUntil([&] { return !model.isBusy(); }, 30);
    }

    bool consoleHas(const QString& text) const
    {
        return std::any_of(model.console().begin(), model.console().end(),
                           [&](const ConsoleLine& line) { return line.text == text; });
    }

    QStringList consoleTexts() const
    {
        QStringList texts;
        for (const ConsoleLine& line : model.console())
            texts.append(line.text);
        return texts;
    }

    // The lines the controller took in besides the polls' empty answers and the connect's own.
    QStringList jobLines() const
    {
        QStringList lines = fake.snapshot().lines;
        const qsizetype start = lines.indexOf("$#");
        return start < 0 ? lines : lines.mid(start + 1);
    }

    // Waits until `count` more status requests reached the controller: whatever the link wrote
    // before the first of them has arrived by then.
    bool pollsPass(int count = 3)
    {
        const int asked = fake.snapshot().statusRequests;
        return fakeSees([&](const FakeGrbl::Snapshot& seen) { return seen.statusRequests >= asked + count; });
    }

    // Moves the model's clock and the sleeper's time together.
    void pass(double seconds)
    {
        fixture.clock.advanceSeconds(seconds);
        sleeper->advance(seconds);
    }

    FakeGrbl fake;
    FakeClock linkClock;
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    WatchingHooks* hooks = nullptr;
    std::shared_ptr<RecordingReports> reports = std::make_shared<RecordingReports>();
    std::shared_ptr<RecordingSound> sound = std::make_shared<RecordingSound>();
    std::shared_ptr<FakeSleeper> sleeper = std::make_shared<FakeSleeper>();
};

// What the window does when the user confirms.
inline void confirmGlasses(AppModel& model)
{
    const Action waiting = model.confirmInfrared();
    model.setConfirmInfrared({});
    model.setInfraredWarned(true);
    if (waiting)
        waiting();
}

inline void allowLaserOn(AppModel& model)
{
    const std::optional<LaserOnRequest> request = model.confirmLaserOn();
    model.setConfirmLaserOn(std::nullopt);
    if (request)
        request->run();
}

} // namespace kc::test
