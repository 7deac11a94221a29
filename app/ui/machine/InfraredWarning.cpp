/*
 * Shows the infrared glasses question for as long as the model holds a waiting action in
 * confirmInfrared. That action is both the flag that raises the box and the work to resume:
 * confirming takes it out of the model and runs it, while lowering the question empties it without
 * running it.
 */
#include "app/ui/machine/InfraredWarning.h"

#include "app/model/core/AppModel.h"
#include "app/ui/machine/MachineColours.h"
#include "app/ui/shell/PresentationHost.h"

#include <QMessageBox>
#include <QPushButton>

namespace kc::InfraredWarning {

const char* const title = "Infrared laser: wear 1064 nm glasses";
const char* const message =
    "The 1W IR beam is invisible: you won't see it burning, and the red dot is only the aiming light. Wear glasses "
    "rated for 1064 nm (it's printed on the frame, OD5 or higher). Blue-laser glasses and the orange shield don't "
    "block infrared, and it reflects off shiny metal. Keep people and pets out of the room while it runs.";

void attach(PresentationHost& host, AppModel& model)
{
    PresentationHost::Presentation warning;
    warning.reads = {AppModel::Field::confirmInfrared};
    warning.raised = [](const AppModel& model) { return bool(model.confirmInfrared()); };
    warning.make = [&model](QWidget* window) {
        auto* box = new QMessageBox(window);
        box->setObjectName(QStringLiteral("infraredWarning"));
        box->setIcon(QMessageBox::Warning);
        MachineColours::question(*box, QString::fromUtf8(title), QString::fromUtf8(message));
        QPushButton* wearing = box->addButton(QStringLiteral("I'm wearing 1064 nm glasses"), QMessageBox::AcceptRole);
        QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        // Both Escape and Return lead to Cancel, so a stray key press cannot confirm the glasses.
        box->setEscapeButton(cancel);
        box->setDefaultButton(cancel);
        PresentationHost::onButton(box, wearing, [&model] {
            // Copied out first, because the next line empties the model's own. Emptying it before
            // the call also means that an action which asks again is not wiped afterwards.
            Action waiting = model.confirmInfrared();
            model.setConfirmInfrared(Action());
            // Set before the retry, so that it passes its own check.
            model.setInfraredWarned(true);
            if (waiting)
                waiting();
        });
        return box;
    };
    warning.lower = [&model] { model.setConfirmInfrared(Action()); };
    host.add(std::move(warning));
}

} // namespace kc::InfraredWarning
