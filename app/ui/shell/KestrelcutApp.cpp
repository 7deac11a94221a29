/*
 * Ties the model, the single main window, the menu commands and the end of the process together.
 * Views, toolbar items and sheets are registered here as factories, which a window looks up by
 * place. The model is made by the first call that needs it; code that must not create it tests the
 * pointer instead. The Quit command may ask first, while signals go straight to the end of the
 * event loop, and both then pass through the laser stop tied to the application's aboutToQuit
 * signal.
 */
#include "app/ui/shell/KestrelcutApp.h"

#include "app/model/core/ActivationGuard.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/AppPreferences.h"
#include "app/model/core/Defaults.h"
#include "app/model/core/FeatureHooks.h"
#include "app/model/core/UrlOpener.h"
#include "app/model/core/WebAddress.h"
#include "app/model/lasers/UsageReports.h"
#include "app/model/editing/UnsavedWork.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/shell/ApplicationIdentity.h"
#include "app/ui/shell/LaserMenu.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"
#include "app/ui/shell/QuitSafety.h"
#include "app/ui/shell/SystemServices.h"
#include "app/ui/shell/TerminationSignals.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace kc {

namespace {

QString id(const char* menuItem)
{
    return QString::fromLatin1(menuItem);
}

} // namespace

// The application object must already exist, since its aboutToQuit signal is connected here. The
// registry gets a function rather than a model, so building the menus does not create one. The
// ping runs in the constructor so that the usage reports exist before the model, which takes their
// sink only once, when it is made.
KestrelcutApp::KestrelcutApp(SystemServices& services, const QStringList& arguments, QObject* parent)
    : QObject(parent)
    , services_(services)
    , arguments_(LaunchArguments::parse(arguments))
    , activation_(std::make_unique<ActivationGuard>(*services.activationSource, *services.clock))
    , menus_(new MenuRegistry([this]() -> AppModel& { return model(); }, this))
    , terminationSignals_(new TerminationSignals(this))
{
    sendInstallPing();
    registerMenuItems();

    connect(terminationSignals_, &TerminationSignals::received, this, &KestrelcutApp::quit);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &KestrelcutApp::stopLaserBeforeQuit);
}

// This body runs before the members are destroyed, so the model is still there while the window
// goes. If the window is already gone, the QPointer is null and the delete does nothing.
KestrelcutApp::~KestrelcutApp()
{
    // The window reads the model to its end.
    delete window_;
}

AppModel& KestrelcutApp::model()
{
    if (!model_) {
        model_ = std::make_unique<AppModel>(*services_.defaults, *services_.keepAwake, *activation_, *services_.clock);
        FeatureHooks& features = FeatureHooks::install(*model_);
        if (usageReports_)
            features.laserChoice().setReportSink(usageReports_->sink());
        model_->machine().setSound(services_.sound);
        // This has to follow the creation of the model: without one, the function returned is
        // empty and a signal would have no laser stop to run.
        terminationSignals_->setLaserStop(laserStopFromAnyThread());
    }
    return *model_;
}

Defaults& KestrelcutApp::defaults() const
{
    return *services_.defaults;
}

UrlOpener& KestrelcutApp::urlOpener() const
{
    return *services_.urlOpener;
}

FileDialogs& KestrelcutApp::fileDialogs() const
{
    return *services_.fileDialogs;
}

bool KestrelcutApp::skipBurnChecklist() const
{
    return AppPreferences::skipBurnChecklist(defaults());
}

void KestrelcutApp::setSkipBurnChecklist(bool skip)
{
    AppPreferences::setSkipBurnChecklist(defaults(), skip);
}

bool KestrelcutApp::shareLaserInfo() const
{
    return AppPreferences::shareLaserInfo(defaults());
}

void KestrelcutApp::setShareLaserInfo(bool share)
{
    AppPreferences::setShareLaserInfo(defaults(), share);
}

bool KestrelcutApp::burnShout() const
{
    return AppPreferences::burnShout(defaults());
}

void KestrelcutApp::setBurnShout(bool shout)
{
    AppPreferences::setBurnShout(defaults(), shout);
}

