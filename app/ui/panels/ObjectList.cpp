/*
 * Lays the design's items and groups out as a column of equal-height rows, and paints and
 * hit-tests them by arithmetic on that layout. Item rows hold an index into the document's items,
 * so painting, clicks, tooltips and resizes first call bringRowsUpToDate(); the model's changed
 * signal only marks rows stale and drops cached answers, and refresh() does the repainting.
 * Geometry builds up from rowRect() through eyeRect() and disclosureRect() to nameRect(), which
 * both painting and the rename field use. A rename runs as long as renamingID_ is set, and each
 * way of ending it resets that before the field hides.
 */
#include "app/ui/panels/ObjectList.h"

#include "app/model/canvas/LayerColors.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/Copies.h"
#include "app/model/editing/Duplication.h"
#include "app/model/editing/Groups.h"
#include "app/model/editing/Selection.h"
#include "app/model/panels/LayerRowValues.h"
#include "app/ui/panels/PanelKit.h"
#include "app/ui/shell/Icons.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolTip>

namespace kc {

namespace {

constexpr int padX = 8;
constexpr int padY = 5;
constexpr int indent = 18;
constexpr int eyeWidth = 18;
constexpr int disclosureWidth = 14;

QString eyeTip(bool hidden)
{
    return hidden ? QStringLiteral("Hidden: not shown and not burned. Click to show.")
                  : QStringLiteral("Click to hide (it won't burn while hidden)");
}

} // namespace

ObjectList::ObjectList(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), renameField_(new QLineEdit(this))
{
    // The vertical policy is Fixed, so a layout gives the widget the full height of its rows from
    // sizeHint(); updateGeometry() must follow when their number changes.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(true);
    renameField_->setPlaceholderText(QStringLiteral("Name"));
    renameField_->hide();
    renameField_->installEventFilter(this);
    connect(renameField_, &QLineEdit::returnPressed, this, &ObjectList::commitRename);
    // Nothing is rebuilt or repainted here, so a burst of changes costs only a flag and a cleared
    // hash; the work waits for the next refresh, paint or click.
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::document)
            rowsStale_ = true;
        // Whether a group is fully selected depends on its members as well as on both parts of the
        // selection, so a change of any of the three drops the cached answers.
        if (field == AppModel::Field::document || field == AppModel::Field::selection
            || field == AppModel::Field::extraSelection)
            groupsSelected_.clear();
    });
    refresh();
}

ObjectList::~ObjectList()
{
    // A rename in progress is dropped, not committed by the focus leaving the field on its way out.
    renamingID_.reset();
    // Deleted here while this class's members still exist; left to the QWidget destructor, the
    // field would go only after they were gone.
    delete renameField_;
}

// With a font 16 pixels high this gives 16 + 10 + 2 = 28, and a step of 38 from one row to the
// next once rowSpacing is added.
int ObjectList::rowHeight() const { return fontMetrics().height() + 2 * padY + 2; }

// Rows come first, because both the check for a vanished rename row and the placing of the field
// look the row up in rows_. A rename also ends here when its item sits in a group that has just
// been closed.
void ObjectList::refresh()
{
    bringRowsUpToDate();
    if (renamingID_ && indexOfRenamed() < 0)
        cancelRename();
    placeRenameField();
    update();
}

void ObjectList::bringRowsUpToDate()
{
    if (!rowsStale_)
        return;
    // Only the count affects sizeHint(), so the layout is asked to measure again only when the
    // count changes, not when rows merely change content.
    const std::size_t before = rows_.size();
    rows_ = ObjectListRows::rows(model_.document(), open_);
    // Both caches are keyed by group and describe the old rows, so they are emptied together with
    // them and filled again on demand.
    groupSizes_.clear();
    groupsSelected_.clear();
    rowsStale_ = false;
    if (rows_.size() != before)
        updateGeometry();
}

// Opening a group that is already open, or closing a closed one, leaves the set as it was but
// still rebuilds the rows.
void ObjectList::setOpen(const QUuid& group, bool open)
{
    if (open)
        open_.insert(group);
    else
        open_.remove(group);
    rowsStale_ = true;
    refresh();
}

