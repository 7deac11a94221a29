/*
 * Shows the design's sheets as a panel: a title with an add button, then either a row for each
 * listed sheet, front one on top, with the check results below, or a hint when there are none.
 * Model changes only mark the section as due; once they have all been sent, rebuild takes a
 * snapshot with shownNow and, if it differs from the last, replaces the whole content. Clicks go
 * to the model through StackedSheets, Selection or the sheet filter, and its signals bring the
 * panel up to date. A click can therefore replace the very button it came from, which is why old
 * content is deleted later.
 */
#include "app/ui/editing/SheetsSection.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/StackedSheets.h"
#include "app/ui/canvas/CanvasStyle.h"
#include "app/ui/shell/Icons.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace kc {

namespace {

constexpr int rowSpacing = 6;
constexpr double rowRadius = 6;
constexpr QSize symbolSize{16, 16};

QColor secondaryColour(const QWidget& widget)
{
    return CanvasStyle::secondary(widget.palette());
}

// Widgets draw their text with different palette roles: a label with WindowText, a push button
// with ButtonText, an entry field with Text. Setting all three lets one helper serve each of them.
void setTextColour(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

// Wraps by default, for the longer notes; a caller that needs a single line turns wrapping off, as
// the piece count does.
QLabel* caption(const QString& text, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(CanvasStyle::captionFont(label->font()));
    setTextColour(*label, colour);
    return label;
}

QPushButton* smallButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(CanvasStyle::captionFont(button->font()));
    // Fixed in both directions, so a layout leaves the button at its size hint and does not
    // stretch it.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// A symbol drawn in one colour, as the symbols of the section are.
QIcon tinted(QStringView symbol, const QColor& colour, qreal pixelRatio)
{
    const QIcon source = Icons::named(symbol);
    // The size is in logical pixels: at a pixel ratio of 2, a 16 by 16 symbol is asked for as 32
    // by 32 device pixels and stays sharp.
    QPixmap pixmap = source.pixmap(symbolSize, pixelRatio);
    // There is nothing to paint on in a null pixmap, so the icon goes back untinted.
    if (pixmap.isNull())
        return source;
    QPainter painter(&pixmap);
    // SourceIn keeps the alpha already in the pixmap and replaces its colour, so the fill takes
    // the symbol's shape. With the default mode it would become a solid square.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), colour);
    painter.end();
    return QIcon(pixmap);
}

// A sheet's row: a rounded panel that selects the sheet's pieces when clicked anywhere outside
// its buttons, with the sheet's commands in its context menu.
class SheetRow : public QWidget {
public:
    // Clicks and menu requests go out through callbacks, not signals, so the class needs no
    // Q_OBJECT. Both are called unchecked and must not be empty.
    SheetRow(QColor fill, std::function<void()> click, std::function<void(QPoint)> menu, QWidget* parent)
        : QWidget(parent)
        , fill_(fill)
        , click_(std::move(click))
        , menu_(std::move(menu))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(QRectF(rect()), rowRadius, rowRadius);
    }

    // Accepting the left press makes this widget receive the matching release. Other buttons are
    // ignored and pass on to the parent.
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(event->button() == Qt::LeftButton); }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Counts as a click only if the button is let go inside the row, so dragging off it
        // cancels.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            click_();
    }

    void contextMenuEvent(QContextMenuEvent* event) override { menu_(event->globalPos()); }

private:
    QColor fill_;
    std::function<void()> click_;
    std::function<void(QPoint)> menu_;
};

// A flat button whose label wraps onto as many lines as it needs, after a symbol.
class WrappingButton : public QAbstractButton {
public:
    WrappingButton(const QIcon& icon, const QString& text, QWidget* parent)
        : QAbstractButton(parent)
    {
        // The child label draws the text; the button holds it as well so that accessibility tools
        // can name it.
        setText(text);
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(rowSpacing);
        auto* symbol = new QLabel(this);
        symbol->setPixmap(icon.pixmap(symbolSize, devicePixelRatioF()));
        symbol->setAlignment(Qt::AlignTop);
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setFont(CanvasStyle::captionFont(label->font()));
        // Without this the labels would be the widgets under the pointer; now hover, press and
        // click go to the button itself.
        for (QLabel* part : {symbol, label})
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(symbol, 0, Qt::AlignTop);
        row->addWidget(label, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Only the background is painted here, as the labels draw themselves. At rest there is
        // none; hovering gives a 0.1 tint and pressing 0.2.
        if (!underMouse() && !isDown())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CanvasStyle::faded(secondaryColour(*this), isDown() ? 0.2 : 0.1));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }

    void enterEvent(QEnterEvent* event) override
    {
        QAbstractButton::enterEvent(event);
        // paintEvent depends on underMouse(), so entering has to ask for a repaint, and leaving
        // likewise.
        update();
    }

    void leaveEvent(QEvent* event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }
};

} // namespace

SheetsSection::SheetsSection(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("sheetsSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&model, &AppModel::changed, this, [this](AppModel::Field field) {
        using Field = AppModel::Field;
        // These are the fields that shownNow draws on. If the snapshot comes to read another one,
        // it must be added here, or the panel will not follow its changes.
        if (field == Field::document || field == Field::selection || field == Field::extraSelection
            || field == Field::sheetFilter || field == Field::sheetIssues)
            due_ = true;
    });
    // Once for the fields of one change: a selection changes two.
    connect(&model, &AppModel::changesSent, this, [this] {
        // The flag is cleared before rebuild runs, so a change that arrives during it marks the
        // section due again and is not lost.
        if (std::exchange(due_, false))
            rebuild();
    });
    rebuild();
}

// Sheet 1 is tested first, so the only sheet of a design is called back, not front. With three
// sheets the titles are "Sheet 1 · back", "Sheet 2" and "Sheet 3 · front".
QString SheetsSection::sheetTitle(int sheet, int sheetCount)
{
    if (sheet == 1)
        return tr("Sheet 1 · back");
    if (sheet == sheetCount)
        return tr("Sheet %1 · front").arg(sheet);
    return tr("Sheet %1").arg(sheet);
}

SheetsSection::Shown SheetsSection::shownNow() const
{
    Shown shown;
    const Document& design = model_.document();
    shown.sheetCount = design.sheetCount.value_or(0);
    // The clamp bounds the list at both ends: a negative count gives an empty list, and a very
    // large one stops at listedSheetsLimit. The full sheetCount is kept beside it.
    shown.itemCounts.assign(std::size_t(std::clamp(shown.sheetCount, 0, listedSheetsLimit)), 0);
    for (const JobItem& item : design.items) {
        // Sheets count from 1 and the list from 0, so a piece on sheet 3 adds to entry 2. The
        // upper bound is the list's size, not sheetCount, which keeps the index valid for sheets
        // past the limit.
        if (item.sheet && *item.sheet >= 1 && *item.sheet <= int(shown.itemCounts.size()))
            ++shown.itemCounts[std::size_t(*item.sheet - 1)];
    }
    shown.filter = model_.sheetFilter();
    shown.issues = model_.sheetIssues();
    shown.somethingSelected = Selection::selectedCount(model_) > 0;
    shown.canMakeSheets = StackedSheets::canMakeSheets(model_);
    return shown;
}

