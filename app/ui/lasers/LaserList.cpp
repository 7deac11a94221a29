/*
 * Shows the lasers page: the connected machine, the built-in models to pick from, the checks
 * already sent and an invitation to add a laser. Data flows one way: clicks write to the model or
 * the laser-check state, and the change signals of those two bring the result back through the
 * refresh methods. The built-in rows are created once and only restyled, while the sent rows are
 * matched by id against the state's list at each change.
 */
#include "app/ui/lasers/LaserList.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/profiles/MachineCatalogue.h"
#include "app/model/core/AppModel.h"
#include "app/model/lasers/BuiltInLasers.h"
#include "app/model/lasers/LaserCheckState.h"
#include "app/model/lasers/LaserCheckWorkflow.h"
#include "app/model/machine/LaserChoice.h"
#include "app/ui/lasers/LaserCheckStyle.h"
#include "app/ui/lasers/SentCheckRow.h"
#include "app/ui/shell/Icons.h"

#include <QEnterEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kc {

using LaserCheckStyle::Tone;

namespace {

QString millimetres(double value)
{
    return NumberText::toQString(NumberText::general(roundHalfAwayFromZero(value * 10) / 10));
}

// The rounded, faintly filled background under the rows.
class RowsBackground final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Taking the fill from the text colour at each paint gives a faint contrast on light and
        // dark palettes alike.
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.04);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(path, fill);
    }
};

} // namespace

// Rows

