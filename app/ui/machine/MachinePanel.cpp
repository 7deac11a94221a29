/*
 * Puts the laser's jog pad, focus buttons, job progress and console on screen and keeps them in
 * step with the model. A click sends its request through model_.machine(), LaserHeadPlacement or
 * the task runner; the results come back through refresh(), which a PanelKit::Refresh calls for a
 * listed set of model fields. MachinePanel::refresh() also creates, updates and removes the focus
 * controls, which have no refresher of their own. The jog column and the focus controls share one
 * test, canJog, so a busy, held or disconnected laser disables both.
 */
#include "app/ui/machine/MachinePanel.h"

#include "LaserCore/machine/ZFocus.h"
#include "app/model/editing/LaserHeadPlacement.h"
#include "app/model/machine/MachineControl.h"
#include "app/model/machine/MachineProgress.h"
#include "app/model/core/Tasks.h"
#include "app/ui/shell/Icons.h"

#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kc {

namespace {

using Field = AppModel::Field;

// A held controller (paused, or stopped by its door) is sent no line: nothing that moves the head.
bool canJog(const AppModel& model)
{
    // All four conditions must hold. readinessRefusal answers with a reason not to move, hence the
    // negation: an empty answer means the head may be moved.
    return model.connectionState().isConnected() && !model.isBusy() && model.laserHold() == LaserHold::none
        && !model.machine().readinessRefusal(GrblConnection::Needs::idleOrJog);
}

QLabel* stepCaption(QWidget* parent)
{
    return PanelKit::note(QStringLiteral("mm per step"), PanelKit::smallCaptionFont(parent->font()), parent);
}

// The pointer is taken by value so that the coroutine frame keeps its own copy. home() passes a
// temporary, and a reference to it would dangle once the coroutine had suspended.
QCoro::Task<void> homeTask(QPointer<AppModel> model)
{
    co_await model->machine().home(true);
}

// One button of the jog pad. dx and dy are directions of -1, 0 or 1, not millimetres;
// MachinePanel::jog multiplies them by the chosen step.
struct Arrow {
    const char16_t* symbol;
    int dx;
    int dy;
};
// The order matters: arrows_ uses the same indexes, and the constructor places buttons 0 to 3 in
// the grid as up, left, right and down. Up is positive y.
constexpr Arrow arrowTable[] = {{u"arrow.up", 0, 1}, {u"arrow.left", -1, 0}, {u"arrow.right", 1, 0}, {u"arrow.down", 0, -1}};

} // namespace

// --- ZFocusControls ---

ZFocusControls::ZFocusControls(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), step_(ZFocus::defaultStep)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setToolTip(ZFocus::help());
    auto* caption = PanelKit::note(ZFocus::caption(), PanelKit::smallCaptionFont(font()), this);
    caption->setWordWrap(false);
    column->addWidget(caption, 0, Qt::AlignHCenter);
    up_ = new QPushButton(QStringLiteral("Z ↑"), this);
    up_->setFixedWidth(56);
    // step_ is read at the moment of the click, so a newly chosen step counts without connecting
    // the button again. At 1 mm, up asks for +1 and down for -1.
    connect(up_, &QPushButton::clicked, this, [this] { model_.machine().moveFocus(step_); });
    column->addWidget(up_, 0, Qt::AlignHCenter);
    down_ = new QPushButton(QStringLiteral("Z ↓"), this);
    down_->setFixedWidth(56);
    connect(down_, &QPushButton::clicked, this, [this] { model_.machine().moveFocus(-step_); });
    column->addWidget(down_, 0, Qt::AlignHCenter);
    QStringList labels;
    // The labels keep the order of ZFocus::steps, because the picker reports only an index and
    // chooseStep gets its value by looking that index up in the same array.
    for (const double step : ZFocus::steps)
        labels.append(ZFocus::stepLabel(step));
    picker_ = new PanelKit::Segmented(labels, this);
    picker_->setFixedWidth(110);
    connect(picker_, &PanelKit::Segmented::chosen, this,
            [this](int index) { chooseStep(ZFocus::steps[std::size_t(index)]); });
    column->addWidget(picker_, 0, Qt::AlignHCenter);
    column->addWidget(stepCaption(this), 0, Qt::AlignHCenter);
    showStep();
    refresh();
}