void SheetsSection::rebuild()
{
    Shown shown = shownNow();
    // A change that alters none of the values shown leaves the widgets alone, and with them any
    // hover or press in progress.
    if (shown_ == shown)
        return;
    shown_ = shown;

    if (content_) {
        // The click that changed the model may be running in one of its buttons.
        content_->hide();
        // The old content stays a child until the event loop deletes it. Without its name, a
        // lookup of "sheetsContent" finds the new one.
        content_->setObjectName(QString());
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("sheetsContent"));
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(rowSpacing);

    column->addWidget(header(content_));

    if (shown.canMakeSheets) {
        QPushButton* makeSheets = smallButton(tr("Make sheets from this picture"), content_);
        makeSheets->setObjectName(QStringLiteral("makeSheets"));
        makeSheets->setIcon(Icons::named(u"square.3.layers.3d"));
        makeSheets->setToolTip(tr("The back sheet is the whole picture; each outline you drew is a sheet in front (top "
                                  "of the list = front). What a front sheet covers isn't burned on the sheets behind "
                                  "it."));
        connect(makeSheets, &QPushButton::clicked, this, [this] { StackedSheets(model_).makeSheets(); });
        column->addWidget(makeSheets, 0, Qt::AlignLeft);
    }

    if (shown.sheetCount >= 1) {
        // Counts down so that the front sheet is on top. Sheets past the limit get no row; titles
        // use the full count, so the top row is called front only if it is the front sheet.
        for (int sheet = int(shown.itemCounts.size()); sheet >= 1; --sheet)
            column->addWidget(sheetRow(sheet, shown, content_));
        if (shown.filter) {
            QLabel* note = caption(tr("Showing one sheet: only it frames and burns. Put that sheet's wood on the bed, "
                                      "burn, then do the next."),
                                   CanvasStyle::orange(), content_);
            note->setObjectName(QStringLiteral("filterNote"));
            column->addWidget(note);
        }
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(rowSpacing);
        QPushButton* check = smallButton(tr("Check sheets"), content_);
        QPushButton* outlines = smallButton(tr("Make cut outlines"), content_);
        connect(check, &QPushButton::clicked, this, [this] { StackedSheets(model_).checkSheets(); });
        connect(outlines, &QPushButton::clicked, this, [this] { StackedSheets(model_).makeCutOutlines(); });
        buttons->addWidget(check);
        buttons->addWidget(outlines);
        buttons->addStretch();
        column->addLayout(buttons);
        // Issues come from the snapshot, so they appear when the model reports a change, not
        // directly from the click on Check sheets.
        for (const Sheets::Issue& issue : shown.issues)
            column->addWidget(issueRow(issue, content_));
    } else {
        QLabel* hint = caption(tr("For stacked designs: each sheet is a piece of wood, sheet 1 at the back. Add sheets, "
                                  "then put pieces on them. For a photo: draw an outline round each part that should "
                                  "stand out, select the photo and the outlines, and Make sheets."),
                               secondaryColour(*this), content_);
        hint->setObjectName(QStringLiteral("sheetsHint"));
        column->addWidget(hint);
    }

    // The previous content may still be in this layout, but a hidden widget takes no room in it.
    layout()->addWidget(content_);
}

QWidget* SheetsSection::header(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(tr("SHEETS"), header);
    QFont font = CanvasStyle::captionFont(title->font());
    font.setBold(true);
    title->setFont(font);
    setTextColour(*title, secondaryColour(*this));
    row->addWidget(title);
    row->addStretch();
    auto* add = new QToolButton(header);
    add->setObjectName(QStringLiteral("addSheet"));
    add->setAutoRaise(true);
    add->setIcon(Icons::named(u"plus"));
    add->setIconSize(symbolSize);
    add->setToolTip(tr("Add a sheet (a piece of wood) in front of the others"));
    // The button shows only an icon, so a screen reader needs this name.
    add->setAccessibleName(tr("Add a sheet"));
    connect(add, &QToolButton::clicked, this, [this] { StackedSheets(model_).addSheet(); });
    row->addWidget(add);
    return header;
}