BuiltInLaserRow::BuiltInLaserRow(const QString& id, const QString& title, const QString& details, QWidget* parent)
    : QAbstractButton(parent), id_(id)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // The button's own text is never set, as the title lives in a child label, so assistive tools
    // need the name given here.
    setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    symbolLabel_ = LaserCheckStyle::symbol(QStringLiteral("circle"), this);
    row->addWidget(symbolLabel_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* titleLabel = LaserCheckStyle::label(title, Tone::normal, this);
    QFont semibold = font();
    semibold.setWeight(QFont::DemiBold);
    titleLabel->setFont(semibold);
    texts->addWidget(titleLabel);
    QLabel* detailLabel = LaserCheckStyle::label(details, Tone::secondary, this);
    detailLabel->setFont(LaserCheckStyle::caption(font()));
    texts->addWidget(detailLabel);
    row->addLayout(texts, 1);
    badgeSymbol_ = LaserCheckStyle::symbol(QStringLiteral("bolt.horizontal.circle.fill"), this, 12);
    row->addWidget(badgeSymbol_);
    badge_ = LaserCheckStyle::label({}, Tone::green, this);
    // The badge stays on one line; the title and details hold the row's stretch and wrap instead.
    badge_->setWordWrap(false);
    badge_->setFont(LaserCheckStyle::caption(font()));
    row->addWidget(badge_);
    // The labels let the clicks through to the row.
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Sets how the row looks and whether it can be picked; it doesn't change the row's own visibility.
// The symbol is orange on a row the user may pick and green on one that is settled by detection.
// An empty badge or badge symbol is hidden, which gives its space back to the texts.
void BuiltInLaserRow::show(const QString& symbol, bool selectable, const QString& badge, const QString& badgeSymbol,
                           bool badgeBold, bool badgeGreen)
{
    symbol_ = symbol;
    selectable_ = selectable;
    LaserCheckStyle::setSymbol(symbolLabel_, symbol, 16, selectable ? LaserCheckStyle::orange() : LaserCheckStyle::green());
    badge_->setText(badge);
    badge_->setVisible(!badge.isEmpty());
    // Derived from the row's font each time, because deriving it from the badge's current font
    // would apply the caption step again on every refresh.
    QFont font = LaserCheckStyle::caption(this->font());
    font.setBold(badgeBold);
    badge_->setFont(font);
    LaserCheckStyle::setTone(badge_, badgeGreen ? Tone::green : Tone::orange);
    badgeSymbol_->setVisible(!badgeSymbol.isEmpty());
    if (!badgeSymbol.isEmpty())
        LaserCheckStyle::setSymbol(badgeSymbol_, badgeSymbol, 12, badgeGreen ? LaserCheckStyle::green() : LaserCheckStyle::orange());
    setCursor(selectable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// Gives the badge's text even before the window is on screen: isVisible() is false then, and the
// test on the text covers that case.
QString BuiltInLaserRow::badge() const
{
    return badge_->isVisible() || !badge_->text().isEmpty() ? badge_->text() : QString();
}

QSize BuiltInLaserRow::sizeHint() const
{
    return layout()->sizeHint();
}

void BuiltInLaserRow::paintEvent(QPaintEvent*)
{
    // A row that can't be picked ignores hovering but still shows keyboard focus, so the user can
    // see where Tab has landed. Focus also wins over hovering, with the stronger 0.18 fill instead
    // of 0.08.
    if (!(hovered_ && selectable_) && !hasFocus())
        return;
    QPainter painter(this);
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(hasFocus() ? 0.18 : 0.08);
    painter.fillRect(rect(), fill);
}

void BuiltInLaserRow::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    // The hover flag only matters to paintEvent(), so a repaint has to be requested for it to
    // show.
    update();
    QAbstractButton::enterEvent(event);
}

void BuiltInLaserRow::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// Built-in lasers

BuiltInLasersView::BuiltInLasersView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QLabel* heading = LaserCheckStyle::label(QStringLiteral("Manufacturer settings built in"), Tone::normal, this);
    heading->setFont(LaserCheckStyle::headline(font()));
    column->addWidget(heading);
    column->addWidget(LaserCheckStyle::label(
        QStringLiteral("Every material starts from your laser’s own manufacturer settings. Quorvane lasers and the "
                       "ACMER S2 are detected automatically when you connect. For the others, click your model once."),
        Tone::secondary, this));

    auto* background = new RowsBackground(this);
    auto* rows = new QVBoxLayout(background);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const MachineProfile& profile : BuiltInLasers::builtInLaserList()) {
        auto* row = new BuiltInLaserRow(profile.id, BuiltInLasers::builtInRowTitle(profile),
                                        BuiltInLasers::builtInRowDetails(profile), background);
        // The callback gets its own copy of the id, since the loop's profile reference is not
        // valid for as long as the row lives.
        const QString id = profile.id;
        // The inner clicked(id) is the view's own method; the button's signal fires for the mouse
        // and the Space key alike.
        connect(row, &QAbstractButton::clicked, this, [this, id] { clicked(id); });
        rows->addWidget(row);
        auto* divider = new QFrame(background);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setStyleSheet(QStringLiteral("color: rgba(128,128,128,60);"));
        rows->addWidget(divider);
        rows_.push_back(row);
    }
    column->addWidget(background);

    // Limits the work to fields that can alter a row. If refresh() comes to depend on another
    // field, it must be added here or the rows go stale.
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        switch (field) {
        case AppModel::Field::connectionState:
        case AppModel::Field::profile:
        case AppModel::Field::recognised:
        case AppModel::Field::chosenLaserID:
        case AppModel::Field::laserSettings:
            refresh();
            break;
        default:
            break;
        }
    });
    // The signal only reports later changes, so the first state is drawn by hand.
    refresh();
}

// Returns null for an id that has no row; clicked() relies on that.
BuiltInLaserRow* BuiltInLasersView::row(const QString& id) const
{
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](BuiltInLaserRow* row) { return row->id() == id; });
    return found == rows_.end() ? nullptr : *found;
}

