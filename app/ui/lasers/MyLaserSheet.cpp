/*
 * Puts either the laser list or the add-laser form into a fixed-width dialog, and keeps the laser
 * checks current while that dialog or the main window is on screen. The model's flags drive it
 * all: `showMyLaser` raises and lowers the sheet through the presentation host, `adding` picks the
 * face, and the thank-you text opens, updates or closes a message box. The sheet and the hooks
 * each start the same two-step refresh with a cancel token of their own, so stopping one leaves
 * the other running. Finishing the message box clears the text in the state, which closes the
 * loop.
 */
#include "app/ui/lasers/MyLaserSheet.h"

#include "app/model/core/AppModel.h"
#include "app/model/core/Tasks.h"
#include "app/model/lasers/LaserCheckState.h"
#include "app/ui/lasers/AddMyLaserForm.h"
#include "app/ui/lasers/LaserCheckStyle.h"
#include "app/ui/lasers/LaserList.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/PresentationHost.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kc {

// Both parameters are taken by value because the coroutine outlives the call: its frame keeps the
// token alive after the owner has moved on to a new one, and the QPointer turns null if the state
// is destroyed meanwhile.
QCoro::Task<void> refreshLaserChecks(QPointer<LaserCheckState> state, std::shared_ptr<const CancelToken> token)
{
    if (!state || token->isCancelled())
        co_return;
    co_await state->refreshKnownLasers(token);
    // Checked again because the state may have gone, or the token been cancelled, while the first
    // refresh was suspended.
    if (!state || token->isCancelled())
        co_return;
    co_await state->refreshStatus(token);
}

// Sheet

MyLaserSheet::MyLaserSheet(AppModel& model, LaserCheckWorkflow& workflow, std::function<void()> done, QWidget* parent)
    : QDialog(parent), model_(model), workflow_(workflow), done_(std::move(done))
{
    setWindowTitle(QStringLiteral("My laser"));
    setFixedWidth(sheetWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 24, 24, 12);
    title_ = new QLabel(this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(LaserCheckStyle::title(font(), 1.5));
    header->addWidget(title_);
    header->addStretch(1);
    close_ = new QToolButton(this);
    close_->setAutoRaise(true);
    close_->setIcon(QIcon(LaserCheckStyle::symbolPixmap(QStringLiteral("xmark.circle.fill"), 20, LaserCheckStyle::secondary())));
    close_->setIconSize(QSize(20, 20));
    close_->setToolTip(QStringLiteral("Close (anything you’ve filled in is kept)"));
    close_->setAccessibleName(QStringLiteral("Close"));
    // The button does not close the dialog itself; it only calls the callback. An empty
    // std::function would throw when called, hence the test.
    connect(close_, &QToolButton::clicked, this, [this] {
        if (done_)
            done_();
    });
    header->addWidget(close_);
    column->addLayout(header);

    scroll_ = new QScrollArea(this);
    // The face takes the viewport's width, so its wrapped texts get their height from that width
    // and only vertical scrolling is left.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->setMaximumHeight(bodyMaxHeight);
    column->addWidget(scroll_);

    connect(&model_.laserCheck(), &LaserCheckState::changed, this, [this](LaserCheckState::Field field) {
        if (field == LaserCheckState::Field::adding)
            showFace();
    });
    showFace();
}

MyLaserSheet::~MyLaserSheet()
{
    // The refresh runs under the model's tasks and would outlive the sheet. When the base
    // destructor hides the dialog, this class's hideEvent is no longer reached, so the cancel has
    // to happen here.
    cancelRefresh();
}

QWidget* MyLaserSheet::body() const
{
    return scroll_->widget();
}

// Builds the face only when the choice changes: `face_` is -1 before the first call, then 0 for
// the list and 1 for the form. A repeated notification with the same value therefore keeps the
// current widget and what it shows.
void MyLaserSheet::showFace()
{
    const bool adding = model_.laserCheck().adding();
    title_->setText(adding ? QStringLiteral("Add my laser") : QStringLiteral("My laser"));
    if (face_ == int(adding))
        return;
    face_ = int(adding);
    QWidget* face = adding ? static_cast<QWidget*>(new AddMyLaserForm(model_, workflow_))
                           : static_cast<QWidget*>(new LaserList(model_, workflow_));
    // The old face may hold the button being clicked: it goes later.
    if (QWidget* old = scroll_->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // The scroll area takes ownership of the face, which was made without a parent. It would
    // delete a widget still in place at once, so the old one has to be taken out first.
    scroll_->setWidget(face);
    const int wanted = face->sizeHint().height();
    // Lets a short face show in full and a tall one scroll: a hint of 450 gives a minimum of 450,
    // a hint of 900 gives 600.
    scroll_->setMinimumHeight(std::min(wanted, bodyMaxHeight));
}

void MyLaserSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // does not start another refresh.
    if (event->spontaneous())
        return;
    cancelRefresh();
    // Each show gets a fresh token, since the previous one has just been cancelled. The coroutine
    // tests it between steps, and the task runner receives the same one.
    token_ = std::make_shared<CancelToken>();
    model_.tasks().startCommand(refreshLaserChecks(QPointer<LaserCheckState>(&model_.laserCheck()), token_), token_);
}

void MyLaserSheet::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        cancelRefresh();
}

