/*
 * Builds the form of packing options, keeps most of them in the stored defaults and starts the
 * packing as a shape operation. Changes to the material choice or size, the design or the
 * selection lead to refresh(), which derives the texts, the button's state and the popup's size
 * from the current state. pack() hands the options and the target rectangle to Packing and sets
 * `working_` when the run has started. The run's callback only stores the outcome;
 * operationEnded() then clears `working_` and shows it. While a run is under way, Escape is caught
 * both in the view and in its window.
 */
#include "app/ui/editing/PackPiecesView.h"

#include "app/model/core/AppModel.h"
#include "app/model/core/Defaults.h"
#include "app/model/core/Tasks.h"
#include "app/model/editing/DesignBounds.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeJobs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QTimer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kc {

namespace {

// `materialW` and `materialH` hold the numbers as entered, in whichever unit `materialInches`
// selects; sheetRect() does the conversion. `packGap` is in millimetres whatever the unit.
const QString intoMaterialKey = QStringLiteral("packIntoMaterial");
const QString inchesKey = QStringLiteral("materialInches");
const QString materialWKey = QStringLiteral("materialW");
const QString materialHKey = QStringLiteral("materialH");
const QString gapKey = QStringLiteral("packGap");
const QString turnKey = QStringLiteral("packTurn");

// A number field in the user's locale that shows no more decimals than the value needs, up to
// its own number of decimals.
class NumberField : public QDoubleSpinBox {
public:
    NumberField(int decimals, double maximum, QWidget* parent)
        : QDoubleSpinBox(parent)
    {
        setDecimals(decimals);
        setRange(0, maximum);
        setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Without keyboard tracking, typing 12 does not first report 1, so half-typed numbers are
        // neither stored nor acted on.
        setKeyboardTracking(false);
    }

    // Formats with the full number of decimals, then cuts what is not needed: with two decimals
    // 2.50 becomes "2.5" and 4.00 becomes "4".
    QString textFromValue(double value) const override
    {
        QString text = locale().toString(value, 'f', decimals());
        const QString point = locale().decimalPoint();
        // Zeros are cut only after a decimal point; otherwise 100 in a field without decimals
        // would shrink to "1".
        if (decimals() > 0 && text.contains(point)) {
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(point))
                text.chop(point.size());
        }
        return text;
    }
};

// Makes a wrapping label in dimmed text at 85 % of the normal font size.
QLabel* caption(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// Two buttons of which exactly one is down: a segmented choice.
std::pair<QPushButton*, QPushButton*> segments(const QString& first, const QString& second, QWidget* parent,
                                               QHBoxLayout* row)
{
    // Neither button starts checked, so the caller must check one. From then on the exclusive
    // group unchecks one as the other is checked, and listening to one button's `toggled` is
    // enough to follow both.
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    auto* a = new QPushButton(first, parent);
    auto* b = new QPushButton(second, parent);
    for (QPushButton* button : {a, b}) {
        button->setCheckable(true);
        group->addButton(button);
        row->addWidget(button);
    }
    row->setSpacing(0);
    return {a, b};
}

// A small turning arc: the run is under way.
class BusyIndicator : public QWidget {
public:
    // Each 80 ms tick turns the arc by 30 degrees, so a full turn takes 12 ticks, just under a
    // second.
    explicit BusyIndicator(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(16, 16);
        timer_.setInterval(80);
        connect(&timer_, &QTimer::timeout, this, [this] {
            angle_ = (angle_ + 30) % 360;
            update();
        });
    }

protected:
    // The timer runs only while the indicator is shown, so refresh() starts and stops it simply by
    // changing its visibility.
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise; the minus sign makes
        // the arc turn clockwise. The span of 270 degrees leaves a gap of a quarter, and the inset
        // of 2 keeps the thick pen inside the widget.
        painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
    }

private:
    QTimer timer_;
    int angle_ = 0;
};

} // namespace

