#include "app/ui/shell/LaserMenu.h"

#include "app/model/core/AppModel.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"

#include <QPointer>

#include <utility>

namespace kc::LaserMenu {

const char* const rotaryCannotHome = "Rotary is on, so the laser can't home: the roller has no end switch. Turn Rotary "
                                     "off in the Laser menu and plug the Y motor back in first.";

namespace {

QCoro::Task<void> homeTask(QPointer<AppModel> model)
{
    // Whether it homed shows in the model; a failure reaches the Problem alert from homing.
    co_await model->machine().home(true);
}

} // namespace

void home(AppModel& model)
{
    // The row is disabled while the rotary is on; this guards a choice made as it changes.
    if (model.rotaryOn()) {
        model.setLastError(QString::fromUtf8(rotaryCannotHome));
        return;
    }
    model.tasks().startCommand(homeTask(QPointer<AppModel>(&model)));
}

void frame(AppModel& model)
{
    if (model.alwaysFaintFrame())
        model.machine().frameWithFaintLine();
    else
        model.machine().frame(false);
}

void registerMachineRows(MenuRegistry& menus, std::function<AppModel&()> model)
{
    const auto id = [](const char* item) { return QString::fromLatin1(item); };
    menus.addCommand(id(MenuItems::emergencyStop), [model] { model().machine().stop(); });
    menus.addCommand(id(MenuItems::home), [model] { home(model()); });
    menus.addCommand(id(MenuItems::unlock), [model] { model().machine().unlock(); });
    menus.addCommand(id(MenuItems::frame), [model] { frame(model()); });
    menus.addToggle(id(MenuItems::rotary),
                    {[](const AppModel& current) { return current.rotaryOn(); }, {AppModel::Field::rotaryOn}},
                    [model](bool on) { model().setRotaryOn(on); });
}

} // namespace kc::LaserMenu