// Does nothing before the first show. The cancelled token stays in place, so refreshToken() still
// returns it until the next show.
void MyLaserSheet::cancelRefresh()
{
    if (token_)
        token_->cancel();
}

// Hooks

namespace {

constexpr int thankYouTextWidth = 300;

// The message carries the laser's name as the user typed it: shown as written, never as markup.
// (The box makes its message label anew when the text was empty.)
void showThankYouMessage(QMessageBox& box, const QString& message)
{
    box.setInformativeText(message);
    // The label is found by the object name Qt gives it. If none is found, the message still
    // shows, only without the plain format and the width.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        // The box takes its width from the short title and would wrap the sentence into a
        // column a few words wide.
        label->setMinimumWidth(thankYouTextWidth);
    }
}

} // namespace

// The window becomes the parent of the hooks and deletes them, so the caller may ignore the
// returned pointer.
MyLaserHooks* MyLaserHooks::attach(MainWindow& window, LaserCheckWorkflow& workflow)
{
    return new MyLaserHooks(window, window.model(), window.presentations(), workflow);
}

MyLaserHooks::MyLaserHooks(QWidget& window, AppModel& model, PresentationHost& host, LaserCheckWorkflow& workflow)
    : QObject(&window), window_(window), model_(model)
{
    // The presentation's callbacks capture these two pointers and not the hooks, so the model and
    // the workflow must live as long as the host may call them.
    AppModel* shared = &model_;
    LaserCheckWorkflow* flow = &workflow;
    PresentationHost::Presentation sheet;
    sheet.reads = {AppModel::Field::showMyLaser};
    sheet.raised = [](const AppModel& m) { return m.showMyLaser(); };
    sheet.make = [shared, flow](QWidget* parent) -> QDialog* {
        return new MyLaserSheet(*shared, *flow, [shared] { shared->setShowMyLaser(false); }, parent);
    };
    sheet.lower = [shared] { shared->setShowMyLaser(false); };
    host.add(std::move(sheet));

    window.installEventFilter(this);
    connect(&model_.laserCheck(), &LaserCheckState::changed, this, [this](LaserCheckState::Field field) {
        if (field == LaserCheckState::Field::thankYou)
            showThankYou();
    });
    // A text set before the connection was made brings no signal, so it is picked up here.
    showThankYou();
}

// Watches the window without swallowing anything: the base call lets each event go on to the
// window.
bool MyLaserHooks::eventFilter(QObject* watched, QEvent* event)
{
    // The window coming on screen (opened, not un-minimised) brings the lists up to date.
    if (watched == &window_ && event->type() == QEvent::Show && !event->spontaneous()) {
        if (token_)
            token_->cancel();
        token_ = std::make_shared<CancelToken>();
        model_.tasks().startCommand(refreshLaserChecks(QPointer<LaserCheckState>(&model_.laserCheck()), token_),
                                    token_);
    } else if (watched == &window_ && event->type() == QEvent::Close && token_) {
        token_->cancel();
    }
    return QObject::eventFilter(watched, event);
}

// Brings the box in line with the state's text: no text closes an open box, a new text replaces
// the message in the open box, and a text without a box opens one.
void MyLaserHooks::showThankYou()
{
    const std::optional<QString>& text = model_.laserCheck().thankYou();
    if (!text) {
        if (thankYou_)
            thankYou_->close();
        return;
    }
    if (thankYou_) {
        showThankYouMessage(*thankYou_, *text);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Thank you!"), QStringLiteral("Thank you!"),
                                QMessageBox::Ok, &window_);
    // Desktops that attach a dialog to its window show no title bar, so the title leads the
    // text as well.
    box->setTextFormat(Qt::PlainText);
    if (auto* title = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
    }
    showThankYouMessage(*box, *text);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    LaserCheckState* state = &model_.laserCheck();
    QPointer<LaserCheckState> weak(state);
    // Clearing the text may lead back into showThankYou(). By then `thankYou_` is null, so that
    // call finds no box to close a second time. The weak pointer covers a state destroyed before
    // the user answers.
    connect(box, &QMessageBox::finished, this, [this, weak] {
        // The box is going: a text set from now on gets a box of its own.
        thankYou_.clear();
        if (weak)
            weak->setThankYou(std::nullopt);
    });
    thankYou_ = box;
    // open() returns at once, so the answer arrives through `finished`.
    box->open();
}

} // namespace kc
