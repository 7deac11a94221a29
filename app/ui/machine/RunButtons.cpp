#include "app/ui/machine/RunButtons.h"

#include "app/model/core/ActivationGuard.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/AppPreferences.h"
#include "app/model/core/Tasks.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/machine/MachineColours.h"
#include "app/ui/shell/Icons.h"

#include <QHBoxLayout>
#include <QPushButton>

namespace kc {

namespace {

using Field = AppModel::Field;

QPushButton* runButton(const QString& name, const QString& title, QStringView symbol)
{
    auto* button = new QPushButton(Icons::named(symbol), title);
    button->setObjectName(name);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

} // namespace

RunButtons::RunButtons(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("runButtons"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    stop_ = runButton(QStringLiteral("stopButton"), QStringLiteral("Stop"), u"stop.circle.fill");
    stop_->setToolTip(QStringLiteral("Emergency stop: laser off now (Ctrl+.)"));
    MachineColours::tint(*stop_, MachineColours::red());
    // Never guarded: a stop pressed right after a wake or on an inactive window must still stop.
    connect(stop_, &QPushButton::clicked, this, [this] { model_.machine().stop(); });

    pause_ = runButton(QStringLiteral("pauseButton"), QStringLiteral("Pause"), u"pause.fill");
    connect(pause_, &QPushButton::clicked, this,
            guarded(model_, [](AppModel& model) { model.machine().pause(); }));

    resume_ = runButton(QStringLiteral("resumeButton"), QStringLiteral("Resume"), u"play.fill");
    connect(resume_, &QPushButton::clicked, this, [this] { model_.machine().resume(); });

    burn_ = runButton(QStringLiteral("burnButton"), QStringLiteral("Burn"), u"flame.fill");
    MachineColours::tint(*burn_, MachineColours::orange());
    connect(burn_, &QPushButton::clicked, this, [this] { burnPressed(model_); });

    for (QPushButton* button : {stop_, pause_, resume_, burn_})
        row->addWidget(button, 0, Qt::AlignVCenter);

    refresh();
    connect(&model_, &AppModel::changed, this, [this](Field field) {
        if (field == Field::jobState || field == Field::connectionState || field == Field::status
            || field == Field::homing || field == Field::isBusy || field == Field::laserHold
            || field == Field::stopAwaitsLaser
            || field == Field::sendingJob)
            refresh();
    });
}

std::function<void()> RunButtons::guarded(AppModel& model, std::function<void(AppModel&)> action)
{
    return [&model, action = std::move(action)] {
        if (model.activation().allows())
            action(model);
    };
}

void RunButtons::burnPressed(AppModel& model)
{
    if (!model.activation().allows())
        return;
    if (!model.connectionState().isConnected()) {
        model.setShowNotConnectedAlert(true);
        return;
    }
    if (!model.isBusy() && model.machine().refusedWhileHeld(QStringLiteral("burn")))
        return;
    if (AppPreferences::skipBurnChecklist(model.defaults()) && !model.machine().needsHomingFirst()) {
        model.tasks().startCommand(model.machine().startBurnHomingFirst());
        return;
    }
    model.setShowStartChecklist(true);
}

void RunButtons::refresh()
{
    const JobState& job = model_.jobState();
    // Held by its pause or its door, whatever put it there, the controller waits for a resume.
    const bool holding = model_.laserHold() != LaserHold::none;
    stop_->setVisible(model_.machine().isSomethingRunning());
    // A job still being sent to the laser's card has nothing to pause yet (Stop ends the sending).
    pause_->setVisible(job.kind == JobState::Kind::running && !holding && !model_.sendingJob());
    resume_->setVisible((job.kind == JobState::Kind::running && holding) || job.kind == JobState::Kind::paused);
    const bool burnShows = job.kind == JobState::Kind::idle || job.kind == JobState::Kind::framing;
    burn_->setVisible(burnShows);
    burn_->setEnabled(model_.connectionState().isConnected() && !model_.isBusy()
                      && model_.laserHold() == LaserHold::none && !model_.machine().readinessRefusal());
}

} // namespace kc