PackPiecesView::PackPiecesView(AppModel& model, bool startFilling, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("packPieces"));
    setFixedWidth(330);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* title = new QLabel(tr("Pack the pieces"), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);

    explanation_ = caption(QString(), this);
    column->addWidget(explanation_);

    auto* intoRow = new QHBoxLayout;
    std::tie(wholeBed_, myMaterial_) = segments(tr("The whole bed"), tr("My material"), this, intoRow);
    wholeBed_->setAccessibleName(tr("Pack into"));
    column->addLayout(intoRow);

    const Defaults& defaults = model.defaults();
    materialSection_ = new QWidget(this);
    auto* materialColumn = new QVBoxLayout(materialSection_);
    materialColumn->setContentsMargins(0, 0, 0, 0);
    auto* sizeRow = new QHBoxLayout;
    materialW_ = new NumberField(2, 100000, materialSection_);
    materialW_->setAccessibleName(tr("Width"));
    materialH_ = new NumberField(2, 100000, materialSection_);
    materialH_->setAccessibleName(tr("Height"));
    for (QDoubleSpinBox* field : {materialW_, materialH_})
        field->setFixedWidth(60);
    sizeRow->addWidget(materialW_);
    sizeRow->addWidget(new QLabel(QStringLiteral("×"), materialSection_));
    sizeRow->addWidget(materialH_);
    auto* unitRow = new QHBoxLayout;
    std::tie(inchesButton_, millimetresButton_) = segments(tr("in"), tr("mm"), materialSection_, unitRow);
    for (QAbstractButton* button : {inchesButton_, millimetresButton_})
        button->setFixedWidth(45);
    sizeRow->addLayout(unitRow);
    sizeRow->addStretch();
    materialColumn->addLayout(sizeRow);
    materialColumn->addWidget(caption(tr("Packed on a piece this size centred where your design is now. Then jog to "
                                         "your material and use Center design here."),
                                      materialSection_));
    column->addWidget(materialSection_);

    auto* gapRow = new QHBoxLayout;
    gapRow->setSpacing(4);
    auto* gapLabel = new QLabel(tr("Gap between pieces"), this);
    gap_ = new NumberField(1, 1000, this);
    gap_->setFixedWidth(50);
    gapLabel->setBuddy(gap_);
    gapRow->addWidget(gapLabel);
    gapRow->addStretch();
    gapRow->addWidget(gap_);
    gapRow->addWidget(new QLabel(tr("mm"), this));
    column->addLayout(gapRow);

    turn_ = new QCheckBox(tr("Turn pieces to fit better"), this);
    fill_ = new QCheckBox(tr("Fill the rest with copies"), this);
    // Only the starting state: showEvent() and piecesChanged() tick the box themselves when there
    // is a single piece. It is not stored with the other settings.
    fill_->setChecked(startFilling);
    column->addWidget(turn_);
    column->addWidget(fill_);

    packButton_ = new QPushButton(this);
    packButton_->setObjectName(QStringLiteral("packButton"));
    packButton_->setDefault(true);
    packButton_->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #f08a24; color: white; border-radius: 6px; padding: 6px; font-weight: bold; }"
        "QPushButton:disabled { background-color: #f5c08f; color: #fdf1e6; }"));
    // The button carries its own layout so that the busy arc can stand beside the text. The text
    // is therefore a child label, and refresh() sets it there and not on the button.
    auto* packRow = new QHBoxLayout(packButton_);
    packRow->setContentsMargins(10, 4, 10, 4);
    busy_ = new BusyIndicator(packButton_);
    packLabel_ = new QLabel(packButton_);
    packLabel_->setAlignment(Qt::AlignCenter);
    packLabel_->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    // The label and the arc cover the button's face; letting mouse events through them keeps the
    // whole face clickable.
    packLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    busy_->setAttribute(Qt::WA_TransparentForMouseEvents);
    packRow->addWidget(busy_);
    packRow->addWidget(packLabel_, 1);
    packButton_->setMinimumHeight(32);
    column->addWidget(packButton_);

    outcomeLabel_ = new QLabel(this);
    outcomeLabel_->setObjectName(QStringLiteral("packOutcome"));
    outcomeLabel_->setWordWrap(true);
    column->addWidget(outcomeLabel_);

    // The stored settings, with their defaults where none is stored.
    (defaults.boolObject(intoMaterialKey).value_or(false) ? myMaterial_ : wholeBed_)->setChecked(true);
    (defaults.boolObject(inchesKey).value_or(true) ? inchesButton_ : millimetresButton_)->setChecked(true);
    // The 4.0 default counts in the selected unit, which itself defaults to inches, so with
    // nothing stored the material is 101.6 mm square.
    materialW_->setValue(defaults.numberObject(materialWKey).value_or(defaultMaterialSide));
    materialH_->setValue(defaults.numberObject(materialHKey).value_or(defaultMaterialSide));
    gap_->setValue(defaults.numberObject(gapKey).value_or(defaultGap));
    turn_->setChecked(defaults.boolObject(turnKey).value_or(true));

    // The connections come after the stored values are loaded, so that loading neither writes the
    // defaults back as if the user had chosen them nor calls refresh() before the pieces are
    // counted.
    Defaults* store = &model.defaults();
    // This button toggles for a click on either segment, so both choices are stored here.
    connect(myMaterial_, &QAbstractButton::toggled, this, [this, store](bool on) {
        store->setBool(intoMaterialKey, on);
        refresh();
    });
    // No refresh is needed for the unit: nothing that refresh() shows depends on it, and
    // sheetRect() reads it when packing starts. The gap and the turning are likewise read only
    // then.
    connect(inchesButton_, &QAbstractButton::toggled, this, [store](bool on) { store->setBool(inchesKey, on); });
    connect(materialW_, &QDoubleSpinBox::valueChanged, this, [this, store](double value) {
        store->setDouble(materialWKey, value);
        refresh();
    });
    connect(materialH_, &QDoubleSpinBox::valueChanged, this, [this, store](double value) {
        store->setDouble(materialHKey, value);
        refresh();
    });
    connect(gap_, &QDoubleSpinBox::valueChanged, this, [store](double value) { store->setDouble(gapKey, value); });
    connect(turn_, &QCheckBox::toggled, this, [store](bool on) { store->setBool(turnKey, on); });
    connect(packButton_, &QPushButton::clicked, this, &PackPiecesView::pack);
    // This signal is not limited to this view's packing; operationEnded() sorts that out by
    // `working_`.
    connect(&ShapeJobs::of(model), &ShapeJobs::finished, this, &PackPiecesView::operationEnded);
    connect(&model, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::document || field == AppModel::Field::selection
            || field == AppModel::Field::extraSelection)
            piecesChanged();
    });

    // Opened again while its packing still runs: that run is under way here too.
    const ShapeJobs& jobs = ShapeJobs::of(model);
    // Must be set before the refresh() below, so that the button starts disabled with the arc
    // turning. The outcome of such a run goes to the view that started it; this one learns only
    // that the run has ended.
    working_ = jobs.running() && jobs.doing() == Packing::doing();

    countPieces();
    refresh();
}

