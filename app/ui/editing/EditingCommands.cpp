#include "app/ui/editing/EditingCommands.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/Duplication.h"
#include "app/model/editing/Groups.h"
#include "app/model/editing/Selection.h"
#include "app/ui/canvas/CanvasFocus.h"
#include "app/ui/editing/SelectionShortcutFilter.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"
#include "app/ui/shell/PresentationHost.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace kc::EditingCommands {

namespace {

using Field = AppModel::Field;

QString id(const char* menuItem)
{
    return QString::fromLatin1(menuItem);
}

// Group and Ungroup read the selected items' groups.
const QList<Field> selectionReads{Field::document, Field::selection, Field::extraSelection};

} // namespace

QColor destructiveColor()
{
    return QColor(0xc0, 0x1c, 0x28);
}

void markDestructive(QAbstractButton& button)
{
    // Red text, as a warning that the button throws work away.
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, destructiveColor());
    button.setPalette(palette);
    button.setProperty("destructive", true);
}

void registerWith(KestrelcutApp& app)
{
    MenuRegistry& menus = app.menus();
    // The model is asked for when a command runs: the application makes it on first use.
    const auto model = [&app]() -> AppModel& { return app.model(); };

    menus.addCommand(id(MenuItems::newDesign), [model] { ClearAndHistory(model()).clearDesign(); });
    menus.addCommand(id(MenuItems::addText),
                     [model] { AddCommands(model()).addText(QStringLiteral("Text"), 10, 10); });
    menus.addCommand(id(MenuItems::undo), [model] { ClearAndHistory(model()).undo(); });
    menus.addCommand(id(MenuItems::redo), [model] { ClearAndHistory(model()).redo(); });
    menus.addCommand(id(MenuItems::deleteSelection), [model] { ClearAndHistory(model()).deleteSelection(); });
    menus.addCommand(id(MenuItems::selectAllObjects), [model] { Selection(model()).selectAll(); });
    menus.addCommand(id(MenuItems::duplicate), [model] { Duplication(model()).duplicateSelection(); });
    menus.addCommand(id(MenuItems::group), [model] { Groups(model()).groupSelection(); },
                     MenuRule{&Groups::canGroup, selectionReads});
    menus.addCommand(id(MenuItems::ungroup), [model] { Groups(model()).ungroupSelection(); },
                     MenuRule{&Groups::canUngroup, selectionReads});

    QObject::connect(&app, &KestrelcutApp::windowShown, &app, [](MainWindow& window) {
        SelectionShortcutFilter::install(window.model(), window);
        addClearConfirmation(window.presentations(), window.model());
    });
}

void addClearConfirmation(PresentationHost& host, AppModel& model)
{
    PresentationHost::Presentation confirmation;
    confirmation.reads = {Field::askClear};
    confirmation.raised = [](const AppModel& model) { return model.askClear(); };
    confirmation.make = [&model](QWidget* window) {
        auto* box = new QMessageBox(window);
        box->setObjectName(QStringLiteral("clearConfirmation"));
        box->setIcon(QMessageBox::Warning);
        box->setWindowTitle(QStringLiteral("Clear everything?"));
        // Desktops that attach a dialog to its window show no title bar, so the title leads the
        // text as well.
        box->setText(QStringLiteral("Clear everything?"));
        box->setInformativeText(
            QStringLiteral("This removes your whole design from the canvas. Undo (Ctrl+Z) can bring it back."));
        QPushButton* clear = box->addButton(QStringLiteral("Clear Everything"), QMessageBox::DestructiveRole);
        QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        markDestructive(*clear);
        box->setDefaultButton(cancel);
        box->setEscapeButton(cancel);
        // The message promises Ctrl+Z: the keys go to the canvas, not to a field that had them.
        PresentationHost::onButton(box, clear, [&model, window] {
            ClearAndHistory(model).clearNow();
            giveKeysToCanvas(window);
        });
        return box;
    };
    confirmation.lower = [&model] { model.setAskClear(false); };
    host.add(std::move(confirmation));
}

} // namespace kc::EditingCommands
