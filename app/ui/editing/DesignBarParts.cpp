/*
 * Paints the bar's buttons and dividers by hand and keeps a row of controls in step with the model
 * and the width at hand. A refresh runs the row's enabled and shown rules and then its update
 * callbacks, and ends by fitting the row. Fitting drops titles, then hides controls at the end and
 * notes them in a moved list. That list is what the More menu is built from, and it must be
 * emptied, with its controls shown again, before rules or measurements can be relied on.
 */
#include "app/ui/editing/DesignBarParts.h"

#include "app/ui/canvas/CanvasStyle.h"
#include "app/ui/shell/Icons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include <algorithm>

namespace kc {

namespace {

constexpr int iconSide = 14;
constexpr int iconGap = 4;
constexpr int sidePadding = 4;
constexpr int buttonHeight = 26;
constexpr double disabledOpacity = 0.6;
constexpr int rowSpacing = 6;
constexpr int dividerHeight = 18;
// Must match the name of BarButton's Qt property. A control of another class that declares a
// property of this name is made compact too.
constexpr char compactProperty[] = "compact";

// Whether a control of a row is on show with the row: not hidden on purpose. (A row not shown yet
// has every child hidden; those not hidden on purpose come up with it.)
bool showsWithRow(const QWidget& control)
{
    return !(control.isHidden() && control.testAttribute(Qt::WA_WState_ExplicitShowHide));
}

} // namespace

BarButton::BarButton(const QString& title, const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
    , help_(help)
{
    setText(title);
    setIcon(Icons::named(symbol));
    setToolTip(help);
    setAccessibleName(title);
    setAccessibleDescription(help);
    setCursor(Qt::ArrowCursor);
    // Without focus on click, the keyboard stays with whatever had it before the press.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The size hint depends on this state, so a change tells the layout as well as repainting. The
// early return matters because each fit calls this at least once for every button.
void BarButton::setCompact(bool compact)
{
    if (compact == compact_)
        return;
    compact_ = compact;
    setToolTip(compact ? compactToolTip(text(), help_) : help_);
    updateGeometry();
    update();
}

QString BarButton::compactToolTip(const QString& title, const QString& help)
{
    return help.isEmpty() ? title : title + QLatin1Char('\n') + help;
}

QSize BarButton::sizeHint() const
{
    if (compact_)
        return {buttonHeight, buttonHeight};
    // A title 40 wide gives 4 + 14 + 4 + 40 + 4 = 66, against 26 when compact, so dropping that
    // title frees 40.
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {sidePadding + iconSide + iconGap + textWidth + sidePadding, buttonHeight};
}

QPixmap BarButton::tinted(const QIcon& icon, int side, const QColor& colour, qreal pixelRatio)
{
    QPixmap pixmap = icon.pixmap(QSize(side, side), pixelRatio);
    if (pixmap.isNull())
        return pixmap;
    QPainter painter(&pixmap);
    // SourceIn keeps the icon's own transparency and replaces its colour. The rectangle is in
    // device pixels while the painter counts logical ones, so on a high-density screen it reaches
    // past the pixmap and is clipped, leaving nothing uncoloured.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    return pixmap;
}

void BarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool on = isEnabled();
    const QColor dimmed = CanvasStyle::faded(CanvasStyle::secondary(palette()), disabledOpacity);
    const QColor titleColour = on ? palette().color(QPalette::WindowText) : dimmed;
    const QColor iconColour = on ? CanvasStyle::orange() : dimmed;
    if (on && isDown())
        painter.fillRect(rect(), CanvasStyle::faded(palette().color(QPalette::WindowText), 0.08));

    const QPixmap picture = tinted(icon(), iconSide, iconColour, devicePixelRatioF());
    const int top = (height() - iconSide) / 2;
    if (compact_) {
        painter.drawPixmap(QRect((width() - iconSide) / 2, top, iconSide, iconSide), picture);
        return;
    }
    painter.drawPixmap(QRect(sidePadding, top, iconSide, iconSide), picture);
    painter.setPen(titleColour);
    painter.setFont(font());
    // Mirrors the sum in sizeHint: at a width of 66 the text starts at 22 and has 66 - 8 - 14 - 4
    // = 40 left, just its own width. Change both together.
    const QRect textRect(sidePadding + iconSide + iconGap, 0, width() - sidePadding * 2 - iconSide - iconGap, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft, text());
}

BarDivider::BarDivider(int height, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(1, height);
}

void BarDivider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), CanvasStyle::tertiary(palette()));
}

