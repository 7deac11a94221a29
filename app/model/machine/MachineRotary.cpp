#include "app/model/machine/MachineControl.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/gcode/Rotary.h"
#include "LaserCore/machine/GrblConnection.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/Defaults.h"
#include "app/model/editing/DesignBounds.h"
#include "app/model/editing/SheetFilter.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace kc {

namespace {

QString wholeMillimetres(double value)
{
    return NumberText::toQString(NumberText::exactly(value, 0));
}

std::string text(const QString& line)
{
    return line.toStdString();
}

} // namespace

// Reactions to the rotary fields. A laser's own values are loaded with `settingLaserQuietly` set:
// nothing is written back or said then.

void MachineControl::rotaryOnAssigned(bool previous)
{
    AppModel& model = model_;
    if (model.settingLaserQuietly() || model.rotaryOn() == previous)
        return;
    model.defaults().setBool(model.perLaserKey(QStringLiteral("rotary")), model.rotaryOn());
    if (model.rotaryOn()) {
        model.setAlarmMessage(std::nullopt);
        model.log(QStringLiteral("Rotary on: the laser won't home, and park the head over the middle of the item; "
                                 "designs burn where they sit on its surface."));
    } else {
        model.setHomedThisSession(false);
        model.log(QStringLiteral("Rotary off: plug the Y motor back in (laser off), then Home before the next burn."));
    }
}

void MachineControl::rotaryDiameterAssigned()
{
    if (!model_.settingLaserQuietly())
        model_.defaults().setDouble(model_.perLaserKey(QStringLiteral("rotaryDiameter")), model_.rotaryDiameter());
}

void MachineControl::rotaryLengthAssigned()
{
    if (!model_.settingLaserQuietly())
        model_.defaults().setDouble(model_.perLaserKey(QStringLiteral("rotaryLength")), model_.rotaryLength());
}

void MachineControl::rotaryScanAroundAssigned()
{
    if (!model_.settingLaserQuietly())
        model_.defaults().setBool(model_.perLaserKey(QStringLiteral("rotaryScanAround")), model_.rotaryScanAround());
}

std::optional<MachineControl::TooTall> MachineControl::rotaryTooTall() const
{
    if (!model_.rotaryOn())
        return std::nullopt;
    std::optional<Rect> bounds = makeGenerator().burnedBounds(sheetFilteredDocument(model_));
    if (!bounds)
        bounds = designBounds(model_);
    if (!bounds)
        return std::nullopt;
    const double oneTurn = Rotary::circumference(std::max(model_.rotaryDiameter(), 0.0));
    // A design exactly one turn tall fits.
    if (bounds->height > oneTurn)
        return TooTall{bounds->height, oneTurn};
    return std::nullopt;
}

std::optional<GCodeLines> MachineControl::placeOnRotary(const GCodeLines& extentLines, const GCodeLines& lines,
                                                        bool burn)
{
    AppModel& model = model_;
    const std::optional<Rotary::Extent> extent = Rotary::extent(extentLines);
    if (!extent)
        return lines;
    const Point2 anchor = rotarySurfaceRect(model).center();
    const std::optional<GrblStatus>& status = model.status();
    if (!status) {
        model.setLastError(QStringLiteral("Waiting for the laser to say where the head is. Try again in a second."));
        return std::nullopt;
    }
    const Point2 head(status->machineX, status->machineY);

    // The job maps the anchor to the head, and the controller cannot go left of or below where
    // it was switched on.
    const Rotary::Room room = Rotary::roomNeeded(head, anchor, *extent);
    if (room.right > 0 || room.up > 0) {
        QStringList parts;
        if (room.right > 0)
            parts.append(QStringLiteral("jog the head right ") + wholeMillimetres(std::ceil(room.right))
                         + QStringLiteral(" mm"));
        if (room.up > 0)
            parts.append(QStringLiteral("press Up ") + wholeMillimetres(std::ceil(room.up))
                         + QStringLiteral(" mm (the item just turns; it doesn't matter yet)"));
        model.setLastError(QStringLiteral("The middle of the item's surface is where the laser head is parked, and the "
                                          "laser won't go left of or below where it was switched on. First ")
                           + parts.join(QStringLiteral(" and "))
                           + QStringLiteral(", then move the item so its middle is under the head again."));
        return std::nullopt;
    }
    // There is no upper limit in Y: the item turns.
    const double rightEnd = extent->maxX - anchor.x + head.x;
    if (rightEnd > model.profile().workWidth) {
        model.setLastError(QStringLiteral("The design reaches ")
                           + wholeMillimetres(rightEnd - model.profile().workWidth)
                           + QStringLiteral(" mm past the right end of the laser's travel. Jog the head left that "
                                            "much (or make the design narrower)."));
        return std::nullopt;
    }
    model.setRotaryParkedAt(head);
    return Rotary::fromHead(lines, anchor, burn);
}

void MachineControl::checkRollerStraight(double distance)
{
    AppModel& model = model_;
    if (!model.connection()) {
        model.setShowNotConnectedAlert(true);
        return;
    }
    if (!model.isBusy() && refusedWhileHeld(QStringLiteral("check the roller")))
        return;
    if (isInfraredModule() && !model.infraredWarned()) {
        model.setConfirmInfrared([weak = QPointer<AppModel>(&model), distance] {
            if (weak)
                weak->machine().checkRollerStraight(distance);
        });
        return;
    }
    // Asked every time: the faint-frame settings do not skip it.
    model.setConfirmLaserOn(std::nullopt);
    model.setConfirmLaserOn(LaserOnRequest{QStringLiteral("Check the roller is straight (faint laser line)"),
                                           [weak = QPointer<AppModel>(&model), distance] {
                                               if (weak)
                                                   weak->machine().runRollerCheck(distance);
                                           }});
}

void MachineControl::runRollerCheck(double distance)
{
    AppModel& model = model_;
    std::shared_ptr<GrblConnection> connection = model.connection();
    if (!connection || model.isBusy())
        return;
    if (refusedWhileHeld(QStringLiteral("check the roller")))
        return;
    const std::optional<std::int64_t> along = checkedTruncate<std::int64_t>(distance);
    if (!along)
        return;
    const double percent = std::min(model.faintPower(), 3.0);
    const std::int64_t power = saturatingRound<std::int64_t>(percent / 100 * model.profile().maxSpindle);
    const QString s = QString::number(power);
    const QString d = QString::number(*along);
    GCodeLines lines;
    for (const QString& line : {QStringLiteral("G21"), QStringLiteral("G91"), QStringLiteral("M3 S") + s,
                                QStringLiteral("G1 X") + d + QStringLiteral(" F1500 S") + s,
                                QStringLiteral("G1 X-") + d + QStringLiteral(" F1500 S") + s, QStringLiteral("M5 S0"),
                                QStringLiteral("G90")})
        lines.append(text(line));

    model.setJobState(JobState::framing());
    model.tasks().startJob([this, connection = std::move(connection), lines = std::move(lines)](JobTaskHandle job) {
        return streamLines(connection, lines, {}, std::move(job));
    });
}

} // namespace kc
