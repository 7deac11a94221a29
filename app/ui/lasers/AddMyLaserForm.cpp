/*
 * Builds the five-step form for adding a laser and keeps it in line with the laser check state.
 * What the user enters goes from widget signals into the state; the state announces the change,
 * and refresh writes the state back into the widgets. Buttons hand their work to the workflow or
 * the machine, whose results come back through the same change signals. The form keeps no answers
 * of its own, so a value has to reach the state to survive a refresh. The constructor must create
 * every widget before the first refresh, which uses them without checking.
 */
#include "app/ui/lasers/AddMyLaserForm.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "app/model/core/AppModel.h"
#include "app/model/lasers/HorizontalSpace.h"
#include "app/model/lasers/LaserCheckState.h"
#include "app/model/lasers/LaserCheckWorkflow.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/lasers/LaserCheckStyle.h"
#include "app/ui/shell/Icons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace kc {

using LaserCheckStyle::Tone;

namespace {

QProgressBar* busyIndicator(QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    // Equal minimum and maximum of 0 make QProgressBar show a moving busy bar instead of a
    // percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(60, 10);
    return bar;
}

QLabel* secondary(const QString& text, QWidget* parent)
{
    QLabel* shown = LaserCheckStyle::label(text, Tone::secondary, parent);
    return shown;
}

QLabel* captionText(const QString& text, QWidget* parent)
{
    QLabel* shown = LaserCheckStyle::label(text, Tone::secondary, parent);
    shown->setFont(LaserCheckStyle::caption(parent->font()));
    return shown;
}

// One numbered step: a group box with its heading.
QVBoxLayout* step(QVBoxLayout* form, QWidget* parent, int number, const QString& title)
{
    auto* box = new QGroupBox(parent);
    auto* column = new QVBoxLayout(box);
    column->setSpacing(8);
    QLabel* heading = LaserCheckStyle::label(QString::number(number) + QStringLiteral(". ") + title, Tone::normal, box);
    heading->setFont(LaserCheckStyle::headline(parent->font()));
    column->addWidget(heading);
    form->addWidget(box);
    return column;
}

// A width of 0 leaves the field free to take the space its layout gives it.
QLineEdit* field(const QString& placeholder, QWidget* parent, int width = 0)
{
    auto* edit = new QLineEdit(parent);
    edit->setPlaceholderText(placeholder);
    if (width > 0)
        edit->setFixedWidth(width);
    return edit;
}

// QLineEdit::setText moves the cursor to the end and clears the undo history. A keystroke comes
// back here through the state with the text already in place, so skipping equal text lets the user
// go on typing in the middle of a word.
void push(QLineEdit* edit, const QString& value)
{
    if (edit->text() != value)
        edit->setText(value);
}

void push(QCheckBox* box, bool value)
{
    if (box->isChecked() != value)
        box->setChecked(value);
}

// Rounds to one decimal, halves away from zero: 7.25 becomes 72.5, then 73, then 7.3.
QString tenth(double value)
{
    return NumberText::toQString(NumberText::general(roundHalfAwayFromZero(value * 10) / 10));
}

// Fits the photo into 160 by 110 pixels with its proportions kept: 3200 by 2000 becomes 160 by
// 100. The rounded pixmap takes the scaled size, so no empty bands appear beside the picture.
QPixmap thumbnail(const QImage& image)
{
    const QImage scaled = image.scaled(160, 110, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap rounded(scaled.size());
    // A new pixmap's content is undefined, and the clipped drawing below leaves the corners
    // untouched, so they must be cleared first.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rounded.rect()), 6, 6);
    painter.setClipPath(path);
    painter.drawImage(0, 0, scaled);
    return rounded;
}

} // namespace

AddMyLaserForm::AddMyLaserForm(AppModel& model, LaserCheckWorkflow& workflow, QWidget* parent)
    : QWidget(parent), model_(model), workflow_(workflow)
{
    // The handlers connected below capture this reference, so the state must stay alive as long as
    // the form can receive signals.
    LaserCheckState& state = model_.laserCheck();
    auto* form = new QVBoxLayout(this);
    form->setContentsMargins(24, 0, 24, 24);
    form->setSpacing(14);
    form->addWidget(secondary(QStringLiteral("About 10 minutes. You’ll need a scrap of basswood (or cardboard), a ruler, "
                                             "and your safety glasses."),
                              this));

    // 1. Settings
    QVBoxLayout* one = step(form, this, 1, QStringLiteral("Your laser’s settings"));
    // The busy bar, the summary, the read button and the connect hint share this place in step 1.
    // All four are built here, and refresh shows one of them according to stepOneFace.
    reading_ = busyIndicator(this);
    one->addWidget(reading_);

    summary_ = new QWidget(this);
    auto* summaryColumn = new QVBoxLayout(summary_);
    summaryColumn->setContentsMargins(0, 0, 0, 0);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(3);
    // The label pointer is passed by reference so that the helper fills in the member that refresh
    // later writes to.
    auto addRow = [&](int row, const QString& name, QLabel*& value) {
        grid->addWidget(secondary(name, summary_), row, 0, Qt::AlignLeft | Qt::AlignTop);
        value = LaserCheckStyle::label({}, Tone::normal, summary_);
        grid->addWidget(value, row, 1);
    };
    addRow(0, QStringLiteral("Bed"), bed_);
    addRow(1, QStringLiteral("Max power ($30)"), maxPower_);
    addRow(2, QStringLiteral("Laser mode"), laserMode_);
    addRow(3, QStringLiteral("Homing"), homing_);
    addRow(4, QStringLiteral("Firmware"), firmware_);
    firmware_->setWordWrap(false);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(LaserCheckStyle::caption(font()).pointSizeF());
    firmware_->setFont(mono);
    grid->setColumnStretch(1, 1);
    summaryColumn->addLayout(grid);
    readAgain_ = new QPushButton(QStringLiteral("Read again"), summary_);
    summaryColumn->addWidget(readAgain_, 0, Qt::AlignLeft);
    one->addWidget(summary_);

    readFace_ = new QWidget(this);
    auto* readColumn = new QVBoxLayout(readFace_);
    readColumn->setContentsMargins(0, 0, 0, 0);
    readColumn->addWidget(secondary(QStringLiteral("Kestrelcut asks the laser about itself. The laser stays off."), readFace_));
    read_ = new QPushButton(QStringLiteral("Read my laser’s settings"), readFace_);
    readColumn->addWidget(read_, 0, Qt::AlignLeft);
    one->addWidget(readFace_);

    connectFace_ = new QWidget(this);
    auto* connectColumn = new QVBoxLayout(connectFace_);
    connectColumn->setContentsMargins(0, 0, 0, 0);
    auto* warning = new QHBoxLayout;
    warning->addWidget(LaserCheckStyle::symbol(QStringLiteral("exclamationmark.triangle.fill"), connectFace_, 16,
                                                 LaserCheckStyle::orange()));
    warning->addWidget(LaserCheckStyle::label(QStringLiteral("Connect your laser first (USB or Wi-Fi)."), Tone::orange,
                                              connectFace_),
                       1);
    connectColumn->addLayout(warning);
    connect_ = new QPushButton(QStringLiteral("Connect"), connectFace_);
    connectColumn->addWidget(connect_, 0, Qt::AlignLeft);
    one->addWidget(connectFace_);

    readError_ = LaserCheckStyle::label({}, Tone::red, this);
    one->addWidget(readError_);

    // 2. Which laser
    QVBoxLayout* two = step(form, this, 2, QStringLiteral("Which laser is it?"));
    auto* which = new QGridLayout;
    which->setHorizontalSpacing(10);
    which->setVerticalSpacing(8);
    // Left empty here; refreshBrands fills it at the end of the constructor and again when the
    // list of brands changes.
    brand_ = new QComboBox(this);
    brand_->setFixedWidth(200);
    modelName_ = field(QStringLiteral("e.g. S9, A10 Pro, Falcon 2"), this);
    watts_ = field(QStringLiteral("e.g. 5.5"), this, 70);
    rotary_ = field(QStringLiteral("Optional: which one, if you have one"), this);
    auto* wattsRow = new QHBoxLayout;
    wattsRow->addWidget(watts_);
    wattsRow->addWidget(captionText(QStringLiteral("W, if you know it (often on the laser module’s label)"), this), 1);
    which->addWidget(secondary(QStringLiteral("Brand"), this), 0, 0);
    which->addWidget(brand_, 0, 1, Qt::AlignLeft);
    which->addWidget(secondary(QStringLiteral("Model"), this), 1, 0);
    which->addWidget(modelName_, 1, 1);
    which->addWidget(secondary(QStringLiteral("Laser power"), this), 2, 0);
    which->addLayout(wattsRow, 2, 1);
    which->addWidget(secondary(QStringLiteral("Rotary"), this), 3, 0);
    which->addWidget(rotary_, 3, 1);
    which->setColumnStretch(1, 1);
    two->addLayout(which);

    // 3. Burn
    QVBoxLayout* three = step(form, this, 3, QStringLiteral("Burn the test card"));
    three->addWidget(secondary(QStringLiteral("Put a scrap of basswood on the bed. Kestrelcut puts its test card on the bed "
                                              "(it replaces your design; Ctrl+Z brings it back). Frame it, then Burn. "
                                              "Don’t resize it."),
                               this));
    card_ = new QPushButton(this);
    three->addWidget(card_, 0, Qt::AlignLeft);
    burned_ = new QCheckBox(QStringLiteral("I burned the test card"), this);
    three->addWidget(burned_);
    measurements_ = new QWidget(this);
    auto* measure = new QVBoxLayout(measurements_);
    measure->setContentsMargins(0, 0, 0, 0);
    QLabel* callout = LaserCheckStyle::label(
        QStringLiteral("Measure with a ruler (optional, but it tells us the size is right):"), Tone::normal, measurements_);
    measure->addWidget(callout);
    measure->addWidget(secondary(QStringLiteral("Power ladder (the row of squares), from the left edge of the first "
                                                "square to the right edge of the last:"),
                                 measurements_));
    auto* ladderRow = new QHBoxLayout;
    ladder_ = field(QStringLiteral("66"), measurements_, 60);
    ladderRow->addWidget(ladder_);
    ladderRow->addWidget(secondary(QStringLiteral("mm (should be 66)"), measurements_), 1);
    measure->addLayout(ladderRow);
    // A widget rather than a bare layout, because the row has to be hidden as a whole when there
    // is no expected strip height.
    stripRow_ = new QWidget(measurements_);
    auto* stripLayout = new QHBoxLayout(stripRow_);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* stripName = secondary(QStringLiteral("Height of the gray strip:"), stripRow_);
    stripName->setWordWrap(false);
    stripLayout->addWidget(stripName);
    strip_ = field({}, stripRow_, 60);
    stripLayout->addWidget(strip_);
    stripNote_ = secondary({}, stripRow_);
    stripLayout->addWidget(stripNote_, 1);
    measure->addWidget(stripRow_);
    three->addWidget(measurements_);

    // 4. Photo
    QVBoxLayout* four = step(form, this, 4, QStringLiteral("Add a photo of the burned card"));
    auto* photoRow = new QHBoxLayout;
    photo_ = new QPushButton(this);
    photoRow->addWidget(photo_, 0, Qt::AlignTop);
    preview_ = new QLabel(this);
    photoRow->addWidget(preview_, 0, Qt::AlignTop);
    photoRow->addStretch(1);
    four->addLayout(photoRow);
    four->addWidget(captionText(QStringLiteral("Photo on your phone? Skip this: after you send, Kestrelcut gives you a "
                                               "code to send it from your phone."),
                                this));

    // 5. About you
    QVBoxLayout* five = step(form, this, 5, QStringLiteral("About you"));
    auto* you = new QGridLayout;
    you->setHorizontalSpacing(10);
    you->setVerticalSpacing(8);
    name_ = field(QStringLiteral("Name or handle"), this);
    email_ = field(QStringLiteral("So we can reach you about your check"), this);
    you->addWidget(secondary(QStringLiteral("Name"), this), 0, 0);
    you->addWidget(name_, 0, 1);
    you->addWidget(secondary(QStringLiteral("Email"), this), 1, 0);
    you->addWidget(email_, 1, 1);
    you->setColumnStretch(1, 1);
    five->addLayout(you);
    credit_ = new QCheckBox(QStringLiteral("Show my name on Kestrelcut’s list of lasers as the person who checked it"), this);
    five->addWidget(credit_);
    notes_ = new QPlainTextEdit(this);
    notes_->setPlaceholderText(QStringLiteral("Anything we should know? (optional)"));
    // Tab moves on to the next field instead of typing a tab character into the notes.
    notes_->setTabChangesFocus(true);
    notes_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    five->addWidget(notes_);
    five->addWidget(captionText(
        QStringLiteral("We use these only for your laser check. Your email and photo are never shown publicly."), this));

    sendError_ = LaserCheckStyle::label({}, Tone::red, this);
    form->addWidget(sendError_);

    auto* bottom = new QHBoxLayout;
    back_ = new QPushButton(QStringLiteral("Back"), this);
    bottom->addWidget(back_);
    bottom->addStretch(1);
    hint_ = captionText({}, this);
    hint_->setWordWrap(false);
    bottom->addWidget(hint_);
    send_ = new QPushButton(QStringLiteral("Send my laser check"), this);
    send_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 5px 14px; }"
                       "QPushButton:disabled { background: rgba(128,128,128,90); color: rgba(255,255,255,200); }")
            .arg(LaserCheckStyle::orange().name()));
    // A button can carry a layout like any widget. It centres the busy bar on the button's face,
    // where it takes the place of the text while the check is being sent.
    auto* sendLayout = new QHBoxLayout(send_);
    sendLayout->setContentsMargins(8, 0, 8, 0);
    sending_ = busyIndicator(send_);
    sendLayout->addWidget(sending_, 0, Qt::AlignCenter);
    bottom->addWidget(send_);
    form->addLayout(bottom);

    // User edits write back; nothing else does.
    connect(modelName_, &QLineEdit::textEdited, this, [&state](const QString& text) { state.setModelName(text); });
    // QLineEdit emits textEdited for typing but not for setText, which is what keeps refresh from
    // writing its own values back. The watts are passed on as typed; nothing here checks that they
    // are a number.
    connect(watts_, &QLineEdit::textEdited, this, [&state](const QString& text) { state.setWatts(text); });
    connect(rotary_, &QLineEdit::textEdited, this, [&state](const QString& text) { state.setRotary(text); });
    connect(ladder_, &QLineEdit::textEdited, this, [&state](const QString& text) { state.setLadder(text); });
    connect(strip_, &QLineEdit::textEdited, this, [&state](const QString& text) { state.setStrip(text); });
    connect(name_, &QLineEdit::textEdited, this, [&state](const QString& text) { state.setName(text); });
    connect(email_, &QLineEdit::textEdited, this, [&state](const QString& text) { state.setEmail(text); });
    // activated is emitted for a user's choice, not for setCurrentIndex. The brand is read from
    // the item's data rather than its text, so "Choose…" stores an empty brand.
    connect(brand_, &QComboBox::activated, this, [this, &state](int index) { state.setBrand(brand_->itemData(index).toString()); });
    // clicked is used and not toggled, because toggled would also fire when refresh calls
    // setChecked.
    connect(burned_, &QCheckBox::clicked, this, [&state](bool on) { state.setBurnedCard(on); });
    connect(credit_, &QCheckBox::clicked, this, [&state](bool on) { state.setCredit(on); });
    // QPlainTextEdit has no signal for user edits alone: textChanged also fires when refresh sets
    // the text. The pushing_ flag marks that case so the text is not sent back to the state, while
    // the height is fitted either way.
    connect(notes_, &QPlainTextEdit::textChanged, this, [this, &state] {
        fitNotes();
        if (!pushing_)
            state.setNotes(notes_->toPlainText());
    });

    connect(connect_, &QPushButton::clicked, this, [this] { model_.machine().connect(); });
    connect(read_, &QPushButton::clicked, this, [this] { workflow_.readLaserForCheck(); });
    connect(readAgain_, &QPushButton::clicked, this, [this] { workflow_.readLaserForCheck(); });
    connect(card_, &QPushButton::clicked, this, [this] { workflow_.loadTestCardForCheck(); });
    connect(photo_, &QPushButton::clicked, this, [this] { workflow_.chooseCardPhoto(); });
    connect(back_, &QPushButton::clicked, this, [&state] { state.setAdding(false); });
    connect(send_, &QPushButton::clicked, this, [this] { workflow_.sendLaserCheck(); });

    connect(&state, &LaserCheckState::changed, this, [this](LaserCheckState::Field field) {
        if (field == LaserCheckState::Field::brands)
            refreshBrands();
        refresh();
    });
    // These two fields decide which face step 1 shows and whether its read buttons are enabled;
    // other model changes do not concern the form.
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::connectionState || field == AppModel::Field::isBusy)
            refresh();
    });
    // Comes last because these calls use widgets created all through the constructor. They also
    // show a check that was begun before this form was built.
    refreshBrands();
    refresh();
    fitNotes();
}