// The first request for a group fills the cache and later ones read it, from paint and layout code
// alike. The entry holds until bringRowsUpToDate() empties the hash.
QString ObjectList::groupSizeText(const Row& group) const
{
    auto known = groupSizes_.constFind(group.key);
    if (known == groupSizes_.constEnd())
        known = groupSizes_.insert(group.key, ObjectListRows::groupSizeText(model_.document(), group));
    return *known;
}

QSize ObjectList::sizeHint() const
{
    // Gaps lie only between rows: three rows of 28 give 3 * 28 + 2 * 10 = 104. No rows give 0,
    // where the formula alone would give -10.
    const int count = int(rows_.size());
    const int height = count == 0 ? 0 : count * rowHeight() + (count - 1) * rowSpacing;
    return {200, height};
}

// Same height as sizeHint(), so that a layout short of space cannot cut rows off; only the width
// may shrink.
QSize ObjectList::minimumSizeHint() const { return {100, sizeHint().height()}; }

// The index must be a valid one for rows_. A member row starts 18 pixels further right and is
// narrower by as much, so the right edges of all rows line up.
QRect ObjectList::rowRect(int index) const
{
    const Row& row = rows_[std::size_t(index)];
    const int left = row.indented ? indent : 0;
    return QRect(left, index * (rowHeight() + rowSpacing), width() - left, rowHeight());
}

// Spans the whole height of the row, so the click target is larger than the 14-pixel icon painted
// in its middle.
QRect ObjectList::eyeRect(int index) const
{
    const QRect row = rowRect(index);
    return QRect(row.left() + padX, row.top(), eyeWidth, row.height());
}

QRect ObjectList::disclosureRect(int index) const
{
    const QRect eye = eyeRect(index);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1 before the gap of 6. In
    // an unindented row the eye covers 8 to 25 and the chevron starts at 32.
    return QRect(eye.right() + 1 + 6, eye.top(), disclosureWidth, eye.height());
}

// The space between the symbols on the left and the size text on the right, less room for a sheet
// badge. It reads the document through the row's item index, so the rows must be current when it
// is called.
QRect ObjectList::nameRect(int index) const
{
    const Row& row = rows_[std::size_t(index)];
    const QRect whole = rowRect(index);
    int left;
    if (row.kind == Row::Kind::group)
        left = disclosureRect(index).right() + 1 + 6 + 14 + 6; // chevron, spacing, symbol
    else
        left = eyeRect(index).right() + 1 + 6 + 8 + 6; // layer dot between
    // Stays null for a group row; the size below then comes from groupSizeText() and the badge is
    // skipped, so the pointer is not followed.
    const JobItem* item = row.kind == Row::Kind::item ? &model_.document().items[row.item] : nullptr;
    const QString size = row.kind == Row::Kind::group ? groupSizeText(row)
                                                       : ObjectListRows::sizeText(item->width, item->height);
    QFont caption = PanelKit::captionFont(font());
    const int sizeWidth = QFontMetrics(caption).horizontalAdvance(size);
    int badge = 0;
    // The 8 is the padding inside the badge's capsule and the 6 the gap beside it.
    if (item && item->sheet)
        badge = QFontMetrics(caption).horizontalAdvance(QStringLiteral("S%1").arg(*item->sheet)) + 8 + 6;
    // In a row 200 wide with a 50-pixel size text and no badge, an item's name starts at 46 and
    // gets 199 - 8 - 50 - 6 - 46 = 89 pixels. In a very narrow list the floor of 20 keeps the
    // width positive, even if the name then runs into the size text.
    return QRect(left, whole.top(), std::max(20, whole.right() - padX - sizeWidth - 6 - badge - left), whole.height());
}