QWidget* SheetsSection::sheetRow(int sheet, const Shown& shown, QWidget* parent)
{
    // Compares an optional with a number: true only if a filter is set and names this sheet.
    // Without a filter no row is marked.
    const bool isShown = shown.filter == sheet;
    const QColor orange = CanvasStyle::orange();
    const QColor secondary = secondaryColour(*this);
    // Becomes null when the model is destroyed; the row's click and the menu's actions test it
    // before use.
    const QPointer<AppModel> model(&model_);
    // Copied because `shown` belongs to rebuild and is gone by the time the menu opens.
    const bool somethingSelected = shown.somethingSelected;

    auto openMenu = [this, model, sheet, somethingSelected](QPoint at) {
        // Parented to the section and not the row, so a rebuild that replaces the rows leaves an
        // open menu in place. It deletes itself on closing.
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("sheetMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(tr("Select its pieces"), this, [model, sheet] {
            if (model)
                StackedSheets(*model).selectSheet(sheet);
        });
        QAction* takeOff = menu->addAction(tr("Take what's selected off its sheet"), this, [model] {
            if (model)
                StackedSheets(*model).putSelection(std::nullopt);
        });
        takeOff->setEnabled(somethingSelected);
        // Removing is the one entry that throws work away: set apart at the end.
        menu->addSeparator();
        QAction* remove = menu->addAction(Icons::named(u"trash"), tr("Remove sheet %1").arg(sheet), this,
                                          [model, sheet] {
                                              if (model)
                                                  StackedSheets(*model).removeSheet(sheet);
                                          });
        remove->setObjectName(QStringLiteral("removeSheet"));
        // popup returns at once, unlike exec, so the menu has to outlive this function.
        menu->popup(at);
    };
    auto* row = new SheetRow(CanvasStyle::faded(isShown ? orange : secondary, isShown ? 0.15 : 0.08),
                             [model, sheet] {
                                 if (model)
                                     StackedSheets(*model).selectSheet(sheet);
                             },
                             openMenu, parent);
    row->setObjectName(QStringLiteral("sheetRow%1").arg(sheet));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    line->setSpacing(rowSpacing);

    auto* eye = new QToolButton(row);
    eye->setObjectName(QStringLiteral("eye"));
    eye->setAutoRaise(true);
    eye->setIconSize(symbolSize);
    eye->setIcon(isShown ? tinted(u"eye.circle.fill", orange, devicePixelRatioF())
                         : tinted(u"eye.circle", secondary, devicePixelRatioF()));
    eye->setToolTip(isShown ? tr("Show every sheet again") : tr("Show and burn only this sheet"));
    eye->setAccessibleName(eye->toolTip());
    connect(eye, &QToolButton::clicked, this, [this, sheet, isShown] {
        // Clicking the eye of the shown sheet clears the filter; any other eye moves it there.
        // With sheet 2 shown, its own eye shows all and that of sheet 3 shows 3. The captured
        // isShown stays right because a changed filter rebuilds the rows.
        model_.setSheetFilter(isShown ? std::nullopt : std::optional<int>(sheet));
    });
    line->addWidget(eye);

    auto* title = new QLabel(sheetTitle(sheet, shown.sheetCount), row);
    title->setObjectName(QStringLiteral("sheetTitle"));
    line->addWidget(title);

    // rebuild asks only for sheets from 1 to the list's size; at() would throw for a number
    // outside it.
    const int count = shown.itemCounts.at(std::size_t(sheet - 1));
    QLabel* pieces = caption(count == 1 ? tr("1 piece") : tr("%1 pieces").arg(count), secondary, row);
    pieces->setWordWrap(false);
    pieces->setObjectName(QStringLiteral("pieceCount"));
    line->addWidget(pieces);
    line->addStretch();

    QPushButton* putHere = smallButton(tr("Put here"), row);
    putHere->setObjectName(QStringLiteral("putHere"));
    // A change in whether something is selected alters the snapshot, so the row is made anew with
    // the right state.
    putHere->setEnabled(shown.somethingSelected);
    putHere->setToolTip(tr("Put what's selected on this sheet"));
    connect(putHere, &QPushButton::clicked, this, [this, sheet] { StackedSheets(model_).putSelection(sheet); });
    line->addWidget(putHere);
    return row;
}

QWidget* SheetsSection::issueRow(const Sheets::Issue& issue, QWidget* parent)
{
    // A loose issue gets the quiet info symbol; every other kind gets the orange warning triangle.
    const bool loose = issue.kind == Sheets::Issue::Kind::loose;
    const QIcon symbol = loose ? tinted(u"info.circle", secondaryColour(*this), devicePixelRatioF())
                               : tinted(u"exclamationmark.triangle.fill", CanvasStyle::orange(), devicePixelRatioF());
    auto* button = new WrappingButton(symbol, issue.message, parent);
    button->setObjectName(QStringLiteral("issue"));
    button->setToolTip(tr("Select it"));
    // The click handler keeps its own copy of the ids, as `issue` is a reference that may be gone
    // when the button is pressed.
    ItemIDs ids;
    for (const QUuid& id : issue.itemIDs)
        ids.insert(id);
    connect(button, &QAbstractButton::clicked, this, [this, ids] { Selection(model_).selectItems(ids); });
    return button;
}

} // namespace kc
