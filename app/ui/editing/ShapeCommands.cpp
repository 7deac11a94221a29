#include "app/ui/editing/ShapeCommands.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/ShapeOperations.h"
#include "app/ui/editing/StencilControls.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"

#include <QHBoxLayout>

namespace kc::ShapeCommands {

void registerWith(KestrelcutApp& app)
{
    using Field = AppModel::Field;
    // The model is asked for when a command runs: the application makes it on first use.
    const auto model = [&app]() -> AppModel& { return app.model(); };
    // The operands are the selected items that are not pictures. The rules are computed once per
    // change of these fields; the outline counts behind Break Apart and Simplify are remembered
    // by item, so a drag does not trace a large shape again at every step.
    const QList<Field> operandReads{Field::document, Field::selection, Field::extraSelection};
    MenuRegistry& menus = app.menus();
    const auto command = [&](const char* id, void (ShapeOperations::*run)(), bool (*rule)(const AppModel&)) {
        menus.addCommand(QString::fromLatin1(id), [model, run] { (ShapeOperations(model()).*run)(); },
                         MenuRule{rule, operandReads});
    };
    command(MenuItems::weld, &ShapeOperations::weldSelection, &ShapeOperations::canCombine);
    command(MenuItems::subtract, &ShapeOperations::subtractSelection, &ShapeOperations::canCombine);
    command(MenuItems::intersect, &ShapeOperations::intersectSelection, &ShapeOperations::canCombine);
    command(MenuItems::breakApart, &ShapeOperations::breakApartSelection, &ShapeOperations::canBreakApart);
    command(MenuItems::simplify, &ShapeOperations::simplifySelection, &ShapeOperations::canSimplify);
    command(MenuItems::stencil, &ShapeOperations::stencilSelection, &ShapeOperations::canStencil);
    menus.addView(QString::fromLatin1(MenuItems::stencilSettings), [model](QWidget* parent) -> QWidget* {
        // Indented like the menu's titles.
        auto* holder = new QWidget(parent);
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(20, 2, 8, 2);
        row->addWidget(new StencilSettings(model(), holder));
        row->addStretch(1);
        return holder;
    });
    menus.addCommand(QString::fromLatin1(MenuItems::selectSameLayer),
                     [model] { ShapeOperations(model()).selectSameLayer(); });
}

} // namespace kc::ShapeCommands
