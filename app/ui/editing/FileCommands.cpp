#include "app/ui/editing/FileCommands.h"

#include "app/model/core/AppModel.h"
#include "app/model/core/FileDialogs.h"
#include "app/model/editing/DesignFiles.h"
#include "app/ui/editing/ImportStopKey.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"

#include <QPointer>

namespace kc::FileCommands {

namespace {

QString id(const char* menuItem) { return QString::fromLatin1(menuItem); }

// Asks where to save and hands the answer to `write`; cancelling changes nothing. The model is
// looked up again when the answer comes, since the dialog does not block.
void askToSave(KestrelcutApp& app, const FileDialogs::Question& question,
               std::function<void(DesignFiles&, const QUrl&)> write)
{
    QPointer<KestrelcutApp> alive(&app);
    app.fileDialogs().chooseFileToSave(question, [alive, write](const std::optional<QUrl>& file) {
        if (!alive || !file)
            return;
        DesignFiles files(alive->model());
        write(files, *file);
    });
}

// File ▸ Save: to the design's file, or to one asked for when it has none; `done` hears whether
// the design was written.
void save(KestrelcutApp& app, const std::function<void(bool saved)>& done)
{
    AppModel& model = app.model();
    if (const std::optional<QUrl> file = model.fileURL()) {
        DesignFiles(model).saveProject(*file, done);
        return;
    }
    QPointer<KestrelcutApp> alive(&app);
    app.fileDialogs().chooseFileToSave(DesignFiles::saveDesignQuestion(),
                                       [alive, done](const std::optional<QUrl>& file) {
                                           if (!alive)
                                               return;
                                           if (file)
                                               DesignFiles(alive->model()).saveProject(*file, done);
                                           else
                                               done(false);
                                       });
}

void saveAs(KestrelcutApp& app)
{
    askToSave(app, DesignFiles::saveDesignQuestion(),
              [](DesignFiles& files, const QUrl& file) { files.saveProject(file); });
}

void exportSVG(KestrelcutApp& app, bool selectionOnly)
{
    askToSave(app, DesignFiles::exportSVGQuestion(app.model()),
              [selectionOnly](DesignFiles& files, const QUrl& file) { files.exportSVG(file, selectionOnly); });
}

} // namespace

void registerWith(KestrelcutApp& app)
{
    MenuRegistry& menus = app.menus();
    KestrelcutApp* application = &app;

    menus.addCommand(id(MenuItems::open),
                     [application] { DesignFiles(application->model()).chooseAndOpenFile(application->fileDialogs()); });
    menus.addCommand(id(MenuItems::save), [application] { save(*application, [](bool) {}); });
    menus.addCommand(id(MenuItems::saveAs), [application] { saveAs(*application); });
    menus.addCommand(id(MenuItems::exportSVG), [application] { exportSVG(*application, false); });
    menus.addCommand(id(MenuItems::exportSelectionSVG), [application] { exportSVG(*application, true); });
    menus.addCommand(id(MenuItems::exportGCode), [application] {
        askToSave(*application, DesignFiles::exportGCodeQuestion(),
                  [](DesignFiles& files, const QUrl& file) { files.exportGCode(file); });
    });

    // Quitting with unsaved changes saves the same way.
    app.setDesignSaver([application](std::function<void(bool)> done) { save(*application, done); });

    // Every file the desktop hands over or a drop brings opens by its kind.
    app.setFileOpener([application](const QUrl& file) { DesignFiles(application->model()).openFile(file); });

    // Escape stops an SVG import while one runs.
    QObject::connect(&app, &KestrelcutApp::windowShown, &app,
                     [](MainWindow& window) { ImportStopKey::install(window.model(), window); });
}

} // namespace kc::FileCommands
