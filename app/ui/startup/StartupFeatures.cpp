/*
 * Joins the startup parts to the application and its windows. registerWith runs once for the app:
 * it sets the factory for the splash view, adds the menu commands, and creates the update
 * controller and the review question. For a window, the factory attaches the tour and makes a
 * StartupView, which picks a splash, registers the welcome and release-notes dialogs, and runs the
 * startup sequence once the window's content is shown. The sequence reports back through
 * StartupState, whose signals fade the splash out and raise the tour offer. Alerts are opened
 * without waiting for an answer; their buttons act through signal connections.
 */
#include "app/ui/startup/StartupFeatures.h"

#include "app/model/core/AppModel.h"
#include "app/model/core/CancelToken.h"
#include "app/model/core/Defaults.h"
#include "app/model/core/FeatureHooks.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/UrlOpener.h"
#include "app/model/startup/ReviewPrompt.h"
#include "app/model/startup/Tour.h"
#include "app/model/startup/UpdateController.h"
#include "app/model/startup/WhatsNew.h"
#include "app/ui/shell/Artwork.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"
#include "app/ui/shell/PresentationHost.h"
#include "app/ui/startup/EngraveSplash.h"
#include "app/ui/startup/StartupSequence.h"
#include "app/ui/startup/TourPopover.h"
#include "app/ui/startup/WhatsNewSheet.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedLayout>