// Disables the whole widget, and with it both buttons and the picker. MachinePanel::refresh() has
// to call this after a change in the model; the constructor calls it once for the first state.
void ZFocusControls::refresh() { setEnabled(canJog(model_)); }

void ZFocusControls::chooseStep(double step)
{
    // Only the move from a smaller step to 10 mm or more asks. Going from 1 to 10 opens the
    // question; choosing 10 while step_ is already 10 falls through and asks nothing. After going
    // back to 1, the next choice of 10 asks again.
    if (step >= 10 && step_ < 10) {
        // A big step chosen again while the question is still open must not stack a second box on
        // the first.
        if (confirmation_ && confirmation_->isVisible())
            return;
        // Window-modal and opened without a nested loop: the panel keeps drawing meanwhile.
        confirmation_ = new QMessageBox(QMessageBox::NoIcon, bigStepTitle, ZFocus::bigStepWarning(),
                                        QMessageBox::NoButton, window());
        confirmation_->setWindowModality(Qt::WindowModal);
        // The box deletes itself after closing, so nothing here deletes it. confirmation_ is a
        // QPointer and doesn't own it.
        confirmation_->setAttribute(Qt::WA_DeleteOnClose);
        confirmation_->setText(bigStepTitle);
        confirmation_->setInformativeText(ZFocus::bigStepWarning());
        QPushButton* use = confirmation_->addButton(QStringLiteral("Use 10 mm steps"), QMessageBox::AcceptRole);
        confirmation_->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        // Qt carries out the deletion later, from the event loop. Clearing the pointer on finish
        // makes confirmation() report no open question straight away.
        connect(confirmation_, &QMessageBox::finished, this, [this] { confirmation_ = nullptr; });
        // Only this button changes step_. Cancel or closing the box leaves the earlier step in
        // force, so nothing has to be undone.
        connect(use, &QPushButton::clicked, this, [this] {
            step_ = 10.0;
            showStep();
        });
        // step_ is still the old value here, so this puts the picker back on it. While the
        // question is open, the picker shows the step that is really in use.
        showStep();
        confirmation_->open();
        return;
    }
    step_ = step;
    showStep();
}

void ZFocusControls::showStep()
{
    std::optional<int> index;
    for (std::size_t i = 0; i < ZFocus::steps.size(); ++i) {
        // An exact comparison of doubles works because the picker's values come from this same
        // array. A step that isn't in it leaves index empty, and the picker is told to select
        // nothing.
        if (ZFocus::steps[i] == step_)
            index = int(i);
    }
    picker_->setSelected(index);
}

// --- CenterOnLaserButton ---

CenterOnLaserButton::CenterOnLaserButton(AppModel& model, QWidget* parent)
    : QPushButton(Icons::named(u"scope"), QStringLiteral("Center on laser head"), parent), model_(model)
{
    setToolTip(QStringLiteral("Jog the laser over your material, then click this to put the design right there."));
    connect(this, &QPushButton::clicked, this, [this] { LaserHeadPlacement(model_).moveItemToLaserHead(); });
    // The refresher is a child of the button and is deleted with it, so no member needs to hold
    // it.
    auto* refresher = new PanelKit::Refresh(model_, {Field::connectionState, Field::status}, [this] { refresh(); }, this);
    Q_UNUSED(refresher);
    refresh();
}

void CenterOnLaserButton::refresh()
{
    // Looser than canJog: a busy or held laser doesn't disable this button, since the click moves
    // an item of the design and not the head. It does need a reported status.
    setEnabled(model_.connectionState().isConnected() && model_.status().has_value());
}

// --- MachinePanel ---