BarRow::BarRow(QWidget* parent)
    : QWidget(parent)
    , layout_(new QHBoxLayout(this))
    , more_(new BarButton(QStringLiteral("More"), QStringLiteral("ellipsis"),
                          QStringLiteral("The tools that do not fit in the window"), this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(rowSpacing);
    more_->setObjectName(QStringLiteral("barMore"));
    more_->setCompact(true);
    more_->hide();
    // Only a More button with something in its menu takes clicks.
    more_->setEnabled(false);
    layout_->addWidget(more_, 0, Qt::AlignVCenter);
    connect(more_, &QAbstractButton::clicked, this,
            [this] { moreMenu()->popup(more_->mapToGlobal(QPoint(0, more_->height()))); });
}

// The action is called without a test, so it must not be empty. An empty rule is not recorded, and
// refresh then leaves the button's enabled state alone.
BarButton* BarRow::addButton(const QString& title, const QString& symbol, const QString& help, BarRule enabled,
                             std::function<void()> action)
{
    auto* button = new BarButton(title, symbol, help, this);
    QObject::connect(button, &QAbstractButton::clicked, button, [action = std::move(action)] { action(); });
    addWidget(button);
    if (enabled)
        enabledRules_.emplace_back(button, std::move(enabled));
    return button;
}

void BarRow::addDivider()
{
    addWidget(new BarDivider(dividerHeight, this));
}

// The row becomes the parent and keeps plain pointers in its lists, so the widget must live as
// long as the row. The shown rule is first applied at the next refresh, not here.
void BarRow::addWidget(QWidget* widget, BarRule shown)
{
    widget->setParent(this);
    // More was put into the layout first; inserting at its index keeps it last and the others in
    // the order they were added, which is also the order of controls_.
    layout_->insertWidget(layout_->indexOf(more_), widget, 0, Qt::AlignVCenter);
    controls_.push_back(widget);
    if (shown)
        shownRules_.emplace_back(widget, std::move(shown));
}

QLabel* BarRow::addText(const QString& text)
{
    auto* label = new QLabel(text, this);
    addWidget(label);
    return label;
}

void BarRow::onRefresh(std::function<void(const AppModel&)> update)
{
    updates_.push_back(std::move(update));
}

// Moved controls come back before the rules run. Restored any later, a control that its rule had
// just hidden would be shown again.
void BarRow::refresh(const AppModel& model, std::optional<int> width)
{
    // The rules decide what is shown; fitting then moves what does not fit.
    restoreMoved();
    for (const auto& [widget, rule] : enabledRules_)
        widget->setEnabled(rule(model));
    for (const auto& [widget, rule] : shownRules_)
        widget->setVisible(rule(model));
    for (const auto& update : updates_)
        update(model);
    fitTo(width.value_or(available_));
}

// Starts afresh from full titles each time, so a row that is given more room gets its titles and
// moved controls back.
void BarRow::fitTo(int width)
{
    available_ = width;
    restoreMoved();
    more_->hide();
    more_->setEnabled(false);
    compact_ = false;
    for (QWidget* control : controls_)
        setCompact(*control, false);
    // Measured while every title is on and More is hidden, so it tells the width at which nothing
    // has to give way. Controls hidden by their rules do not count.
    fullWidth_ = shownWidth();
    if (width < 0 || fullWidth_ <= width)
        return;
    // Titles give way a group at a time, from the end of the row, so that the tools at its start
    // keep theirs as long as they can.
    compact_ = true;
    // The width is tested only at dividers, so a group changes as a whole. If the row is 70 too
    // wide and its last group has two buttons that shrink from 66 to 26, that group frees 80 and
    // the groups before it keep their titles.
    for (auto control = controls_.rbegin(); control != controls_.rend(); ++control) {
        if (dynamic_cast<BarDivider*>(*control) && shownWidth() <= width)
            return;
        setCompact(**control, true);
    }
    if (shownWidth() <= width)
        return;

    // More is shown before measuring so that its own width counts. Four icons of 26 with gaps of 6
    // take 122; for a width of 100, More raises that to 154, and two controls have to go (122,
    // then 90).
    more_->setEnabled(true);
    more_->show();
    std::vector<QWidget*> moving;
    for (auto control = controls_.rbegin(); control != controls_.rend() && shownWidth() > width; ++control) {
        // A control hidden by its rule must stay off the list, as restoreMoved shows everything on
        // it.
        if (!showsWithRow(**control))
            continue;
        (*control)->hide();
        moving.push_back(*control);
    }
    // A divider is not left standing in front of the More button.
    for (auto control = controls_.rbegin(); control != controls_.rend(); ++control) {
        if (!showsWithRow(**control))
            continue;
        if (dynamic_cast<BarDivider*>(*control)) {
            (*control)->hide();
            moving.push_back(*control);
        }
        break;
    }
    // The controls were gathered from right to left; going through controls_ again puts them in
    // reading order for the menu.
    for (QWidget* control : controls_) {
        if (std::find(moving.begin(), moving.end(), control) != moving.end())
            moved_.push_back(control);
    }
}

int BarRow::fullWidth() const
{
    // Negative until the first fit, when the present width is the best answer.
    return fullWidth_ >= 0 ? fullWidth_ : shownWidth();
}

QAbstractButton* BarRow::moreButton() const
{
    return more_;
}

QList<QWidget*> BarRow::movedControls() const
{
    return QList<QWidget*>(moved_.begin(), moved_.end());
}

// Each call deletes the menu it returned before, so callers must not keep the pointer. Building it
// anew lets the entries show the controls' present states.
QMenu* BarRow::moreMenu()
{
    delete moreMenu_;
    moreMenu_ = new QMenu(this);
    moreMenu_->setObjectName(QStringLiteral("barMoreMenu"));
    fillMoreMenu(*moreMenu_);
    return moreMenu_;
}

// Adds up size hints instead of reading the laid-out geometry, so fitTo sees the effect of each
// hide or compact step at once. Three icons of 26 give 78 + 2 * 6 = 90; an empty row gets no
// negative gap.
int BarRow::shownWidth() const
{
    const QMargins margins = layout_->contentsMargins();
    int width = margins.left() + margins.right();
    int shown = 0;
    for (int index = 0; index < layout_->count(); ++index) {
        QWidget* widget = layout_->itemAt(index)->widget();
        if (!widget || !showsWithRow(*widget))
            continue;
        width += widget->sizeHint().width();
        ++shown;
    }
    return width + std::max(0, shown - 1) * layout_->spacing();
}

void BarRow::setCompact(QWidget& control, bool compact)
{
    // Setting a property that the class does not declare would quietly add a dynamic one, so such
    // controls are passed over.
    if (control.metaObject()->indexOfProperty(compactProperty) >= 0)
        control.setProperty(compactProperty, compact);
}

void BarRow::restoreMoved()
{
    for (QWidget* control : moved_)
        control->show();
    moved_.clear();
}

void BarRow::fillMoreMenu(QMenu& menu) const
{
    menu.setToolTipsVisible(true);
    for (QWidget* control : moved_) {
        if (dynamic_cast<BarDivider*>(control)) {
            menu.addSeparator();
            continue;
        }
        if (auto* label = qobject_cast<QLabel*>(control)) {
            if (label->text().isEmpty())
                continue;
            QAction* entry = menu.addAction(label->text());
            entry->setToolTip(label->toolTip());
            entry->setEnabled(false);
            continue;
        }
        auto* button = qobject_cast<QAbstractButton*>(control);
        if (!button)
            continue;
        // A compact button's tool tip begins with its title, which the entry already shows; the
        // accessible description holds the help alone.
        const QString help =
            button->accessibleDescription().isEmpty() ? button->toolTip() : button->accessibleDescription();
        if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->menu()) {
            QMenu* inner = menu.addMenu(tool->icon(), tool->text());
            inner->setToolTipsVisible(true);
            // The tool button's own actions are shared, not copied, so an entry chosen here does
            // the same as one chosen from the button.
            inner->addActions(tool->menu()->actions());
            inner->menuAction()->setToolTip(help);
            inner->setEnabled(tool->isEnabled());
            continue;
        }
        QAction* entry = menu.addAction(button->icon(), button->text());
        entry->setToolTip(help);
        entry->setEnabled(button->isEnabled());
        // Switches drawn by the bar itself say whether they are on through an "on" property.
        const QVariant on = button->property("on");
        if (button->isCheckable() || on.isValid()) {
            entry->setCheckable(true);
            entry->setChecked(button->isCheckable() ? button->isChecked() : on.toBool());
        }
        QPointer<QAbstractButton> target(button);
        // Clicking the hidden button runs its usual handlers and flips its checked state if it has
        // one, so the menu needs no knowledge of the action.
        connect(entry, &QAction::triggered, button, [target] {
            if (target)
                target->click();
        });
    }
}

} // namespace kc