// Names the first step still missing, in the order of the form, or returns an empty string when
// sending is possible or under way. The model name is trimmed before the test, so a brand alone
// with a blank model still asks which laser it is. The last sentence is what remains when the
// settings, brand and model are there but the state does not yet allow sending.
QString AddMyLaserForm::hint(const AppModel& model)
{
    const LaserCheckState& state = model.laserCheck();
    if (state.canSend() || state.sending())
        return {};
    if (state.settings().isEmpty())
        return QStringLiteral("Read the laser’s settings first");
    if (state.brand().isEmpty() || HorizontalSpace::trimmed(state.modelName()).isEmpty())
        return QStringLiteral("Tell us which laser it is");
    return QStringLiteral("Burn the test card first");
}

// Returns 0 for the busy bar, 1 for the summary, 2 for the read button and 3 for the connect hint.
// The order matters: a reading in progress hides the earlier summary, and settings already read
// stay on show even after the laser disconnects.
int AddMyLaserForm::stepOneFace() const
{
    const LaserCheckState& state = model_.laserCheck();
    if (state.reading())
        return 0;
    if (!state.settings().isEmpty())
        return 1;
    return model_.connectionState().isConnected() ? 2 : 3;
}

void AddMyLaserForm::refreshBrands()
{
    // The entries follow `brands`; the stored brand is never rewritten by a rebuild, and one that
    // is not among the entries is still shown as it is.
    const LaserCheckState& state = model_.laserCheck();
    // With the brands A and B and a stored brand C, the list becomes "Choose…", A, B, C.
    QStringList wanted = state.brands();
    if (!state.brand().isEmpty() && !wanted.contains(state.brand()))
        wanted.append(state.brand());
    QStringList shown;
    // Starts at 1 to pass over the "Choose…" entry, which is not a brand and is not in the wanted
    // list.
    for (int i = 1; i < brand_->count(); ++i)
        shown.append(brand_->itemData(i).toString());
    // The list is rebuilt only when its brands differ, so an ordinary refresh leaves the box
    // alone. The count test covers the first call: with no brands at all both lists are empty and
    // equal, yet "Choose…" still has to be added.
    if (shown != wanted || brand_->count() == 0) {
        const QSignalBlocker blocker(brand_);
        brand_->clear();
        brand_->addItem(QStringLiteral("Choose…"), QString());
        for (const QString& name : wanted)
            brand_->addItem(name, name);
    }
    // findData gives -1 when nothing matches, and max turns that into 0, the "Choose…" entry. With
    // the entries "Choose…", A, B and the stored brand B, the index is 2.
    const int index = std::max(0, brand_->findData(state.brand()));
    if (brand_->currentIndex() != index) {
        const QSignalBlocker blocker(brand_);
        brand_->setCurrentIndex(index);
    }
}