int ObjectList::rowAt(const QPoint& point) const
{
    // Without this, a point far above the list would divide to a negative index: -50 / 38 is -1,
    // which would be looked up in rows_ below.
    if (point.y() < 0)
        return -1;
    const int stride = rowHeight() + rowSpacing;
    const int index = point.y() / stride;
    // A point in the gap under a row belongs to no row: with rows of 28 and a step of 38, y = 30
    // gives index 0 but lies past its height. An empty list returns here too, as 0 >= 0.
    if (index >= int(rows_.size()) || point.y() - index * stride >= rowHeight())
        return -1;
    // The remaining check is the horizontal one; it turns down the strip to the left of an
    // indented member row.
    return rowRect(index).contains(point) ? index : -1;
}

void ObjectList::paintEvent(QPaintEvent* event)
{
    bringRowsUpToDate();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Document& design = model_.document();
    const std::optional<QUuid>& primary = model_.selection();
    const ItemIDs& extra = model_.extraSelection();
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor label = palette().color(QPalette::WindowText);
    const QColor secondary = PanelKit::secondaryColor(*this);
    const QFont caption = PanelKit::captionFont(font());
    QFont boldCaption = caption;
    boldCaption.setBold(true);
    QFont smallBold = PanelKit::smallCaptionFont(font());
    smallBold.setBold(true);
    // Worked out once per paint and looked up for each item row, rather than once per row.
    const QHash<QUuid, QColor> colors = LayerColors::assignLayerColors(design.layers);

    const int stride = rowHeight() + rowSpacing;
    // Only rows touching the exposed area are drawn. With a step of 38, an area from y = 100 to
    // 200 covers rows 2 to 5. With no rows, last is -1 and the loop does not run.
    const int first = std::max(0, event->rect().top() / stride);
    const int last = std::min(int(rows_.size()) - 1, event->rect().bottom() / stride);
    for (int i = first; i <= last; ++i) {
        const Row& row = rows_[std::size_t(i)];
        const QRect whole = rowRect(i);
        double highlight = 0;
        bool hidden = false;
        QString name;
        QString size;
        if (row.kind == Row::Kind::item) {
            const JobItem& item = design.items[row.item];
            hidden = item.hidden;
            // The primary item gets a stronger tint than the others selected with it; with no
            // primary the optional is empty and equals no id.
            if (primary == item.id)
                highlight = 0.25;
            else if (extra.contains(item.id))
                highlight = 0.15;
            name = item.name;
            size = ObjectListRows::sizeText(item.width, item.height);
        } else {
            hidden = ObjectListRows::allHidden(design, row);
            // Looked up per group and worked out only for groups that get painted; the answer then
            // serves further paints until the model reports a change that clears the hash.
            auto allSelected = groupsSelected_.constFind(row.key);
            if (allSelected == groupsSelected_.constEnd()) {
                allSelected = groupsSelected_.insert(row.key,
                                                     ObjectListRows::allSelected(row, Selection::selectedIndices(model_)));
            }
            if (*allSelected)
                highlight = 0.2;
            name = Groups::groupName(model_, row.key, row.members.size());
            size = groupSizeText(row);
        }
        if (highlight > 0) {
            QColor fill = accent;
            fill.setAlphaF(float(highlight));
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(whole, 6, 6);
        }
        // Eye.
        const QRect eye = eyeRect(i);
        const QIcon eyeIcon = Icons::named(hidden ? u"eye.slash" : u"eye");
        eyeIcon.paint(&painter, QRect(eye.center().x() - 7, eye.center().y() - 7, 14, 14), Qt::AlignCenter,
                      hidden ? QIcon::Disabled : QIcon::Normal);
        if (row.kind == Row::Kind::group) {
            const QRect chevron = disclosureRect(i);
            Icons::named(open_.contains(row.key) ? u"chevron.down" : u"chevron.right")
                .paint(&painter, QRect(chevron.center().x() - 6, chevron.center().y() - 6, 12, 12));
            const QRect symbol(chevron.right() + 1 + 6, whole.center().y() - 7, 14, 14);
            Icons::named(u"square.on.square").paint(&painter, symbol, Qt::AlignCenter, QIcon::Disabled);
        } else {
            const JobItem& item = design.items[row.item];
            const std::optional<Layer> layer = design.layer(item.layerID);
            // An item whose layer is not in the design still gets a dot, in the colour
            // layerColor() gives for no layer.
            QColor dot = layer ? colors.value(layer->id, LayerColors::layerColor(layer, design.layers))
                               : LayerColors::layerColor(std::nullopt, design.layers);
            dot.setAlphaF(hidden ? 0.35f : 1.0f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dot);
            painter.drawEllipse(QRectF(eye.right() + 1 + 6, whole.center().y() - 4, 8, 8));
        }
        const QRect nameArea = nameRect(i);
        // The name is left out while the field lies over it, since the field is slightly inset and
        // the text could show around its edges.
        if (!(renamingID_ && *renamingID_ == row.key)) {
            painter.setFont(font());
            painter.setPen(hidden ? secondary : label);
            painter.drawText(nameArea, Qt::AlignVCenter | Qt::AlignLeft,
                             fontMetrics().elidedText(name, Qt::ElideRight, nameArea.width()));
        }
        // Size text at the right, the sheet badge before it.
        painter.setFont(caption);
        painter.setPen(secondary);
        const int sizeWidth = QFontMetrics(caption).horizontalAdvance(size);
        const QRect sizeArea(whole.right() - padX - sizeWidth, whole.top(), sizeWidth + 1, whole.height());
        painter.drawText(sizeArea, Qt::AlignVCenter | Qt::AlignRight, size);
        if (row.kind == Row::Kind::item && design.items[row.item].sheet) {
            const QString badge = QStringLiteral("S") + QString::number(*design.items[row.item].sheet);
            painter.setFont(smallBold);
            const int badgeWidth = QFontMetrics(smallBold).horizontalAdvance(badge) + 8;
            const int badgeHeight = QFontMetrics(smallBold).height() + 2;
            const QRect capsule(sizeArea.left() - 6 - badgeWidth, whole.center().y() - badgeHeight / 2, badgeWidth,
                                badgeHeight);
            QColor fill = secondary;
            fill.setAlphaF(0.2f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(capsule, badgeHeight / 2.0, badgeHeight / 2.0);
            painter.setPen(label);
            painter.drawText(capsule, Qt::AlignCenter, badge);
        }
    }
}

// The eye is tried first, then the chevron, and only then the row itself, so hiding items or
// opening a group leaves the selection alone. A press in a gap between rows does nothing.
void ObjectList::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    bringRowsUpToDate();
    const int index = rowAt(event->position().toPoint());
    if (index < 0)
        return;
    // A copy, not a reference: setOpen() rebuilds rows_ while it still holds a reference to this
    // row's key.
    const Row row = rows_[std::size_t(index)];
    const Document& design = model_.document();
    if (eyeRect(index).contains(event->position().toPoint())) {
        if (row.kind == Row::Kind::item) {
            const JobItem& item = design.items[row.item];
            Selection(model_).setHidden({item.id}, !item.hidden);
        } else {
            // The group goes one way as a whole: if some members are still shown, all are hidden,
            // and only when all are hidden does the click show them.
            const std::vector<QUuid> ids = ObjectListRows::memberIDs(design, row);
            Selection(model_).setHidden(ItemIDs(ids.begin(), ids.end()), !ObjectListRows::allHidden(design, row));
        }
        return;
    }
    if (row.kind == Row::Kind::group && disclosureRect(index).contains(event->position().toPoint())) {
        setOpen(row.key, !open_.contains(row.key));
        return;
    }
    clickRow(index, event->modifiers());
}

