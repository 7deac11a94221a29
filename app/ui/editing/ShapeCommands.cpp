#include "app/ui/editing/ShapeCommands.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/ShapeOperations.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"

namespace kc::ShapeCommands {

void registerWith(KestrelcutApp& app)
{
    using Field = AppModel::Field;
    // The model is asked for when a command runs: the application makes it on first use.
    const auto model = [&app]() -> AppModel& { return app.model(); };
    // The operands are the selected items that are not pictures.
    const QList<Field> operandReads{Field::document, Field::selection, Field::extraSelection};
    app.menus().addCommand(QString::fromLatin1(MenuItems::stencil),
                           [model] { ShapeOperations(model()).stencilSelection(); },
                           MenuRule{&ShapeOperations::canStencil, operandReads});
}

} // namespace kc::ShapeCommands
