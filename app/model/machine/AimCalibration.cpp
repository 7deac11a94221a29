#include "app/model/machine/AimCalibration.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/machine/GrblConnection.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/Defaults.h"
#include "app/model/core/Tasks.h"
#include "app/model/machine/MachineControl.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

constexpr double crossHalf = 3;       // mm each way from the centre
constexpr double crossFeed = 1000;    // mm/min
constexpr double crossPower = 0.3;    // of the machine's full power
constexpr double noticeable = 0.25;   // mm; less is measuring noise

const QString keyX = QStringLiteral("aimOffsetX");
const QString keyY = QStringLiteral("aimOffsetY");

std::string twoDecimals(double value)
{
    return NumberText::exactly(value, 2);
}

QString oneDecimal(double value)
{
    return NumberText::toQString(NumberText::exactly(value, 1));
}

QCoro::Task<void> burnCross(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection, GCodeLines lines,
                            Point2 centre, JobTaskHandle job)
{
    co_await model->machine().streamLines(std::move(connection), std::move(lines), {}, job);
    // A cancelled or replaced job leaves the mark and the state to what replaced it.
    if (!model || model->jobTask() != job || job->token().isCancelled())
        co_return;
    const AppModel::Batch batch(*model);
    model->setAimMarkAt(centre);
    model->log(QStringLiteral("Burned the aiming cross at X ") + oneDecimal(centre.x) + QStringLiteral(" Y ")
               + oneDecimal(centre.y) + QStringLiteral(". Now move the head to where you'd aim at it."));
    model->setJobState(JobState::idle());
}

} // namespace

AimCalibration::AimCalibration(AppModel& model)
    : model_(model)
{
}

Point2 AimCalibration::crossCentre(Point2 head, const MachineProfile& profile)
{
    return {std::min(profile.workWidth - crossHalf, std::max(crossHalf, head.x)),
            std::min(profile.workHeight - crossHalf, std::max(crossHalf, head.y))};
}

GCodeLines AimCalibration::crossLines(Point2 centre, const MachineProfile& profile)
{
    const std::string power = std::to_string(saturatingRound<std::int64_t>(profile.maxSpindle * crossPower));
    const std::string feed = std::to_string(static_cast<int>(crossFeed));
    const double cx = centre.x;
    const double cy = centre.y;
    GCodeLines lines;
    lines.append("G21");
    lines.append("G90");
    lines.append("M5 S0");
    lines.append("G0 X" + twoDecimals(cx - crossHalf) + " Y" + twoDecimals(cy));
    lines.append("M4 S0");
    lines.append("G1 X" + twoDecimals(cx + crossHalf) + " F" + feed + " S" + power);
    lines.append("G0 X" + twoDecimals(cx) + " Y" + twoDecimals(cy - crossHalf));
    lines.append("G1 Y" + twoDecimals(cy + crossHalf) + " S" + power);
    lines.append("M5 S0");
    lines.append("G0 X" + twoDecimals(cx) + " Y" + twoDecimals(cy));
    return lines;
}

void AimCalibration::burnAimingCross()
{
    AppModel& model = model_;
    std::shared_ptr<GrblConnection> connection = model.connection();
    if (!connection || !model.status() || model.isBusy())
        return;
    if (model.machine().refusedWhileHeld(QStringLiteral("burn the aiming cross")))
        return;
    if (model.machine().isInfraredModule() && !model.infraredWarned()) {
        model.setConfirmInfrared([weak = QPointer<AppModel>(&model)] {
            if (weak)
                AimCalibration(*weak).burnAimingCross();
        });
        return;
    }
    const Point2 centre = crossCentre({model.status()->machineX, model.status()->machineY}, model.profile());
    GCodeLines lines = crossLines(centre, model.profile());
    model.setJobState(JobState::framing());
    model.tasks().startJob([weak = QPointer<AppModel>(&model), connection = std::move(connection),
                            lines = std::move(lines), centre](JobTaskHandle job) {
        return burnCross(weak, connection, lines, centre, std::move(job));
    });
}

void AimCalibration::saveAimOffset()
{
    AppModel& model = model_;
    const std::optional<Point2> mark = model.aimMarkAt();
    if (!mark || !model.status())
        return;
    const Point2 offset{mark->x - model.status()->machineX, mark->y - model.status()->machineY};
    const AppModel::Batch batch(model);
    model.setAimOffset(offset);
    model.defaults().setDouble(keyX, offset.x);
    model.defaults().setDouble(keyY, offset.y);
    model.setAimMarkAt(std::nullopt);
    model.log(QStringLiteral("Saved: ") + aimOffsetText() + QStringLiteral(" Center design here now corrects for it."));
}

void AimCalibration::resetAimOffset()
{
    AppModel& model = model_;
    const AppModel::Batch batch(model);
    model.setAimOffset({0, 0});
    model.setAimMarkAt(std::nullopt);
    model.defaults().remove(keyX);
    model.defaults().remove(keyY);
}

QString AimCalibration::aimOffsetText() const
{
    return aimOffsetText(model_.aimOffset());
}

QString AimCalibration::aimOffsetText(Point2 offset)
{
    QStringList parts;
    if (std::abs(offset.x) >= noticeable)
        parts << oneDecimal(std::abs(offset.x)) + QStringLiteral(" mm ")
                     + (offset.x > 0 ? QStringLiteral("right") : QStringLiteral("left"));
    if (std::abs(offset.y) >= noticeable)
        parts << oneDecimal(std::abs(offset.y)) + QStringLiteral(" mm ")
                     + (offset.y > 0 ? QStringLiteral("toward the back") : QStringLiteral("toward the front"));
    if (parts.isEmpty())
        return QStringLiteral("The beam lands right where you aim.");
    return QStringLiteral("The beam lands ") + parts.join(QStringLiteral(" and ")) + QStringLiteral(" of where you aim.");
}

} // namespace kc