namespace kc {
namespace {

QString id(const char* item)
{
    return QString::fromLatin1(item);
}

// Builds the box without showing it. It deletes itself when closed, so callers must not keep the
// pointer past that. If no button is added, QMessageBox supplies an OK button when it is shown.
QMessageBox* makeAlert(QWidget* parent, const QString& name, const QString& title, const QString& message)
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(name);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(message);
    // The label is found by the object name Qt gives it internally. Should that name be absent,
    // the title simply stays in normal weight.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

// Window-modal on the open window; application-modal when no window is visible. Never a nested
// event loop of its own, so a running burn carries on.
void openAlert(QMessageBox* box)
{
    // open() returns at once, so code after openAlert runs while the question is still on screen.
    if (box->parentWidget()) {
        box->open();
        return;
    }
    // `open()` would make it window-modal, which with no parent blocks nothing.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

// A null result is meaningful: it makes openAlert choose application-modal.
QWidget* alertParent()
{
    MainWindow* window = MainWindow::current();
    return window && window->isVisible() ? window : nullptr;
}

// Describes both dialogs to the window's host as conditions and actions: raised says whether a
// dialog is wanted, make builds it, and lower withdraws the request.
void attachWelcomeAndNotes(MainWindow& window, StartupState& state)
{
    AppModel& model = window.model();
    PresentationHost& host = window.presentations();

    PresentationHost::Presentation notes;
    // Names the model field the condition depends on. The welcome question has no such field, as
    // its condition lives in StartupState.
    notes.reads = {AppModel::Field::whatsNew};
    notes.raised = [](const AppModel& m) { return m.whatsNew().has_value(); };
    notes.make = [&model](QWidget* parent) -> QDialog* {
        // Dereferences the optional directly, so make may be called only while raised holds.
        return new WhatsNewSheet(*model.whatsNew(), {}, parent);
    };
    // Clearing the value makes raised false again; otherwise the notes would still be wanted after
    // closing.
    notes.lower = [&model] { model.setWhatsNew(std::nullopt); };
    host.add(std::move(notes));

    PresentationHost::Presentation welcome;
    // The callbacks are stored in the host and may be called after the view, and the state it
    // owns, are gone; the weak pointer then reads as null and nothing is raised.
    QPointer<StartupState> weakState(&state);
    welcome.raised = [weakState](const AppModel&) { return weakState && weakState->offerTour; };
    welcome.make = [&model](QWidget* parent) -> QDialog* {
        QMessageBox* box = makeAlert(parent, QStringLiteral("welcomeAlert"), QStringLiteral("Welcome to Kestrelcut!"),
                                     QStringLiteral("Would you like a quick guided tour? It takes about a minute. You "
                                                    "can take it any time from Help \u203a Show Tour."));
        // Takes back the self-deletion set by makeAlert, because this box is handed to the
        // presentation host instead of openAlert.
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        QPushButton* show = box->addButton(QStringLiteral("Show Me Around"), QMessageBox::AcceptRole);
        QPushButton* later = box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
        box->setDefaultButton(show);
        // Escape counts as Not Now, so it also records the tour as seen and the question is not
        // left unanswered.
        box->setEscapeButton(later);
        PresentationHost::onButton(box, show, [&model] { Tour::showTourStop(model, TourStop::connect); });
        PresentationHost::onButton(box, later, [&model] { model.defaults().setBool(Tour::seenKey, true); });
        return box;
    };
    welcome.lower = [weakState] {
        if (weakState)
            weakState->setOfferTour(false);
    };
    host.add(std::move(welcome));
    // The offer is not a model value, so the host has to be told to look at its conditions again.
    // With the host as context the connection ends when it is destroyed.
    QObject::connect(&state, &StartupState::offerTourChanged, &host, [&host] { host.refresh(); });
}

// The controls of the window itself that carry a card, where no view named its own.
void anchorWindowStops(MainWindow& window)
{
    // Fills in an anchor only where none is set, so a more exact one named by a view wins. The
    // canvas is looked up by object name; if there is no such widget, this stop stays without an
    // anchor.
    if (!window.tourAnchor(TourStop::canvas))
        if (QWidget* area = window.findChild<QWidget*>(QStringLiteral("canvasArea")))
            window.setTourAnchor(TourStop::canvas, area);
    if (!window.tourAnchor(TourStop::inspector))
        window.setTourAnchor(TourStop::inspector, &window.slotPane(MainWindow::Slot::inspector));
}

// Turns a notice from the controller into one alert. The record may be empty: the available case
// then shows nothing, and the downloading case leaves the version out.
void showUpdateNotice(UrlOpener& opener, UpdateController::Notice notice, const std::optional<UpdateRecord>& update)
{
    using Notice = UpdateController::Notice;
    QWidget* parent = alertParent();
    QMessageBox* box = nullptr;
    switch (notice) {
    case Notice::alreadyChecking:
        box = makeAlert(parent, QStringLiteral("updateAlert"), QStringLiteral("Already checking for updates"),
                        QStringLiteral("Kestrelcut is checking in the background right now. Try again in a moment."));
        break;
    case Notice::downloading:
        // Never raised here: nothing is downloaded. Kept for the watcher's rules.
        box = makeAlert(parent, QStringLiteral("updateAlert"),
                        QStringLiteral("Downloading Kestrelcut ") + (update ? update->displayVersion : QString()),
                        QString());
        break;
    case Notice::upToDate:
        box = makeAlert(parent, QStringLiteral("updateAlert"), QStringLiteral("Kestrelcut is up to date."), QString());
        break;
    case Notice::checkFailed:
        box = makeAlert(parent, QStringLiteral("updateAlert"), QStringLiteral("Couldn't check for updates."), QString());
        break;
    case Notice::updateAvailable: {
        // Returns before a box is made, since without a record there is neither a version to name
        // nor a page to open.
        if (!update)
            return;
        box = makeAlert(parent, QStringLiteral("updateAlert"),
                        QStringLiteral("Kestrelcut %1 is available.").arg(update->displayVersion), QString());
        QPushButton* page = box->addButton(QStringLiteral("Download Page"), QMessageBox::AcceptRole);
        QPushButton* later = box->addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
        box->setDefaultButton(page);
        box->setEscapeButton(later);
        // Copied because the click comes long after this function, and the record it refers to,
        // have gone. The opener is held by reference and has to outlive the box.
        const QUrl link = update->downloadPage;
        QObject::connect(page, &QPushButton::clicked, box, [&opener, link] {
            // Only an https address is opened; with another scheme the click just closes the
            // alert.
            if (link.scheme() == QLatin1String("https"))
                opener.open(link);
        });
        break;
    }
    }
    // Each case that gets here has made a box. Those without buttons of their own get the standard
    // OK.
    openAlert(box);
}

void showReviewQuestion(KestrelcutApp& app, const QUrl& link)
{
    QMessageBox* box = makeAlert(alertParent(), QStringLiteral("reviewAlert"), QStringLiteral("Enjoying Kestrelcut?"),
                                 QStringLiteral("A like on AlternativeTo helps other laser owners find us."));
    box->setIcon(QMessageBox::NoIcon);
    // One role for all three: the desktop's button order would sort differing roles, and the
    // answers read in this order.
    QPushButton* like = box->addButton(QStringLiteral("Like on AlternativeTo"), QMessageBox::ActionRole);
    QPushButton* notNow = box->addButton(QStringLiteral("Not now"), QMessageBox::ActionRole);
    QPushButton* never = box->addButton(QStringLiteral("Don't ask again"), QMessageBox::ActionRole);
    // With equal roles Qt cannot tell which button is the default or the way out, so both are
    // named. Enter likes and Escape answers Not now.
    box->setDefaultButton(like);
    box->setEscapeButton(notNow);
    // Shared by the three buttons. The link is copied into the closure, as the box outlives this
    // call; the app is held by reference.
    const auto answer = [&app, link](ReviewPrompt::Answer given) {
        ReviewPrompt::handleReviewAnswer(given, app.defaults(), link, &app.urlOpener());
    };
    QObject::connect(like, &QPushButton::clicked, box, [answer] { answer(ReviewPrompt::Answer::like); });
    QObject::connect(notNow, &QPushButton::clicked, box, [answer] { answer(ReviewPrompt::Answer::notNow); });
    QObject::connect(never, &QPushButton::clicked, box, [answer] { answer(ReviewPrompt::Answer::dontAskAgain); });
    openAlert(box);
}

} // namespace

// Sets the state and connects the signals here, but starts nothing until contentShown arrives. The
// token is shared with the sequence so that the destructor can reach it.
StartupView::StartupView(MainWindow& window, bool reduceMotion)
    : QWidget(&window),
      window_(window),
      state_(new StartupState(this)),
      token_(std::make_shared<CancelToken>())
{
    setObjectName(QStringLiteral("startupView"));
    KestrelcutApp& app = window.app();
    state_->reduceMotion = reduceMotion;
    // Demo mode has no splash and the view hides itself, yet the dialogs and the sequence are
    // connected as usual.
    state_->showSplash = !app.arguments().demo;
    auto* layout = new QStackedLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (state_->showSplash) {
        // Has to come before the splash is constructed, so that the factory is in place when an
        // accessible interface is first requested.
        hideSplashesFromAccessibility();
        if (reduceMotion) {
            splash_ = new MacSplash(this);
        } else {
            // Called only in this branch because it marks the splash as seen. A launch in demo
            // mode or with reduced motion does not use up the longer first animation.
            state_->engraveFor = EngraveSplash::launchDuration(app.defaults());
            // The shared art may be null; the splash then shows just the brand colour for the same
            // time.
            splash_ = new EngraveSplash(state_->engraveFor, Artwork::brandBackgroundColor(), EngraveArt::shared(), this);
        }
        layout->addWidget(splash_);
    } else {
        hide();
    }
    attachWelcomeAndNotes(window, *state_);
    connect(state_, &StartupState::splashHidden, this, &StartupView::fadeOut);
    connect(&window, &MainWindow::contentShown, this, &StartupView::start);
}

StartupView::~StartupView()
{
    // Wakes the sequence's sleeps: what is left runs at once, without this window.
    token_->cancel();
}

// Collects what the sequence needs and hands over; later steps reach this view only through the
// signals of state_.
void StartupView::start()
{
    KestrelcutApp& app = window_.app();
    StartupInputs inputs;
    inputs.sleeper = app.model().tasks().sharedSleeper();
    inputs.token = token_;
    inputs.anyOption = app.arguments().anyOption;
    // The question about the tour is asked when the sequence gets to it, not now. By then the
    // application may be gone, in which case the answer is no.
    QPointer<KestrelcutApp> weakApp(&app);
    inputs.shouldOfferTour = [weakApp] { return weakApp && shouldOfferTour(weakApp->defaults(), weakApp->arguments()); };
    runStartupSequence(state_, &app.model(), std::move(inputs));
}

void StartupView::fadeOut()
{
    // The effect applies to the whole view, so the same fade serves either splash without their
    // help. The widget takes ownership of it.
    auto* effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(400);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    // At opacity 0 the view would still lie over the window and take its mouse events; hiding it
    // frees the content below.
    connect(fade, &QPropertyAnimation::finished, this, &QWidget::hide);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

namespace StartupFeatures {

namespace {
// Ties registerWith, which gives the controller this object name, to updates, which searches for
// it.
const char updatesName[] = "kestrelcutUpdates";
}

void attachTour(MainWindow& window)
{
    // Runs before the presenter is created, so the window's own anchors are already in place for
    // it.
    anchorWindowStops(window);
    new TourPresenter(window);
}

// Null until registerWith has created the controller.
UpdateController* updates(KestrelcutApp& app)
{
    return app.findChild<UpdateController*>(QString::fromLatin1(updatesName));
}

// Meant to run once per application: a second call would create another controller under the same
// name. The closures hold the app by reference, so it must outlive the menus and the view factory.
void registerWith(KestrelcutApp& app)
{
    // Read once, when the first window is made.
    app.setView(MainWindow::Slot::splash, [](MainWindow& window) -> QWidget* {
        // The first window pays for the D-Bus call, up to half a second, and later windows reuse
        // the answer. A change of the desktop setting takes effect at the next launch.
        static const bool reduceMotion = desktopReducesMotion();
        attachTour(window);
        return new StartupView(window, reduceMotion);
    });

    MenuRegistry& menus = app.menus();
    // Looks the model up when a command runs instead of holding on to it from registration.
    const auto model = [&app]() -> AppModel& { return app.model(); };
    menus.addCommand(id(MenuItems::whatsNew), [model] { model().setWhatsNew(WhatsNew::current()); });
    menus.addCommand(id(MenuItems::showTour), [model] { Tour::showTourStop(model(), TourStop::connect); });

    // Owned by the application through its parent, so it does not depend on a window being open.
    auto* controller = new UpdateController(app.defaults(), app.model().network(), WhatsNew::currentBuild(), &app);
    controller->setObjectName(QString::fromLatin1(updatesName));
    // Connected before start() below, so a notice raised while starting is not lost.
    QObject::connect(controller, &UpdateController::notice, controller,
                     [&app](UpdateController::Notice notice, const std::optional<UpdateRecord>& update) {
                         showUpdateNotice(app.urlOpener(), notice, update);
                     });
    menus.addCommand(id(MenuItems::checkForUpdates), [controller] { controller->checkForUpdates(); });
    // The check mark is read from the controller, not from the model it is given, so the
    // controller holds the one copy of this setting.
    menus.addToggle(
        id(MenuItems::checkAutomatically),
        {[controller](const AppModel&) { return controller->automaticallyChecksForUpdates(); }, {}},
        [controller](bool on) { controller->setAutomaticallyChecksForUpdates(on); });
    controller->start();

    // The hooks are reached through a general interface; if they are of another type, the review
    // question is simply not connected.
    if (auto* features = dynamic_cast<FeatureHooks*>(&app.model().hooks())) {
        QObject::connect(&features->reviewPrompt(), &ReviewPrompt::reviewAsked, &app,
                         [&app](const QUrl& link) { showReviewQuestion(app, link); });
    }
}

} // namespace StartupFeatures
} // namespace kc