// Recomputes the symbol, the badge and whether it can be picked for each row from the model alone,
// so it can run at any time and in any order with other updates.
void BuiltInLasersView::refresh()
{
    const bool connected = model_.connectionState().isConnected();
    const bool unrecognised = connected && !model_.recognised();
    const std::vector<MachineProfile> lookalikes = LaserChoice::lookalikeProfiles(model_);
    for (BuiltInLaserRow* row : rows_) {
        const std::optional<MachineProfile> profile = MachineCatalogue::pickable(row->id());
        // An id the catalogue doesn't offer counts as not detecting itself, so its row stays open
        // to picking.
        const bool detects = profile && profile->detectsItself();
        // A model that detects itself opens to picking only while a connected laser is
        // unrecognised. With no connection, or with a recognised laser, it shows the green tick;
        // other models can be picked in every case.
        const bool selectable = !detects || unrecognised;
        QString symbol;
        if (selectable)
            symbol = model_.chosenLaserID() == row->id() ? QStringLiteral("largecircle.fill.circle") : QStringLiteral("circle");
        else
            symbol = QStringLiteral("checkmark.circle.fill");
        const bool looksLike = std::any_of(lookalikes.begin(), lookalikes.end(),
                                           [&](const MachineProfile& p) { return p.id == row->id(); });
        // The order sets which badge wins. A connected model shows "Connected" even if it detects
        // itself, and a self-detecting lookalike shows "Detected automatically", so "Looks like
        // yours" is left for models that must be picked by hand.
        if (connected && model_.profile().id == row->id())
            row->show(symbol, selectable, QStringLiteral("Connected"), QStringLiteral("bolt.horizontal.circle.fill"), true,
                      true);
        else if (detects)
            row->show(symbol, selectable, QStringLiteral("Detected automatically"), {}, false, true);
        else if (looksLike)
            row->show(symbol, selectable, QStringLiteral("Looks like yours"), {}, true, false);
        else
            row->show(symbol, selectable, {}, {}, false, false);
    }
}

void BuiltInLasersView::clicked(const QString& id)
{
    BuiltInLaserRow* clickedRow = row(id);
    // Rows that can't be picked are not disabled and still send clicks, so the check has to be
    // made here.
    if (!clickedRow || !clickedRow->selectable())
        return;
    // Clicking the chosen model again clears the choice. The symbols are not touched here; they
    // follow from the model's chosenLaserID change.
    if (model_.chosenLaserID() == id)
        model_.setChosenLaserID(std::nullopt);
    else
        model_.setChosenLaserID(id);
}

// Laser list

LaserList::LaserList(AppModel& model, LaserCheckWorkflow& workflow, QWidget* parent)
    : QWidget(parent), model_(model), workflow_(workflow)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 0, 24, 24);
    column->setSpacing(14);

    // The symbol and text share one container, so refreshConnected() can hide both without leaving
    // a gap.
    connectedRow_ = new QWidget(this);
    auto* connectedLayout = new QHBoxLayout(connectedRow_);
    connectedLayout->setContentsMargins(0, 0, 0, 0);
    connectedLayout->addWidget(LaserCheckStyle::symbol(QStringLiteral("bolt.horizontal.circle.fill"), connectedRow_));
    connected_ = LaserCheckStyle::label({}, Tone::secondary, connectedRow_);
    connectedLayout->addWidget(connected_, 1);
    column->addWidget(connectedRow_);

    builtIn_ = new BuiltInLasersView(model_, this);
    column->addWidget(builtIn_);

    // The sent rows get a layout of their own, so refreshSent() can use plain positions from 0
    // without counting the widgets above.
    sentColumn_ = new QVBoxLayout;
    sentColumn_->setSpacing(14);
    column->addLayout(sentColumn_);

    auto* box = new QGroupBox(this);
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setSpacing(8);
    QLabel* heading = LaserCheckStyle::label(QStringLiteral("Don’t see your laser?"), Tone::normal, box);
    heading->setFont(LaserCheckStyle::headline(font()));
    boxColumn->addWidget(heading);
    boxColumn->addWidget(LaserCheckStyle::label(
        QStringLiteral("Add it in about 10 minutes: Kestrelcut reads your laser’s settings, you burn the test card on a "
                       "scrap of basswood and send us a photo. Every laser added makes Kestrelcut better for everyone "
                       "who owns one."),
        Tone::secondary, box));
    auto* add = new QPushButton(Icons::named(u"plus.circle.fill"), QStringLiteral("Add my laser"), box);
    add->setDefault(false);
    // Inside a dialog a push button is auto-default and Enter could press it; this keeps Enter in
    // another control from starting a check.
    add->setAutoDefault(false);
    add->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 5px 12px; }")
                           .arg(LaserCheckStyle::orange().name()));
    connect(add, &QPushButton::clicked, this, [this] {
        LaserCheckState& state = model_.laserCheck();
        state.setAdding(true);
        // A read is started only when no settings are held, so coming back to a half-filled check
        // keeps what was read before.
        if (state.settings().isEmpty())
            workflow_.readLaserForCheck();
    });
    add_ = add;
    boxColumn->addWidget(add, 0, Qt::AlignLeft);
    column->addWidget(box);
    // Takes up spare height, so the blocks stay together at the top of a tall window.
    column->addStretch(1);

    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::connectionState || field == AppModel::Field::profile)
            refreshConnected();
    });
    connect(&model_.laserCheck(), &LaserCheckState::changed, this, [this](LaserCheckState::Field field) {
        if (field == LaserCheckState::Field::sent)
            refreshSent();
    });
    refreshConnected();
    refreshSent();
}