// The modifiers count for item rows only; a click on a group selects its members with the first
// one as primary. That needs a group with at least one member, because front() on an empty vector
// is undefined.
void ObjectList::clickRow(int index, Qt::KeyboardModifiers modifiers)
{
    const Row row = rows_[std::size_t(index)];
    const Document& design = model_.document();
    if (row.kind == Row::Kind::group) {
        const std::vector<QUuid> ids = ObjectListRows::memberIDs(design, row);
        Selection(model_).selectItems(ItemIDs(ids.begin(), ids.end()), ids.front());
        return;
    }
    const QUuid id = design.items[row.item].id;
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) {
        // The toggle is worked out on the full set of selected ids and returns the new primary
        // along with the new set, so both are handed over in one call.
        const ObjectListRows::Toggle toggle = ObjectListRows::toggled(Selection::selectedIDs(model_), id);
        Selection(model_).selectItems(toggle.ids, toggle.primary);
    } else {
        model_.setSelection(id);
    }
}

// The index must be valid and the rows current. Each action captures ids and rows by value,
// because it runs after this returns and rows_ may have been rebuilt by then. The menu deletes
// itself once closed.
QMenu* ObjectList::menuFor(int index)
{
    const Row row = rows_[std::size_t(index)];
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ObjectList> self(this);
    AppModel* model = &model_;
    const Document& design = model_.document();
    if (row.kind == Row::Kind::group) {
        const std::vector<QUuid> ids = ObjectListRows::memberIDs(design, row);
        const ItemIDs members(ids.begin(), ids.end());
        const QUuid primary = ids.front();
        const auto selectGroup = [model, members, primary] { Selection(*model).selectItems(members, primary); };
        menu->addAction(QStringLiteral("Select group"), this, selectGroup);
        menu->addAction(QStringLiteral("Rename…"), this, [this, row] { startRename(row); });
        // Ungrouping and deleting act on the model's selection, not on a given group, so the group
        // is selected first.
        menu->addAction(QStringLiteral("Ungroup"), this, [model, selectGroup] {
            selectGroup();
            Groups(*model).ungroupSelection();
        });
        menu->addAction(QStringLiteral("Delete group"), this, [model, selectGroup] {
            selectGroup();
            ClearAndHistory(*model).deleteSelection();
        });
        return menu;
    }
    const QUuid id = design.items[row.item].id;
    const ItemIDs selected = Selection::selectedIDs(model_);
    // On an item that is part of a larger selection the menu acts on the whole selection; on any
    // other item it acts on that one alone. With three items selected, one of them offers
    // "Duplicate 3 objects", while an unselected fourth offers plain "Duplicate".
    if (selected.size() >= 2 && selected.contains(id)) {
        const QString count = QString::number(selected.size());
        menu->addAction(QStringLiteral("Duplicate %1 objects").arg(count), this,
                        [model] { Duplication(*model).duplicateSelection(); });
        if (Groups::canGroup(model_))
            menu->addAction(QStringLiteral("Group"), this, [model] { Groups(*model).groupSelection(); });
        if (Groups::canUngroup(model_))
            menu->addAction(QStringLiteral("Ungroup"), this, [model] { Groups(*model).ungroupSelection(); });
        menu->addAction(QStringLiteral("Delete %1 objects").arg(count), this,
                        [model] { ClearAndHistory(*model).deleteSelection(); });
        return menu;
    }
    menu->addAction(QStringLiteral("Rename…"), this, [this, row] { startRename(row); });
    menu->addAction(QStringLiteral("Duplicate"), this, [model, id] { Copies(*model).duplicateItem(id); });
    // deleteSelection() takes no id, so this item has to become the selection first.
    menu->addAction(QStringLiteral("Delete"), this, [model, id] {
        model->setSelection(id);
        ClearAndHistory(*model).deleteSelection();
    });
    return menu;
}