void KestrelcutApp::setView(MainWindow::Slot slot, ViewFactory make)
{
    views_.insert(slot, std::move(make));
}

const KestrelcutApp::ViewFactory* KestrelcutApp::view(MainWindow::Slot slot) const
{
    // The pointer leads into the map, so use it at once and do not keep it across a later
    // registration. Null means nothing was registered.
    const auto found = views_.constFind(slot);
    return found == views_.cend() ? nullptr : &*found;
}

void KestrelcutApp::setToolbarItem(ToolbarPlace place, ViewFactory make)
{
    toolbarItems_.insert(place, std::move(make));
}

const KestrelcutApp::ViewFactory* KestrelcutApp::toolbarItem(ToolbarPlace place) const
{
    const auto found = toolbarItems_.constFind(place);
    return found == toolbarItems_.cend() ? nullptr : &*found;
}

void KestrelcutApp::setSheet(WindowSheet sheet, SheetAttacher attach)
{
    sheets_.insert(sheet, std::move(attach));
}

const KestrelcutApp::SheetAttacher* KestrelcutApp::sheet(WindowSheet sheet) const
{
    const auto found = sheets_.constFind(sheet);
    return found == sheets_.cend() ? nullptr : &*found;
}

void KestrelcutApp::setFileOpener(std::function<void(const QUrl&)> open)
{
    openFile_ = std::move(open);
}

void KestrelcutApp::openFiles(const QList<QUrl>& files)
{
    // Files that come before an opener is set are dropped, not queued.
    if (!openFile_)
        return;
    for (const QUrl& file : files) {
        if (file.isLocalFile() && QFileInfo(file.toLocalFile()).isFile())
            openFile_(file);
    }
}

void KestrelcutApp::reportUnopenable(const QUrl& file)
{
    if (openFile_ && file.isLocalFile())
        openFile_(file);
}

MainWindow& KestrelcutApp::showWindow()
{
    if (!window_) {
        window_ = new MainWindow(*this);
        MainWindow* made = window_;
        // The connection carries the window that sent the signal, because the member may be null
        // or point to a newer window later.
        connect(made, &MainWindow::contentShown, this, [this, made] { emit windowShown(*made); });
    }
    // A plain show() would leave a minimised window minimised.
    if (window_->isMinimized())
        window_->showNormal();
    else
        window_->show();
    return *window_;
}

void KestrelcutApp::bringWindowForward()
{
    MainWindow& window = showWindow();
    window.raise();
    window.activateWindow();
}

void KestrelcutApp::setDesignSaver(DesignSaver save)
{
    saveDesign_ = std::move(save);
}

void KestrelcutApp::quitAsking()
{
    // The pointer is tested directly, because calling model() here would create a model just to
    // quit.
    const bool unsaved = model_ && UnsavedWork::asksBeforeQuit(*model_);
    const std::optional<QString> laser = model_ ? model_->machine().quitWarning() : std::nullopt;
    if (!unsaved && !laser) {
        quit();
        return;
    }
    // A second Quit raises the open question instead of stacking another. The state above is
    // checked afresh each time, so once the design is saved and the laser idle, Quit goes through
    // even with the question open.
    if (quitQuestion_) {
        quitQuestion_->raise();
        quitQuestion_->activateWindow();
        return;
    }
    MainWindow& window = showWindow();
    auto* box = new QMessageBox(&window);
    box->setObjectName(QStringLiteral("quitQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("Kestrelcut"));
    // The laser's state comes first: the window that could stop it is about to go.
    const QString question = unsaved ? UnsavedWork::quitQuestion(*model_) : QString();
    // With only a laser warning the text is that warning and "Quit anyway?"; with both, the
    // warning, a blank line and the save question; with only unsaved work, the save question
    // alone.
    box->setText(laser ? *laser + (unsaved ? QStringLiteral("\n\n") + question : QStringLiteral(" Quit anyway?"))
                       : question);
    // One role for all three, so that every desktop's button order keeps them as they are
    // listed here.
    QPushButton* save = unsaved ? box->addButton(QStringLiteral("Save"), QMessageBox::ActionRole) : nullptr;
    QPushButton* dontSave =
        box->addButton(unsaved ? QStringLiteral("Don't Save") : QStringLiteral("Quit"), QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::ActionRole);
    // When there is nothing to save, Enter cancels, so a stray key press does not end a running
    // job.
    box->setDefaultButton(save ? save : cancel);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, save, dontSave] {
        QAbstractButton* answer = box->clickedButton();
        if (answer == dontSave) {
            quit();
        } else if (save && answer == save && saveDesign_) {
            // The saver may answer later, when this object could be gone, so the callback holds a
            // guarded pointer. A failed or cancelled save leaves the application running.
            QPointer<KestrelcutApp> alive(this);
            saveDesign_([alive](bool saved) {
                if (alive && saved)
                    alive->quit();
            });
        }
    });
    quitQuestion_ = box;
    box->open();
}