// Keeps the width the content needs but drops the height to 0, so a long list doesn't force a
// minimum height on whatever holds it.
QSize LaserList::minimumSizeHint() const
{
    return {QWidget::minimumSizeHint().width(), 0};
}

// A 410.04 by 400 profile named X reads "Connected: X, 410 × 400 mm bed".
QString LaserList::connectedText(const MachineProfile& profile)
{
    return QStringLiteral("Connected: ") + profile.displayName + QStringLiteral(", ") + millimetres(profile.workWidth)
        + QStringLiteral(" × ") + millimetres(profile.workHeight) + QStringLiteral(" mm bed");
}

void LaserList::refreshConnected()
{
    const bool connected = model_.connectionState().isConnected();
    connected_->setText(connected ? connectedText(model_.profile()) : QString());
    connectedRow_->setVisible(connected);
}

// Reads the rows from the layout because the map is sorted by id, while the layout holds them in
// the order shown.
QList<SentCheckRow*> LaserList::sentRows() const
{
    QList<SentCheckRow*> rows;
    for (int i = 0; i < sentColumn_->count(); ++i) {
        if (auto* row = qobject_cast<SentCheckRow*>(sentColumn_->itemAt(i)->widget()))
            rows.append(row);
    }
    return rows;
}

// Brings the rows in line with the state's list while reusing the widgets that still apply. With
// rows for a and b and a new list of c, a: c is created at position 0, a is updated and moved to
// position 1, and b, left over in sentRows_, is removed.
void LaserList::refreshSent()
{
    const std::vector<SentLaserCheck>& sent = model_.laserCheck().sent();
    QMap<QString, QPointer<SentCheckRow>> kept;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const SentLaserCheck& check = sent[i];
        // For a repeated id the first entry wins; a second one would otherwise create another row
        // and push the first out of the map.
        if (kept.contains(check.id))
            continue;
        // Taking the row out of the old map is what marks it as still wanted, since whatever
        // remains there after the loop is deleted. The result is null for a new id or a row
        // already destroyed.
        QPointer<SentCheckRow> row = sentRows_.take(check.id);
        if (row)
            row->setSent(check);
        else
            row = new SentCheckRow(check, model_.defaults(), this);
        // Positions 0 to kept.size() - 1 are already settled, so the row is lifted out and put
        // back right after them. For a row just created the removal does nothing.
        sentColumn_->removeWidget(row);
        sentColumn_->insertWidget(int(kept.size()), row);
        kept.insert(check.id, row);
    }
    for (const QPointer<SentCheckRow>& gone : std::as_const(sentRows_)) {
        if (gone) {
            sentColumn_->removeWidget(gone);
            // Deletion waits for the event loop, so the row is hidden at once; otherwise it would
            // linger over the page outside any layout. The delay also lets a row that is still
            // handling an event finish first.
            gone->hide();
            gone->deleteLater();
        }
    }
    sentRows_ = kept;
}

} // namespace kc
