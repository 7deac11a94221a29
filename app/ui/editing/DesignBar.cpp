/*
 * Shows the row of tools that suits what the user is doing: drawing with the pen, editing points,
 * several items, one item of some kind, or nothing. The constructor builds the rows once and hides
 * them; from then on refresh() asks DesignTools for the variant, brings the matching row up to
 * date and swaps it in. Model changes only mark the bar as due, and the refresh follows when the
 * model reports that its changes are sent. Some rows are partly filled by hooks in the shared
 * parts(), which must be set before a bar is constructed. The same class serves as a floating and
 * as a docked bar.
 */
#include "app/ui/editing/DesignBar.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/Copies.h"
#include "app/model/editing/PenDrawing.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeOperations.h"
#include "app/ui/canvas/CanvasStyle.h"
#include "app/ui/editing/DesignBarParts.h"
#include "app/ui/editing/StencilControls.h"
#include "app/ui/shell/Icons.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <utility>

namespace kc {

namespace {

using Field = AppModel::Field;
using Variant = DesignTools::BarVariant;
using Alignment = Arrangement::Alignment;

constexpr int endPadding = 10;
constexpr double floatingRadius = 8;
constexpr int penSymbolSide = 14;

bool penCanFinish(const AppModel& model)
{
    // False too when no pen drawing is under way, as there are no points then.
    return model.penPoints() && model.penPoints()->size() >= std::size_t(PenDrawing::openMinimum);
}

// The kind of the primary selected item, as the single-item bar tells them apart.
std::optional<DesignBar::ItemKind> selectedKind(const AppModel& model)
{
    // Nothing when there is no selected item to tell about. An item that is neither picture nor
    // text counts as a shape.
    const std::optional<JobItem> item = Selection::selectedItem(model);
    if (!item)
        return std::nullopt;
    if (item->isImage())
        return DesignBar::ItemKind::picture;
    return item->isText() ? DesignBar::ItemKind::text : DesignBar::ItemKind::shape;
}

} // namespace

DesignBar::Parts& DesignBar::parts()
{
    // One set for all bars, made at the first call, so code that registers a hook does not depend
    // on the order in which static objects are set up. A hook set later has no effect on bars that
    // already exist, since they read it only while being built.
    static Parts made;
    return made;
}

DesignBar::DesignBar(AppModel& model, bool floating, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , floating_(floating)
{
    setObjectName(floating ? QStringLiteral("floatingDesignBar") : QStringLiteral("dockedDesignBar"));
    setFont(CanvasStyle::captionFont(font()));
    setAttribute(Qt::WA_TranslucentBackground, floating);
    // Floating, the bar prefers the width of its row from sizeHint; docked, it takes whatever
    // width the window has. The height is fixed in both cases.
    setSizePolicy(floating ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(rowHeight);

    auto* frame = new QHBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("designBarScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content is stretched to the width of the view but not squeezed below its minimum; a row
    // that is still too wide can be scrolled, though no scroll bars are shown.
    scroll_->setWidgetResizable(true);
    scroll_->setFixedHeight(rowHeight);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    frame->addWidget(scroll_);

    content_ = new QWidget(scroll_);
    content_->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(endPadding, 0, endPadding, 0);
    row->setSpacing(0);

    // The rows share one layout, and as they start hidden, and refresh shows one at a time, only
    // the row on show takes up space.
    pen_ = addRow();
    buildPenBar(*pen_);
    points_ = addRow();
    if (parts().pointBar)
        parts().pointBar(*points_, model_);
    multi_ = addRow();
    buildMultiSelectionBar(*multi_);
    shape_ = addRow();
    buildItemBar(*shape_, ItemKind::shape);
    text_ = addRow();
    buildItemBar(*text_, ItemKind::text);
    picture_ = addRow();
    buildItemBar(*picture_, ItemKind::picture);
    hint_ = addRow();
    QLabel* hint = hint_->addText(QStringLiteral("Pick a tool, or click something on the bed."));
    hint->setObjectName(QStringLiteral("designBarHint"));
    QPalette faded = hint->palette();
    faded.setColor(QPalette::WindowText, CanvasStyle::secondary(palette()));
    hint->setPalette(faded);
    // Added after the last row, so the spare width gathers at the right and the visible row stays
    // at the left. A row added later than this would end up behind the stretch.
    row->addStretch(1);
    scroll_->setWidget(content_);

    if (floating_) {
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setColor(QColor(0, 0, 0, 64));
        shadow->setBlurRadius(6);
        shadow->setOffset(0, 2);
        setGraphicsEffect(shadow);
    }

    // Only notes that something the bar reads has changed. A refresh here would run once for each
    // field, with the other fields of the same change perhaps not yet reported.
    connect(&model_, &AppModel::changed, this, [this](Field field) {
        if (reads(int(field)))
            due_ = true;
    });
    // Once for the fields of one change: a selection changes two.
    connect(&model_, &AppModel::changesSent, this, [this] {
        // The flag is cleared before the refresh and not after it, so a change reported while
        // refreshing marks the bar as due again instead of being lost.
        if (std::exchange(due_, false))
            refresh();
    });
    // Picks the first row; until this has run, shown_ is null.
    refresh();
}

bool DesignBar::reads(int field)
{
    // Must name the fields that barVariant, the rows' refresh functions or the buttons' conditions
    // depend on. A field missing here would leave the bar stale until some listed field changed.
    switch (Field(field)) {
    case Field::document:
    case Field::selection:
    case Field::extraSelection:
    case Field::penPoints:
    case Field::penSmooth:
    case Field::editingPointsID:
    case Field::selectedNodes:
    case Field::selectedSegment:
    case Field::photoEdits:
        return true;
    default:
        return false;
    }
}

BarRow* DesignBar::addRow()
{
    auto* made = new BarRow(content_);
    // Hidden before it joins the layout, so it never appears until refresh chooses it.
    made->hide();
    // The cast holds because the constructor gives content_ a QHBoxLayout before it adds the first
    // row.
    static_cast<QHBoxLayout*>(content_->layout())->addWidget(made);
    return made;
}

void DesignBar::buildPenBar(BarRow& row)
{
    auto* symbol = new QLabel(&row);
    symbol->setPixmap(BarButton::tinted(Icons::named(QStringLiteral("pencil.tip")), penSymbolSide,
                                        CanvasStyle::orange(), devicePixelRatioF()));
    row.addWidget(symbol);
    row.addText(QStringLiteral("Click to add points. Click the first point to close, double-click or Return to "
                               "finish, Esc to cancel."));

    auto* smooth = new QCheckBox(QStringLiteral("Smooth"), &row);
    smooth->setObjectName(QStringLiteral("penSmooth"));
    // A click here leaves the keyboard focus where it was, so Return and Esc still reach whatever
    // handles them during drawing. The two text buttons do the same.
    smooth->setFocusPolicy(Qt::NoFocus);
    smooth->setToolTip(
        QStringLiteral("On: the line curves smoothly through your points. Off: straight lines between them."));
    // The comparison keeps the box from writing back a value that the model already has.
    connect(smooth, &QCheckBox::toggled, this, [this](bool on) {
        if (on != model_.penSmooth())
            model_.setPenSmooth(on);
    });
    row.addWidget(smooth);

    // Captures the row by reference, which is fine because it is called only inside this function
    // and is not stored.
    const auto textButton = [&row](const QString& title, const char* name) {
        auto* button = new QToolButton(&row);
        button->setObjectName(QString::fromLatin1(name));
        button->setText(title);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        row.addWidget(button);
        return button;
    };
    QToolButton* finish = textButton(QStringLiteral("Finish"), "penFinish");
    connect(finish, &QToolButton::clicked, this, [this] { PenDrawing(model_).finishPen(false); });
    QToolButton* cancel = textButton(QStringLiteral("Cancel"), "penCancel");
    connect(cancel, &QToolButton::clicked, this, [this] { PenDrawing(model_).endPenDrawing(); });

    // Runs on each refresh of the pen row. Signals of the box are blocked while it takes on the
    // model's value, so showing the state does not count as a user's click. The captured widgets
    // are children of the row and live as long as it does.
    row.onRefresh([smooth, finish](const AppModel& model) {
        const QSignalBlocker quiet(smooth);
        smooth->setChecked(model.penSmooth());
        finish->setEnabled(penCanFinish(model));
    });
}

void DesignBar::buildItemBar(BarRow& row, ItemKind kind)
{
    // The handlers below capture this by reference and so refer to the model itself, not to a
    // local that ends with the function. The model must therefore outlive the bar.
    AppModel& model = model_;
    if (kind == ItemKind::picture) {
        // A hook may be unset; the row then has just the flip, turn and layer buttons.
        if (parts().pictureTools)
            parts().pictureTools(row, model);
    } else {
        if (parts().itemEditing)
            parts().itemEditing(row, model, kind == ItemKind::text);
        // Breaking apart and simplifying are offered for shapes and left out for text.
        if (kind == ItemKind::shape) {
            // The condition is passed as a function and not as its answer, because the answer
            // depends on the selection at the time and this code runs only once. Buttons given {}
            // have no condition.
            row.addButton(QStringLiteral("Break apart"), QStringLiteral("square.split.2x2"),
                          QStringLiteral("Split it into its separate pieces"), &ShapeOperations::canBreakApart,
                          [&model] { ShapeOperations(model).breakApartSelection(); });
            row.addButton(QStringLiteral("Simplify"), QStringLiteral("scribble.variable"),
                          QStringLiteral("Fewer points, same shape"), &ShapeOperations::canSimplify,
                          [&model] { ShapeOperations(model).simplifySelection(); });
        }
        addStencilControls(row, model);
    }
    row.addDivider();
    row.addButton(QStringLiteral("Flip across"),
                  QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right"),
                  QStringLiteral("Mirror left to right"), {}, [&model] { DesignTools::flipSelectionHorizontally(model); });
    row.addButton(QStringLiteral("Flip up"), QStringLiteral("arrow.up.and.down.righttriangle.up.righttriangle.down"),
                  QStringLiteral("Mirror top to bottom"), {}, [&model] { DesignTools::flipSelectionVertically(model); });
    // A quarter turn clockwise; rotation counts anticlockwise.
    row.addButton(QStringLiteral("Turn 90°"), QStringLiteral("rotate.right"), QStringLiteral("Turn a quarter turn"), {},
                  [&model] { Copies(model).rotateSelectedItem(-90); });
    row.addDivider();
    row.addButton(QStringLiteral("Same layer"), QStringLiteral("square.stack.3d.up"),
                  QStringLiteral("Select everything on the same layer"), {},
                  [&model] { ShapeOperations(model).selectSameLayer(); });
}

void DesignBar::buildMultiSelectionBar(BarRow& row)
{
    AppModel& model = model_;
    // An optional hook, placed first so that its tools stand before the combining ones.
    if (parts().selectionMask)
        parts().selectionMask(row, model);
    // Weld, Subtract and Intersect share the condition canCombine, so they become available
    // together.
    row.addButton(QStringLiteral("Weld"), QStringLiteral("square.on.square.squareshape.controlhandles"),
                  QStringLiteral("Merge the selected shapes into one outline"), &ShapeOperations::canCombine,
                  [&model] { ShapeOperations(model).weldSelection(); });
    row.addButton(QStringLiteral("Subtract"), QStringLiteral("square.on.square.dashed"),
                  QStringLiteral("Cut the shapes on top out of the one underneath (a keyring hole)"),
                  &ShapeOperations::canCombine, [&model] { ShapeOperations(model).subtractSelection(); });
    row.addButton(QStringLiteral("Intersect"), QStringLiteral("square.on.square.intersection.dashed"),
                  QStringLiteral("Keep only where the selected shapes overlap"), &ShapeOperations::canCombine,
                  [&model] { ShapeOperations(model).intersectSelection(); });
    addStencilControls(row, model);
    row.addDivider();
    struct LineUp {
        const char* title;
        const char* symbol;
        const char* help;
        Alignment alignment;
    };
    // The texts go through fromLatin1 below, so they must stay within Latin-1; other characters
    // would come out wrong.
    const LineUp lineUps[] = {
        {"Left", "align.horizontal.left", "Line up left edges", Alignment::left},
        {"Middle", "align.horizontal.center", "Line up middles, left to right", Alignment::centerX},
        {"Right", "align.horizontal.right", "Line up right edges", Alignment::right},
        {"Top", "align.vertical.top", "Line up top edges", Alignment::top},
        {"Centre", "align.vertical.center", "Line up middles, top to bottom", Alignment::centerY},
        {"Bottom", "align.vertical.bottom", "Line up bottom edges", Alignment::bottom},
    };
    // The alignment is copied into each handler, since the table is a local that is gone when a
    // button is pressed.
    for (const LineUp& lineUp : lineUps) {
        row.addButton(QString::fromLatin1(lineUp.title), QString::fromLatin1(lineUp.symbol),
                      QString::fromLatin1(lineUp.help), {},
                      [&model, alignment = lineUp.alignment] { DesignTools::alignSelectionAction(model, alignment); });
    }
    row.addDivider();
    row.addButton(QStringLiteral("Same layer"), QStringLiteral("square.stack.3d.up"),
                  QStringLiteral("Select everything on the same layer"), {},
                  [&model] { ShapeOperations(model).selectSameLayer(); });
}

BarRow& DesignBar::row(Variant variant) const
{
    switch (variant) {
    case Variant::pen: return *pen_;
    case Variant::pointEditing: return *points_;
    case Variant::multiSelection: return *multi_;
    case Variant::singleItem: return *shape_;
    case Variant::hint: return *hint_;
    }
    return *hint_;
}

BarRow& DesignBar::itemRow(ItemKind kind) const
{
    switch (kind) {
    case ItemKind::shape: return *shape_;
    case ItemKind::text: return *text_;
    case ItemKind::picture: return *picture_;
    }
    return *shape_;
}

BarRow& DesignBar::currentRow() const
{
    // Valid once the constructor has finished, as its closing refresh sets shown_ and later ones
    // only replace it by another row.
    return *shown_;
}

void DesignBar::refresh()
{
    variant_ = DesignTools::barVariant(model_);
    BarRow* next = &row(variant_);
    // Selecting a text item, for example, gives the variant singleItem and the kind text, so text_
    // is shown. If no kind can be told, the shape row is used.
    if (variant_ == Variant::singleItem)
        next = &itemRow(selectedKind(model_).value_or(ItemKind::shape));
    // Brought up to date and fitted while still hidden when the row is new, so it does not appear
    // first with old states or at the wrong width.
    next->refresh(model_, rowWidth());
    // The old row is hidden before the new one shows, so the layout never holds both. The scroll
    // position returns to the start only when the row changes; a refresh of the same row leaves
    // the user where they had scrolled to.
    if (next != shown_) {
        if (shown_)
            shown_->hide();
        next->show();
        shown_ = next;
        scroll_->horizontalScrollBar()->setValue(0);
    }
    // The hint depends on the row on show, so the layout around the bar has to ask for it again.
    updateGeometry();
}

QSize DesignBar::sizeHint() const
{
    // Floating, the bar is as wide as its row with every title; docked, the window gives it its
    // width. A row fitted to a narrower bar does not narrow the bar, which would fit it tighter still.
    const int width = shown_ ? shown_->fullWidth() + 2 * endPadding : 0;
    return {width, rowHeight};
}

int DesignBar::rowWidth() const
{
    // Takes off the same padding that sizeHint adds. A row with a full width of 400 asks for a bar
    // of 420, and a bar of 420 gives the row its 400 back, so it fits with every title.
    return width() - 2 * endPadding;
}

void DesignBar::resizeEvent(QResizeEvent* event)
{
    // Only the width has changed, so the row is fitted again without reading the model. The check
    // is for a resize that arrives before the first refresh has chosen a row.
    QWidget::resizeEvent(event);
    if (shown_)
        shown_->fitTo(rowWidth());
}

void DesignBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    if (floating_) {
        // Half a pixel in from the edge, so that the outline of width 1 covers whole pixels and is
        // not cut off.
        const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(outline, floatingRadius, floatingRadius);
        painter.fillPath(shape, colours.color(QPalette::Window));
        painter.setPen(QPen(CanvasStyle::tertiary(colours), 1));
        painter.drawPath(shape);
        return;
    }
    // Docked, the bar is a plain strip slightly darker than the window, as 104 divides the
    // brightness by 1.04, closed off by a line one pixel high along its bottom.
    painter.fillRect(rect(), colours.color(QPalette::Window).darker(104));
    painter.fillRect(QRectF(0, height() - 1, width(), 1), CanvasStyle::tertiary(colours));
}

} // namespace kc
