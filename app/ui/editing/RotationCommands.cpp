#include "app/ui/editing/RotationCommands.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/Copies.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"

namespace kc::RotationCommands {

void registerWith(KestrelcutApp& app)
{
    // The model is asked for when a command runs: the application makes it on first use. The
    // rows' rule (the design has an item) comes with the menu table. Right is clockwise, which
    // is a negative angle.
    app.menus().addCommand(QString::fromLatin1(MenuItems::rotateRight), [&app] { Copies(app.model()).rotateDesign(-90); });
    app.menus().addCommand(QString::fromLatin1(MenuItems::rotateLeft), [&app] { Copies(app.model()).rotateDesign(90); });
}

} // namespace kc::RotationCommands