MachinePanel::MachinePanel(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setFixedHeight(200);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(16);

    // The pad, Home, the step picker and the centre button share this parent so that refresh() can
    // disable them with a single call.
    jogColumn_ = new QWidget(this);
    auto* jog = new QVBoxLayout(jogColumn_);
    jog->setContentsMargins(0, 0, 0, 0);
    jog->setSpacing(4);
    auto* pad = new QGridLayout;
    pad->setSpacing(4);
    for (int i = 0; i < 4; ++i) {
        const Arrow& arrow = arrowTable[i];
        auto* button = new QToolButton(jogColumn_);
        button->setFixedSize(32, 32);
        button->setIcon(Icons::named(arrow.symbol));
        // The arrow is captured by value because the loop's reference ends with its pass. this->
        // is needed: the local layout named jog hides the method of that name.
        connect(button, &QToolButton::clicked, this, [this, arrow] { this->jog(arrow.dx, arrow.dy); });
        arrows_[i] = button;
    }
    home_ = new QToolButton(jogColumn_);
    home_->setFixedSize(32, 32);
    home_->setIcon(Icons::named(u"house"));
    home_->setToolTip(QStringLiteral("Home (find the front-left corner)"));
    connect(home_, &QToolButton::clicked, this, &MachinePanel::home);
    // The indexes follow arrowTable and form a cross with Home in the middle.
    pad->addWidget(arrows_[0], 0, 1);
    pad->addWidget(arrows_[1], 1, 0);
    pad->addWidget(home_, 1, 1);
    pad->addWidget(arrows_[2], 1, 2);
    pad->addWidget(arrows_[3], 2, 1);
    auto* padRow = new QHBoxLayout;
    padRow->addStretch(1);
    padRow->addLayout(pad);
    padRow->addStretch(1);
    jog->addLayout(padRow);
    stepPicker_ = new PanelKit::Segmented({QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("50")}, jogColumn_);
    stepPicker_->setFixedWidth(110);
    // Index 1 is the 10 mm label and has to agree with the initial value of step_, 10.0, in the
    // header.
    stepPicker_->setSelected(1);
    connect(stepPicker_, &PanelKit::Segmented::chosen, this, [this](int index) {
        // Same order as the picker's labels: index 2 gives 50 mm. The two lists have to be changed
        // together.
        constexpr double steps[] = {1.0, 10.0, 50.0};
        step_ = steps[index];
        stepPicker_->setSelected(index);
    });
    jog->addWidget(stepPicker_, 0, Qt::AlignHCenter);
    jog->addWidget(stepCaption(jogColumn_), 0, Qt::AlignHCenter);
    center_ = new QPushButton(Icons::named(u"scope"), QStringLiteral("Center design here"), jogColumn_);
    center_->setFont(PanelKit::captionFont(font()));
    center_->setToolTip(
        QStringLiteral("Jog the laser over the middle of your material, then click: the whole design moves there."));
    connect(center_, &QPushButton::clicked, this, [this] { LaserHeadPlacement(model_).centerDesignOnLaser(); });
    jog->addWidget(center_, 0, Qt::AlignHCenter);
    jog->addStretch(1);
    row->addWidget(jogColumn_, 0, Qt::AlignTop);

    // Starts empty. refresh() puts the focus controls in once the machine reports a Z axis.
    focusColumn_ = new QWidget(this);
    auto* focusLayout = new QVBoxLayout(focusColumn_);
    focusLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(focusColumn_, 0, Qt::AlignTop);

    auto* job = new QVBoxLayout;
    job->setSpacing(4);
    progressGroup_ = new QWidget(this);
    auto* progress = new QVBoxLayout(progressGroup_);
    progress->setContentsMargins(0, 0, 0, 0);
    progress->setSpacing(2);
    auto* progressRow = new QHBoxLayout;
    bar_ = new QProgressBar(progressGroup_);
    // A thousand parts let the bar move in tenths of a percent.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setMaximumWidth(320);
    progressRow->addWidget(bar_, 1);
    percent_ = new QLabel(progressGroup_);
    // Digits of equal width keep the labels from shifting sideways as the numbers change.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    percent_->setFont(digits);
    progressRow->addWidget(percent_);
    timeLeft_ = PanelKit::note(QString(), font(), progressGroup_);
    timeLeft_->setWordWrap(false);
    progressRow->addWidget(timeLeft_);
    progressRow->addStretch(1);
    progress->addLayout(progressRow);
    progress->addWidget(PanelKit::note(QStringLiteral("Changes you make now apply to your next burn."),
                                       PanelKit::captionFont(font()), progressGroup_));
    job->addWidget(progressGroup_);
    status_ = new QLabel(this);
    status_->setFont(digits);
    job->addWidget(status_);
    console_ = new QListWidget(this);
    console_->setSelectionMode(QAbstractItemView::NoSelection);
    console_->setFocusPolicy(Qt::NoFocus);
    // Long lines (a project's instructions) wrap to the console's width; the items keep each
    // line's text whole.
    console_->setWordWrap(true);
    console_->setTextElideMode(Qt::ElideNone);
    // Wrapped lines change height with the width, so the items have to be laid out again when the
    // panel is resized.
    console_->setResizeMode(QListView::Adjust);
    console_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    console_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    console_->setSpacing(0);
    QFont consoleFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Gives 8.25 points, which is 11 pixels at 96 dpi.
    consoleFont.setPointSizeF(11 * 0.75);
    console_->setFont(consoleFont);
    QPalette consolePalette = console_->palette();
    QColor background = consolePalette.color(QPalette::Base);
    background.setAlphaF(0.5f);
    consolePalette.setColor(QPalette::Base, background);
    console_->setPalette(consolePalette);
    job->addWidget(console_, 1);
    row->addLayout(job, 1);

    // Model state that refresh() reads needs its field in this list. Without it, the panel would
    // keep showing the old state until some other listed field changed.
    refresh_ = new PanelKit::Refresh(model_,
                                     {Field::connectionState, Field::isBusy, Field::status, Field::jobState,
                                      Field::jobStarted, Field::console, Field::rotaryOn, Field::tourStop,
                                      Field::document, Field::laserSettings, Field::zAxisMode, Field::laserHold,
                                      Field::stopAwaitsLaser},
                                     [this] { refresh(); }, this);
    // Sets the first state by hand, so that visibility and texts are right before the model
    // reports a change.
    refresh();
}

