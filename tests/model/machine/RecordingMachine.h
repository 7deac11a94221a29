/*
 * Replaces homing and framing with versions that do no machine work, appending what they were
 * passed, and for a frame what the model held at that moment, to vectors a test reads afterwards.
 * The other operations run the inherited code.
 */
#pragma once

#include "app/model/core/AppModel.h"
#include "app/model/machine/MachineControl.h"

#include <memory>
#include <vector>

namespace kc::test {

// Machine control whose homing and frame run only record what they were asked. Homing succeeds
// (and marks the machine homed) unless told otherwise.
class RecordingMachine final : public MachineControl {
public:
    struct Frame {
        bool faint = false;
        JobState stateSeen;
        // Whether the handle passed in was the model's own jobTask() as the frame began.
        bool wasCurrentJob = false;
        double overscan = 0;
        bool imageScanAlongY = true;
        double rapidFeed = 0;
    };

    using MachineControl::MachineControl;

    // The model takes ownership, so the returned reference must not be used after that model
    // replaces its machine control or goes away.
    static RecordingMachine& installIn(AppModel& model)
    {
        auto machine = std::make_unique<RecordingMachine>(model);
        RecordingMachine& installed = *machine;
        model.setMachineControl(std::move(machine));
        return installed;
    }

    QCoro::Task<bool> home(bool offerFocusGuide) override
    {
        // Recorded before the outcome is decided, so a homing told to fail still counts.
        homes.push_back(offerFocusGuide);
        if (homingSucceeds)
            model().setHomedThisSession(true);
        co_return homingSucceeds;
    }

    QCoro::Task<void> runFrameTask(QPointer<AppModel> model, GCodeGenerator generator, bool faint,
                                   std::shared_ptr<GrblConnection>, JobTaskHandle job) override
    {
        frames.push_back({faint, model->jobState(), model->jobTask() == job, generator.overscan,
                          generator.imageScanAlongY, generator.rapidFeed});
        co_return;
    }

    bool homingSucceeds = true;
    std::vector<bool> homes;
    std::vector<Frame> frames;
};

} // namespace kc::test