void ObjectList::contextMenuEvent(QContextMenuEvent* event)
{
    bringRowsUpToDate();
    const int index = rowAt(event->pos());
    if (index < 0)
        return;
    // popup() returns at once rather than waiting for a choice, which is why the menu is on the
    // heap and frees itself.
    menuFor(index)->popup(event->globalPos());
}

// The id and the group flag are both set before placeRenameField(), which finds the row by them. A
// group without a name starts with an empty field, which shows the placeholder.
void ObjectList::startRename(const Row& row)
{
    const Document& design = model_.document();
    renamingGroup_ = row.kind == Row::Kind::group;
    renameField_->setText(renamingGroup_ ? design.groupName(row.key).value_or(QString()) : design.items[row.item].name);
    renamingID_ = row.key;
    placeRenameField();
    update();
    // Focus is taken only once control is back in the event loop. The field may be gone or the
    // rename over by then, so both are checked.
    QTimer::singleShot(0, renameField_, [field = QPointer<QLineEdit>(renameField_), this] {
        if (field && renamingID_) {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        }
    });
}

// Reached by Return and by the field losing focus. An empty renamingID_ means the rename has
// already ended, and the call does nothing.
void ObjectList::commitRename()
{
    if (!renamingID_)
        return;
    const QUuid id = *renamingID_;
    const bool group = renamingGroup_;
    const QString draft = renameField_->text();
    // Reset before the document changes and the field hides: hiding a focused field sends
    // FocusOut, and eventFilter() would otherwise commit a second time.
    renamingID_.reset();
    Document design = model_.documentToEdit();
    if (group) {
        design.setGroupName(draft, id);
        model_.setDocument(design);
    } else {
        // An item keeps its old name when the trimmed draft is empty, and nothing is stored if the
        // item has gone from the design meanwhile. A group's draft is passed to setGroupName() as
        // typed.
        const QString name = LayerRowValues::trimmedName(draft);
        auto found = std::find_if(design.items.begin(), design.items.end(), [&id](const JobItem& i) { return i.id == id; });
        if (!name.isEmpty() && found != design.items.end()) {
            found->name = name;
            model_.setDocument(design);
        }
    }
    placeRenameField();
    update();
}