// Looks a button up by its direction. A pair that isn't in the table, such as (1, 1), gives
// nullptr.
QToolButton* MachinePanel::arrow(int dx, int dy) const
{
    for (int i = 0; i < 4; ++i) {
        if (arrowTable[i].dx == dx && arrowTable[i].dy == dy)
            return arrows_[i];
    }
    return nullptr;
}

// dx and dy count steps, not millimetres: jog(-1, 0) at a step of 50 asks for a move of -50 in x.
void MachinePanel::jog(double dx, double dy) { model_.machine().jog(dx * step_, dy * step_, jogFeed); }

void MachinePanel::home()
{
    // Refused before a task is started, so with Rotary on no homing command leaves this method;
    // the user gets the reason as the model's last error.
    if (model_.rotaryOn()) {
        model_.setLastError(rotaryCannotHome);
        return;
    }
    model_.tasks().startCommand(homeTask(QPointer<AppModel>(&model_)));
}

void MachinePanel::refresh()
{
    const bool jogging = canJog(model_);
    jogColumn_->setEnabled(jogging);
    // Centring needs more than a free head: at least one item to move and a reported status.
    center_->setEnabled(jogging && !model_.document().items.empty() && model_.status().has_value());

    const bool hasZ = model_.machine().hasZAxis();
    // A new widget starts at the default step, so a confirmed 10 mm step doesn't survive the loss
    // of the Z axis.
    if (hasZ && !focus_) {
        focus_ = new ZFocusControls(model_, focusColumn_);
        focusColumn_->layout()->addWidget(focus_);
    } else if (!hasZ && focus_) {
        // deleteLater() only takes effect in the event loop, so the widget is hidden first.
        // Clearing focus_ at once lets a refresh before then see no controls and make new ones if
        // needed.
        focus_->hide();
        focus_->deleteLater();
        focus_ = nullptr;
    }
    if (focus_)
        focus_->refresh();
    focusColumn_->setVisible(hasZ);

    const std::optional<MachineProgress::Progress> shown =
        MachineProgress::ofJob(model_);
    progressGroup_->setVisible(shown.has_value());
    if (shown) {
        // The clamp keeps an odd fraction inside the bar's range, and the cast cuts off the rest:
        // 0.4567 becomes 456, and 1.2 becomes 1000.
        const int value = int(std::clamp(shown->fraction, 0.0, 1.0) * 1000);
        if (bar_->value() != value)
            bar_->setValue(value);
        PanelKit::setTextIfChanged(percent_, shown->percent);
        // A job may have progress but no estimate yet. Then only this label is hidden, and the
        // rest of the group stays.
        timeLeft_->setVisible(shown->timeLeft.has_value());
        PanelKit::setTextIfChanged(timeLeft_, shown->timeLeft.value_or(QString()));
    }
    status_->setVisible(model_.status().has_value());
    if (model_.status())
        PanelKit::setTextIfChanged(status_, MachineProgress::statusLine(*model_.status()));
    refreshConsole();
}