void KestrelcutApp::quit()
{
    QCoreApplication::exit(0);
}

void KestrelcutApp::endProcessWhenSignalled()
{
    // Before the model exists this passes an empty function; model() supplies the real stop when
    // it makes one.
    terminationSignals_->endProcessWhenHeld(laserStopFromAnyThread());
}

std::function<void()> KestrelcutApp::laserStopFromAnyThread() const
{
    if (!model_)
        return {};
    // The lambda holds only the stop handle, so running it on another thread reads neither this
    // object nor the model pointer.
    return [stop = model_->machine().exitStop()] { stop->resetNow(MachineControl::lastWordMilliseconds); };
}

void KestrelcutApp::stopLaserBeforeQuit()
{
    if (model_)
        QuitSafety::stopLaserBeforeQuit(*model_);
}

// Counted once per installation: the ping goes out at each launch until the service has answered it.
void KestrelcutApp::sendInstallPing()
{
    usageReports_ = new UsageReports(defaults(), applicationVersion(), WallClock::system(), this);
    usageReports_->postInstallPing();
}

void KestrelcutApp::registerMenuItems()
{
    MenuRegistry& menus = *menus_;

    menus.addCommand(id(MenuItems::showWindow), [this] { bringWindowForward(); });
    menus.addCommand(id(MenuItems::closeWindow), [this] {
        if (window_)
            window_->close();
    });
    menus.addCommand(id(MenuItems::quit), [this] { quitAsking(); });

    menus.addCommand(id(MenuItems::sendFeedback), [this] {
        urlOpener().open(WebAddresses::makerSite.page(QStringLiteral("request?from=linux"), defaults()));
    });
    menus.addCommand(id(MenuItems::support), [this] {
        urlOpener().open(WebAddresses::makerSite.page(QStringLiteral("support"), defaults()));
    });

    LaserMenu::registerMachineRows(menus, [this]() -> AppModel& { return model(); });

    // The checklist toggle reads the other way round: on means the checklist is not skipped.
    menus.addToggle(id(MenuItems::burnChecklist), {[this](const AppModel&) { return !skipBurnChecklist(); }, {}},
                    [this](bool on) { setSkipBurnChecklist(!on); });
    // Labels are listed in the order of allCases, so a row's index is also the index of its mode:
    // the third mode shows as row 2, and choosing row 2 sets allCases.at(2).
    QStringList zAxisOptions;
    for (ZAxisMode mode : ZAxisModes::allCases)
        zAxisOptions.append(ZAxisModes::label(mode));
    menus.addPicker(
        id(MenuItems::zAxis), zAxisOptions,
        [](const AppModel& model) {
            const auto& cases = ZAxisModes::allCases;
            return int(std::find(cases.begin(), cases.end(), model.zAxisMode()) - cases.begin());
        },
        {AppModel::Field::zAxisMode}, [this](int index) { model().setZAxisMode(ZAxisModes::allCases.at(index)); });
    menus.addToggle(id(MenuItems::shareLaserInfo), {[this](const AppModel&) { return shareLaserInfo(); }, {}},
                    [this](bool on) { setShareLaserInfo(on); });
    menus.addToggle(id(MenuItems::burnShout), {[this](const AppModel&) { return burnShout(); }, {}},
                    [this](bool on) { setBurnShout(on); });
}

} // namespace kc