void AddMyLaserForm::refresh()
{
    const LaserCheckState& state = model_.laserCheck();
    const bool connected = model_.connectionState().isConnected();
    const int face = stepOneFace();
    // The four comparisons share one number, so exactly one face is visible.
    reading_->setVisible(face == 0);
    summary_->setVisible(face == 1);
    readFace_->setVisible(face == 2);
    connectFace_->setVisible(face == 3);
    const LaserCheckState::SettingsSummary summary = state.settingsSummary();
    bed_->setText(summary.bed);
    maxPower_->setText(summary.maxPower);
    laserMode_->setText(summary.laserMode);
    homing_->setText(summary.homing);
    firmware_->setText(state.firmwareLine());
    // The summary can be on show without a connection, so this button has to test for one. The
    // read button below appears only on face 2, which already implies a connection, and needs just
    // the busy test.
    readAgain_->setEnabled(connected && !model_.isBusy());
    read_->setEnabled(!model_.isBusy());
    readError_->setText(state.readError().value_or(QString()));
    readError_->setVisible(state.readError().has_value());

    refreshBrands();
    push(modelName_, state.modelName());
    push(watts_, state.watts());
    push(rotary_, state.rotary());

    card_->setText(state.cardLoaded() ? QStringLiteral("Put the test card on the bed again")
                                      : QStringLiteral("Put the test card on the bed"));
    push(burned_, state.burnedCard());
    // Clearing the tick hides the measurements but does not erase them: their fields are still
    // filled from the state below.
    measurements_->setVisible(state.burnedCard());
    push(ladder_, state.ladder());
    stripRow_->setVisible(state.expectedStrip().has_value());
    // The placeholder and the note use the same rounded text, so the two cannot show different
    // heights. Without an expected height both keep their old text, which is out of sight with the
    // row.
    if (state.expectedStrip()) {
        const QString expected = tenth(*state.expectedStrip());
        strip_->setPlaceholderText(expected);
        stripNote_->setText(QStringLiteral("mm (should be ") + expected + QStringLiteral(")"));
    }
    push(strip_, state.strip());

    photo_->setText(state.photo() ? QStringLiteral("Choose a different photo…") : QStringLiteral("Choose a photo…"));
    preview_->setVisible(state.photoPreview().has_value());
    // The cache key identifies the image's content. Remembering the last one on the label means a
    // photo is scaled once, not at every refresh, which runs at each keystroke. Before the first
    // photo the property is unset and reads as 0.
    if (state.photoPreview() && preview_->property("shownKey").toLongLong() != state.photoPreview()->cacheKey()) {
        preview_->setPixmap(thumbnail(*state.photoPreview()));
        preview_->setProperty("shownKey", state.photoPreview()->cacheKey());
    }

    push(name_, state.name());
    push(email_, state.email());
    push(credit_, state.credit());
    // Setting the text resets the cursor and the undo history, so equal text is left alone. The
    // flag must be raised before setPlainText and lowered after it, because textChanged is emitted
    // during the call.
    if (notes_->toPlainText() != state.notes()) {
        pushing_ = true;
        notes_->setPlainText(state.notes());
        pushing_ = false;
    }

    // Must be worked out before the label is shown below. isHidden tells whether the label itself
    // was hidden, whatever its parents' state. A message that replaces another one does not count
    // as appearing, so the form does not scroll again for it.
    const bool errorAppears = state.sendError().has_value() && sendError_->isHidden();
    sendError_->setText(state.sendError().value_or(QString()));
    sendError_->setVisible(state.sendError().has_value());
    if (errorAppears)
        keepSendInView();
    const QString reason = hint(model_);
    hint_->setText(reason);
    hint_->setVisible(!reason.isEmpty());
    send_->setEnabled(state.canSend());
    send_->setText(state.sending() ? QString() : QStringLiteral("Send my laser check"));
    if (state.sending())
        send_->setMinimumWidth(send_->sizeHint().width());
    sending_->setVisible(state.sending());
}