bool PackPiecesView::fill() const
{
    return fill_->isChecked();
}

bool PackPiecesView::intoMaterial() const
{
    return myMaterial_->isChecked();
}

bool PackPiecesView::inches() const
{
    return inchesButton_->isChecked();
}

void PackPiecesView::countPieces()
{
    // An empty result means the count exceeded its budget, which differs from 0: zero pieces
    // disable the Pack button, an unknown number does not.
    const std::optional<std::size_t> count = Packing::pieceCount(model_, Packing::countingBudget);
    pieceCount_ = count ? std::optional<int>(int(*count)) : std::nullopt;
}

void PackPiecesView::piecesChanged()
{
    const std::optional<int> before = pieceCount_;
    countPieces();
    // Filling is ticked only when the count becomes 1, as from 3 to 1. If it was 1 already, a user
    // who has unticked the box keeps that choice through further edits.
    if (pieceCount_ == 1 && before != 1 && isVisible())
        fill_->setChecked(true);
    refresh();
}

void PackPiecesView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The filter is installed on showing, when the view sits in its final window. A view that is
    // its own window gets its keys in keyPressEvent() and needs no filter. Showing again does no
    // harm, as Qt keeps a filter object only once per watched object.
    if (window() != this)
        window()->installEventFilter(this);
    // A single piece is offered with copies whatever `startFilling` said, matching the explanation
    // text for one piece.
    if (pieceCount_ == 1)
        fill_->setChecked(true);
}

// Brings every part that depends on state up to date; call it after changing `pieceCount_`,
// `working_`, `outcome_` or the material. It only reads the state, so repeated calls are harmless.
void PackPiecesView::refresh()
{
    if (pieceCount_ == 1) {
        explanation_->setText(tr("Fits copies of this piece as close together as its shape allows, to get the most "
                                 "out of your material."));
    } else if (pieceCount_) {
        explanation_->setText(tr("Fits the %1 pieces as close together as their shapes allow, to use less material. "
                                 "A design and its cut line stay together.")
                                  .arg(*pieceCount_));
    } else {
        explanation_->setText(tr("Fits the pieces as close together as their shapes allow, to use less material. "
                                 "A design and its cut line stay together."));
    }
    materialSection_->setVisible(intoMaterial());
    // A side of 0 is possible in the fields, as their range starts there, and would leave no area
    // to pack into. With the whole bed chosen the size does not matter.
    const bool noMaterial = intoMaterial() && (materialW_->value() <= 0 || materialH_->value() <= 0);
    // Pieces too heaped to be counted are many.
    packButton_->setEnabled(pieceCount_.value_or(2) > 0 && !working_ && !noMaterial);
    busy_->setVisible(working_);
    packLabel_->setText(working_ ? tr("Packing…") : tr("Pack"));
    // The last outcome stays in view through later edits until pack() clears it.
    outcomeLabel_->setVisible(outcome_.has_value());
    if (outcome_) {
        outcomeLabel_->setText(outcome_->message());
        // Orange whenever something still needs the user's eye.
        const bool allWell = outcome_->leftOut < 1 && outcome_->overlapping < 1;
        outcomeLabel_->setStyleSheet(allWell ? QStringLiteral("color: #2e9d3a;") : QStringLiteral("color: #e07b00;"));
    }
    // Texts and sections may just have appeared or gone, so the view takes its new size first and
    // the popup around it follows.
    adjustSize();
    if (window() != this)
        window()->adjustSize();
}

