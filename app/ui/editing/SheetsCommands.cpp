#include "app/ui/editing/SheetsCommands.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/StackedSheets.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"

namespace kc::SheetsCommands {

void registerWith(KestrelcutApp& app)
{
    using Field = AppModel::Field;
    // The model is asked for when a command runs: the application makes it on first use.
    const auto model = [&app]() -> AppModel& { return app.model(); };
    // A selected picture with outlines drawn on it; the table's own rule decides whether the row
    // shows at all.
    const MenuRule pictureAndOutlines{&StackedSheets::canMakeSheets,
                                      {Field::document, Field::selection, Field::extraSelection}};
    app.menus().addCommand(QString::fromLatin1(MenuItems::makeSheets), [model] { StackedSheets(model()).makeSheets(); },
                           pictureAndOutlines);
}

} // namespace kc::SheetsCommands