void AddMyLaserForm::fitNotes()
{
    // Two lines when empty, growing to four, then it scrolls.
    const int lines = std::clamp(notes_->document()->lineCount(), 2, 4);
    // With a line spacing of 16 pixels and a frame of 10, three lines give a height of 58. An
    // empty text counts as two lines and a text of nine lines as four.
    const int lineHeight = notes_->fontMetrics().lineSpacing();
    // The height set below is the outer one, so the document's margin, the frame and the contents
    // margins are added, top and bottom each. Without them the last line would be cut off.
    const int frame = int(notes_->document()->documentMargin() * 2) + notes_->frameWidth() * 2
        + notes_->contentsMargins().top() + notes_->contentsMargins().bottom();
    notes_->setFixedHeight(lines * lineHeight + frame);
}

// The sentence appears above the Send button, pushing it down; the user who just pressed it is
// looking there, so the sheet scrolls to keep the sentence and the button in view.
void AddMyLaserForm::keepSendInView()
{
    // The label has only just been shown and the layout has not yet moved the button down, so the
    // scrolling waits for the next turn of the event loop. Passing this as context drops the call
    // if the form is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // The scroll area is looked up among the ancestors because the form does not know how it
        // is embedded; a scroll area's content sits inside a viewport, so it is not the direct
        // parent. With none above the form, nothing happens.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                // The button is brought into view last, so it wins when the view is too low for
                // both. The 8 is the vertical margin in pixels.
                area->ensureWidgetVisible(sendError_, 0, 8);
                area->ensureWidgetVisible(send_, 0, 8);
                return;
            }
        }
    });
}

} // namespace kc