Rect PackPiecesView::sheetRect() const
{
    const MachineProfile& profile = model_.profile();
    return sheetRect(profile.workWidth, profile.workHeight, intoMaterial(), inches(), materialW_->value(),
                     materialH_->value(), Selection::selectionBounds(model_), designBounds(model_));
}

// Works on its arguments alone, without widgets or model. On a 400 by 300 bed, a 4 by 4 inch
// material around a design centred at (30, 150) gives sides of 101.6; x would be -20.8 and becomes
// 0, y is 99.2.
Rect PackPiecesView::sheetRect(double bedWidth, double bedHeight, bool intoMaterial, bool inches, double materialW,
                               double materialH, std::optional<Rect> selection, std::optional<Rect> design)
{
    if (!intoMaterial)
        return Rect(0, 0, bedWidth, bedHeight);
    const double unit = inches ? 25.4 : 1.0;
    // Cutting the sides to the bed also guarantees that `bed - side` is never negative, which
    // `start` relies on: 20 inches is 508 mm, becomes 400 on a 400 mm bed, and the origin can only
    // be 0.
    const double width = std::min(materialW * unit, bedWidth);
    const double height = std::min(materialH * unit, bedHeight);
    // The selection wins over the whole design; with neither, the material is centred on the bed.
    const std::optional<Rect> around = selection ? selection : design;
    const Point2 centre = around ? around->center() : Point2{bedWidth / 2, bedHeight / 2};
    // Finds the lower edge of a side centred on `middle`, then shifts it, without shrinking it,
    // until it lies on the bed.
    auto start = [](double middle, double side, double bed) {
        double origin = middle - side / 2;
        if (origin < 0)
            origin = 0;
        if (origin > bed - side)
            origin = bed - side;
        return origin;
    };
    return Rect(start(centre.x, width, bedWidth), start(centre.y, height, bedHeight), width, height);
}

void PackPiecesView::pack()
{
    // pack() can also be called directly, so the button's state, as refresh() last set it, stands
    // in for all conditions: there are pieces, no run is under way and the material has a size.
    if (!packButton_->isEnabled())
        return;
    // An earlier result must not stay beside a new run, or reappear if this one ends without an
    // outcome.
    outcome_.reset();
    QPointer<PackPiecesView> self(this);
    // The popover may close meanwhile; the design has its result all the same.
    auto told = [self](const Packing::PackOutcome& outcome) {
        if (self)
            self->outcome_ = outcome;
    };
    // A gap entered as 0 packs with 0.5 mm, while the field and the stored setting keep the 0. The
    // result tells whether a run has started.
    working_ = Packing::startPacking(model_, turn_->isChecked(), fill(), sheetRect(), std::max(gap_->value(), leastGap),
                                     told);
    refresh();
    // Without a run, operationEnded() would ignore any later end, so the signal is sent here and
    // listeners hear of an end either way.
    if (!working_)
        emit packingFinished();
}

void PackPiecesView::operationEnded()
{
    // Another shape operation may have ended while this view was idle; that is no end of a
    // packing.
    if (!working_)
        return;
    working_ = false;
    refresh();
    // Sent last, so that listeners find `working_` cleared and the outcome already shown.
    emit packingFinished();
}

bool PackPiecesView::stopsPacking(QKeyEvent* event)
{
    // The popover has the keys while it packs: Escape stops the packing, as it does in the
    // window, and leaves the popover open.
    if (!working_ || event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    // `working_` is not cleared here but in operationEnded(), so the button stays disabled until
    // the operation has really ended.
    ShapeJobs::of(model_).cancel();
    event->accept();
    return true;
}

void PackPiecesView::keyPressEvent(QKeyEvent* event)
{
    // Keys not taken go on to the parent as usual, so with no packing under way Escape reaches the
    // popup frame, which closes on it.
    if (!stopsPacking(event))
        QWidget::keyPressEvent(event);
}

bool PackPiecesView::eventFilter(QObject* watched, QEvent* event)
{
    // The popover's own frame has the keys when nothing in it has the focus.
    if (watched == window() && event->type() == QEvent::KeyPress)
        return stopsPacking(static_cast<QKeyEvent*>(event));
    // Returning true above withholds the key from the frame, which would otherwise close on Escape
    // in the middle of a run; other events pass on unchanged.
    return QWidget::eventFilter(watched, event);
}

} // namespace kc