// Brings the list up to date by its differences instead of filling it again. The rule to keep: row
// i of console_ shows the line whose id is shownLines_[i], so both are changed together.
void MachinePanel::refreshConsole()
{
    const ConsoleLines& lines = model_.console();
    const std::optional<QUuid> lastBefore = shownLines_.empty() ? std::nullopt : std::optional(shownLines_.back());
    // Lines the model dropped at the front go first; then the shown lines must be the model's first
    // ones, and the rest are new. Anything else (the console replaced) starts over.
    if (!lines.empty()) {
        // With A B C shown and B C D in the model, this removes A and stops at B. If the model's
        // first line isn't among the shown ones, the list is emptied and the loop below fills it
        // again.
        while (!shownLines_.empty() && shownLines_.front() != lines.front().id) {
            shownLines_.pop_front();
            // takeItem() hands the item over to the caller, so it has to be deleted here.
            delete console_->takeItem(0);
        }
    }
    bool prefix = shownLines_.size() <= lines.size();
    // Compares only the first and last shown ids, which is enough for a log that grows at the end
    // and loses lines at the front. With 200 lines shown, i takes the values 0 and 199. With one
    // line the step would be 0, so max() raises it to 1 and the loop ends.
    for (std::size_t i = 0; prefix && i < shownLines_.size(); i += std::max<std::size_t>(1, shownLines_.size() - 1))
        prefix = shownLines_[i] == lines[i].id;
    if (!prefix || lines.empty()) {
        shownLines_.clear();
        console_->clear();
    }
    const QColor primary = palette().color(QPalette::WindowText);
    const QColor secondary = PanelKit::secondaryColor(*this);
    // Starts after the lines already shown. After a clear that is 0, so the same loop serves both
    // a few new lines and a complete refill.
    for (std::size_t i = shownLines_.size(); i < lines.size(); ++i) {
        const ConsoleLine& line = lines[i];
        // Both prefixes are two characters wide, so sent and received text line up in the
        // fixed-width font.
        auto* item = new QListWidgetItem((line.sent ? QStringLiteral("› ") : QStringLiteral("  ")) + line.text);
        item->setForeground(line.sent ? primary : secondary);
        console_->addItem(item);
        shownLines_.push_back(line.id);
    }
    const std::optional<QUuid> lastNow = shownLines_.empty() ? std::nullopt : std::optional(shownLines_.back());
    // Scrolls only when the last line is a different one, so losing old lines at the front doesn't
    // move the view. consoleShown_ is still false on the first pass, which therefore doesn't
    // scroll.
    if (consoleShown_ && lastNow && lastNow != lastBefore)
        console_->scrollToBottom();
    consoleShown_ = true;
}

} // namespace kc
