#pragma once

#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/machine/GrblEvent.h"
#include "app/model/core/JobTask.h"
#include "app/model/core/Tasks.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

namespace kc {

class AppModel;
class GrblConnection;

// The model's operations on the laser outside the design: framing, jogging, homing and the
// handling of the connection's events. One per model (`AppModel::machine()`), on the UI thread.
//
// Homing, the frame run and the event handling are virtual: the machine-control feature
// supplies them, and tests put a recording double in their place. This class homes nothing (it
// reports whether the machine is already homed), its frame run moves nothing, and of the
// connection's events it only logs the console lines.
//
// The model owns this object, so a member coroutine must not touch `this` after a wait unless
// the model (held through a QPointer) still exists.
class MachineControl {
public:
    explicit MachineControl(AppModel& model);
    virtual ~MachineControl();

    MachineControl(const MachineControl&) = delete;
    MachineControl& operator=(const MachineControl&) = delete;

    // --- Framing ---

    // Frames now, or first raises the not-connected alert, asks for the infrared glasses
    // warning (faint only) or homes; does nothing while busy; puts a design problem in
    // `lastError`. The frame runs as a job task with `jobState` framing.
    void frame(bool faint);
    // The faint frame with its confirmations: the infrared glasses warning, then the faint-laser
    // question once per run (unless the user chose to skip it).
    void frameWithFaintLine();
    // The generator a frame validates with: the current profile, 2.5 mm overscan, picture lines
    // along X, 6000 mm/min rapid feed.
    GCodeGenerator frameGenerator() const;

    // --- Jogging and homing ---

    // With a connection and nothing busy, sends the jog as a command task (not a job: jogs may
    // follow each other while the previous one still runs).
    void jog(double dx, double dy, double feed);
    static QCoro::Task<void> runJogTask(std::shared_ptr<GrblConnection> connection, double dx, double dy,
                                        double feed, double timeoutSeconds = ModelTasks::replyTimeout);

    // The machine can home, has not homed since it was switched on, reconnected, stopped or
    // alarmed, and the rotary is off.
    bool needsHomingFirst() const;
    // Homes and gives whether the machine is homed.
    virtual QCoro::Task<bool> home(bool offerFocusGuide);

    // --- Overridden by the machine-control feature ---

    // The frame's job body, with the generator validated, the faint flag and the connection.
    virtual QCoro::Task<void> runFrameTask(QPointer<AppModel> model, GCodeGenerator generator, bool faint,
                                           std::shared_ptr<GrblConnection> connection, JobTaskHandle job);
    // One event of the connection, on the UI thread.
    virtual void handleConnectionEvent(const GrblEvent& event);

    // The 1 W infrared module (1064) is fitted on a machine that offers module choices.
    bool isInfraredModule() const;

protected:
    AppModel& model() const { return model_; }

private:
    static QCoro::Task<void> homeThenFrameTask(QPointer<AppModel> model, bool faint);

    AppModel& model_;
};

} // namespace kc