void ObjectList::cancelRename()
{
    // Ended before the field hides, so that the focus leaving it commits nothing.
    renamingID_.reset();
    placeRenameField();
    update();
}

// Gives -1 when no rename runs or its row is not listed. The kind must match as well as the key,
// so a group row and an item row are not taken for each other.
int ObjectList::indexOfRenamed() const
{
    if (!renamingID_)
        return -1;
    for (int i = 0; i < int(rows_.size()); ++i) {
        const Row& row = rows_[std::size_t(i)];
        if (row.key == *renamingID_ && (row.kind == Row::Kind::group) == renamingGroup_)
            return i;
    }
    return -1;
}

// Moves the field over the row's name, or hides it when there is no such row. Called after
// anything that may start, end or shift a rename.
void ObjectList::placeRenameField()
{
    const int index = indexOfRenamed();
    if (index < 0) {
        if (renameField_->isVisible())
            renameField_->hide();
        return;
    }
    const QRect area = nameRect(index);
    renameField_->setGeometry(area.adjusted(-2, 1, 0, -1));
    if (!renameField_->isVisible())
        renameField_->show();
}

void ObjectList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width changes nameRect(), and that reads the document through the rows, so they are
    // renewed before the field is moved.
    bringRowsUpToDate();
    placeRenameField();
}

// Escape is swallowed here, so the field does not handle it as well. FocusOut commits but is still
// passed on, because the line edit needs it for its own state.
bool ObjectList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == renameField_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancelRename();
            return true;
        }
        if (event->type() == QEvent::FocusOut && renamingID_)
            commitRename();
    }
    return QWidget::eventFilter(watched, event);
}

// Relies on rows that are already current, since it is const and cannot renew them; event() does
// that before calling.
QString ObjectList::toolTipAt(const QPoint& point) const
{
    const int index = rowAt(point);
    if (index < 0)
        return QString();
    const Row& row = rows_[std::size_t(index)];
    const Document& design = model_.document();
    if (eyeRect(index).contains(point)) {
        return eyeTip(row.kind == Row::Kind::item ? design.items[row.item].hidden
                                                  : ObjectListRows::allHidden(design, row));
    }
    if (row.kind == Row::Kind::group && disclosureRect(index).contains(point)) {
        return open_.contains(row.key) ? QStringLiteral("Hide what's in this group")
                                       : QStringLiteral("Show what's in this group");
    }
    // Everything to the right of the name counts, so the size text shows the sheet tip as well as
    // the badge.
    if (row.kind == Row::Kind::item && design.items[row.item].sheet && point.x() > nameRect(index).right())
        return QStringLiteral("On sheet %1").arg(*design.items[row.item].sheet);
    return QString();
}

bool ObjectList::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        bringRowsUpToDate();
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = toolTipAt(help->pos());
        // An empty text means that nothing at this point has a tip, so one left over from another
        // spot is taken down.
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

} // namespace kc
