/*
 * Turns the design into G-code and starts it as a streamed job, either as a real burn or as a test
 * run with the laser off. The lines pass from the sheet's filtered document through the generator,
 * then through rotary placement when the rotary is on, and end in a job task that holds its own
 * reference to the link. Refusals and generation errors come before the job state is touched, so a
 * burn that is turned down leaves no half-started job. The homing variant is a coroutine that
 * homes when needed, then goes through the same start with its checks run again.
 */
#include "app/model/machine/MachineControl.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/machine/GrblConnection.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/FormatDuration.h"
#include "app/model/editing/SheetFilter.h"
#include "app/model/machine/JobPauses.h"

#include <algorithm>
#include <cstdint>
#include <exception>

namespace kc {

namespace {

// A layer's power or speed with its fraction dropped.
QString whole(double value)
{
    // The fraction is cut, not rounded: 99.9 becomes "99". A value that can't be truncated to a
    // 64-bit integer is written in its shortest form instead.
    if (const std::optional<std::int64_t> truncated = checkedTruncate<std::int64_t>(value))
        return QString::number(*truncated);
    return NumberText::toQString(NumberText::shortest(value));
}

QString pickDecimals(double value, int decimals)
{
    return NumberText::toQString(NumberText::exactly(value, decimals));
}

// "  Cut: 100% at 300 mm/min, 2 passes" for each enabled layer that holds an item of the whole
// design, whichever sheet is shown.
void logLayers(AppModel& model)
{
    const Document& design = model.document();
    for (const Layer& layer : design.layers) {
        if (!layer.enabled)
            continue;
        // Layers without items are left out of the console, since they add nothing to the burn.
        const bool used = std::any_of(design.items.begin(), design.items.end(),
                                      [&](const JobItem& item) { return item.layerID == layer.id; });
        if (!used)
            continue;
        model.log(QStringLiteral("  ") + layer.name + QStringLiteral(": ") + whole(layer.powerPercent)
                  + QStringLiteral("% at ") + whole(layer.speed) + QStringLiteral(" mm/min, ")
                  + QString::number(layer.passes) + QStringLiteral(" pass")
                  + (layer.passes == 1 ? QString() : QStringLiteral("es")));
    }
}

} // namespace

GCodeGenerator MachineControl::makeGenerator() const
{
    GCodeGenerator generator(model_.profile());
    generator.overscan = 2.5;
    // Pictures are never scanned around a rotary item yet, whatever its setting says.
    generator.imageScanAlongY = false;
    generator.rapidFeed = 6000;
    return generator;
}

// Gives the sentence to show when laser mode is known to be off, and nothing otherwise. Without a
// link or settings there is no ground to refuse, so the burn may go on.
std::optional<QString> MachineControl::beamRefusal() const
{
    // With laser mode off the controller keeps the beam at the last power through travel moves,
    // so a job would burn lines between its shapes.
    const std::optional<GrblSettings>& settings = model_.laserSettings();
    if (!model_.connection() || !settings || settings->laserMode() != false)
        return std::nullopt;
    return QStringLiteral("Laser mode is off on this laser, so it would burn while moving between shapes. Turn laser "
                          "mode on with Fix, then burn again.");
}

// `what` completes the sentence "so it can't …", so it must be a bare verb phrase such as "burn".
// Both the reported alarm state and the model's alarm message are needed for a refusal.
std::optional<QString> MachineControl::lockedRefusal(const QString& what) const
{
    // A locked controller refuses every line with "error:9": nothing is streamed into it.
    const std::optional<GrblStatus>& status = model_.status();
    if (!model_.connection() || !status || status->state != GrblStatus::State::alarm || !model_.alarmMessage())
        return std::nullopt;
    // With the rotary on, or on a machine without homing, the way out is Unlock, and the user is
    // told to check the head because its position isn't re-established.
    const bool unlocks = model_.rotaryOn() || !model_.profile().supportsHoming;
    return QStringLiteral("The laser is locked (alarm), so it can't ") + what
        + (unlocks ? QStringLiteral(". Check where the head is, click Unlock, then try again.")
                   : QStringLiteral(". Click Home to unlock it, then try again."));
}

void MachineControl::startBurn(bool testRun)
{
    AppModel& model = model_;
    std::shared_ptr<GrblConnection> connection = model.connection();
    if (!connection) {
        model.setShowNotConnectedAlert(true);
        return;
    }
    if (model.isBusy())
        return;
    if (refusedWhileHeld(testRun ? QStringLiteral("run the test") : QStringLiteral("burn")))
        return;
    if (const std::optional<QString> refusal = lockedRefusal(QStringLiteral("burn"))) {
        model.setLastError(*refusal);
        return;
    }
    // A test run skips the laser mode and infrared checks, because its lines go through `laserOff`
    // below.
    if (!testRun) {
        if (const std::optional<QString> refusal = beamRefusal()) {
            model.setLastError(*refusal);
            return;
        }
        if (isInfraredModule() && !model.infraredWarned()) {
            // The burn stops here and is started afresh by the confirmation, which repeats the
            // checks above. `infraredWarned` must be set by then, or the question comes up again.
            // The weak pointer covers a model that is gone before the user answers.
            model.setConfirmInfrared([weak = QPointer<AppModel>(&model)] {
                if (weak)
                    weak->machine().startBurn(false);
            });
            return;
        }
    }

    const GCodeGenerator generator = makeGenerator();
    const Document burned = sheetFilteredDocument(model);
    GeneratedJob job;
    try {
        job = generator.generate(burned);
    } catch (...) {
        model.report(std::current_exception());
        return;
    }
    GCodeLines lines = testRun ? GCodeGenerator::laserOff(job.lines) : job.lines;

    // Around a rotary item the height wraps: a 50 mm item has a turn of about 157 mm, so a 200 mm
    // design would overlap itself.
    if (model.rotaryOn()) {
        if (const std::optional<TooTall> tall = rotaryTooTall()) {
            model.setLastError(QStringLiteral("The design is ") + pickDecimals(tall->height, 0)
                               + QStringLiteral(" mm tall, but one turn of a ") + pickDecimals(model.rotaryDiameter(), 0)
                               + QStringLiteral(" mm item is only ") + pickDecimals(tall->oneTurn, 0)
                               + QStringLiteral(" mm: it would burn over itself. Make it shorter, or check the "
                                                "diameter in Rotary setup."));
            return;
        }
        // Both the generated lines and those to be streamed are handed over, as they differ in a
        // test run. Without a placement, nothing starts.
        std::optional<GCodeLines> placed = placeOnRotary(job.lines, lines, true);
        if (!placed)
            return;
        lines = std::move(*placed);
        model.log(QStringLiteral("Rotary: burning with the middle of the item where the head is parked."));
    }

    for (const QString& warning : generator.warnings(burned))
        model.log(QStringLiteral("Note: ") + warning);

    const QString name = testRun ? QStringLiteral("Test run (laser off)") : QStringLiteral("Job");
    // Counted after the rotary placement, so progress is measured against the lines really
    // streamed, and before `lines` is moved into the task.
    const qint64 count = qint64(lines.size());
    {
        const AppModel::Batch batch(model);
        model.setJobState(JobState::running(0, count));
        model.setJobStarted(model.clock().now());
        model.setJobEstimate(job.estimatedSeconds);
    }
    model.log(name + QStringLiteral(": ") + QString::number(count) + QStringLiteral(" lines, about ")
              + formatDuration(job.estimatedSeconds));
    logLayers(model);
    // The pauses are worked out from the final lines, and those reached in an earlier job are
    // forgotten before this one starts.
    jobPauses_ = JobPauses::layerNames(lines, burned);
    pausesReached_.clear();

    // The task shares ownership of the link chosen at the start, so the job keeps to that link
    // even if the model's connection changes.
    model.tasks().startJob([this, weak = QPointer<AppModel>(&model), connection = std::move(connection),
                            lines = std::move(lines), name, testRun](JobTaskHandle handle) {
        return runJob(weak, connection, lines, name, testRun, std::move(handle));
    });
}

QCoro::Task<void> MachineControl::startBurnHomingFirst()
{
    const QPointer<AppModel> model(&model_);
    if (!model_.isBusy() && refusedWhileHeld(QStringLiteral("burn")))
        co_return;
    if (needsHomingFirst()) {
        // Refused before the head moves at all.
        if (const std::optional<QString> refusal = beamRefusal()) {
            model_.setLastError(*refusal);
            co_return;
        }
        model_.log(QStringLiteral("Homing first, so the burn lands where you placed it…"));
        // The model may be destroyed during this wait, so the weak pointer is tested before
        // anything else is touched, and the burn is reached through it rather than through `this`.
        const bool homed = co_await home(false);
        if (!homed || !model)
            co_return;
    }
    model->machine().startBurn(false);
}

} // namespace kc
