/*
 * Fills a scroll area with one of three forms, depending on the selection: several items, a single
 * item, or nothing selected. A change in the watched model fields runs refresh, which reduces the
 * selection to a small Choice and compares it with the one the form was built for. A different
 * Choice tears the form down and builds a new one; an equal one only updates values in place
 * through reconcile, so the widgets survive. Edits go the other way, from a button or field signal
 * to the model's editing helpers, and come back to the form through the next refresh. Text still
 * being typed has to be flushed before its section goes away, both on a rebuild and on
 * destruction.
 */
#include "app/ui/panels/InspectorView.h"

#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/Copies.h"
#include "app/model/editing/DesignTools.h"
#include "app/model/editing/Groups.h"
#include "app/model/editing/Selection.h"
#include "app/ui/editing/PackPiecesButton.h"
#include "app/ui/machine/MachinePanel.h"
#include "app/ui/panels/InspectorSections.h"
#include "app/ui/panels/MultiSelectionInspector.h"
#include "app/ui/shell/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kc {

namespace {

using Field = AppModel::Field;

// One factory shared by all inspectors. As a function-local static it is created on first use, so
// it can be set or read at any point of start-up.
InspectorView::PhotoSection& photoFactory()
{
    static InspectorView::PhotoSection make;
    return make;
}

// Two or more selected items in the design. Only items count: an undo can take away items
// whose ids the selection still holds, and one item left must not read "1 objects selected".
bool severalSelected(const AppModel& model)
{
    // The cheap test comes first: no extra ids, or just the primary's own id again, can't be two
    // items. Beyond that the ids are checked against the design. With primary A and extra {A, B},
    // where an undo removed B, the loop finds only A, found stays at 1 and the answer is false.
    const std::optional<QUuid>& primary = model.selection();
    const ItemIDs& extra = model.extraSelection();
    if (extra.isEmpty() || (extra.size() == 1 && extra.contains(primary.value_or(QUuid()))))
        return false;
    int found = 0;
    for (const JobItem& item : model.document().items) {
        // An item that is both primary and extra counts once, because the test runs once per item.
        // The increment is reached only on a match, and the second match ends the walk.
        if ((item.id == primary || extra.contains(item.id)) && ++found == 2)
            return true;
    }
    return false;
}

// The position of the item's content type among the alternatives it can hold. It goes into the
// Choice, so an item that keeps its id but changes its type gets a new form.
int kindOf(const JobItem& item)
{
    return int(item.content.index());
}

// The button shows no text, so the title has to serve as both the tooltip and the name for screen
// readers.
QToolButton* iconButton(const QString& title, QStringView symbol, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(Icons::named(symbol));
    button->setToolTip(title);
    button->setAccessibleName(title);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

} // namespace

// Takes effect at the next build of a single-item form; a form already on screen stays as it is.
void InspectorView::setPhotoSection(PhotoSection make)
{
    photoFactory() = std::move(make);
}

InspectorView::InspectorView(AppModel& model, const MenuRegistry* menus, QWidget* parent)
    : QScrollArea(parent), model_(model), menus_(menus)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(260);
    refresh_ = new PanelKit::Refresh(model, {Field::document, Field::selection, Field::extraSelection,
                                             Field::editingPointsID, Field::profile},
                                     [this] { refresh(); }, this);
    // The first form is built here directly, without waiting for a model change.
    refresh();
}

// Runs while the child widgets still exist, since Qt deletes them only later, in the base class
// destructors. This is the last chance to send words still waiting in the text editor.
InspectorView::~InspectorView()
{
    if (object_)
        object_->flush();
}

QLabel* InspectorView::hint() const
{
    return hint_;
}

InspectorSection* InspectorView::wholeDesign() const
{
    return wholeDesign_;
}

PackPiecesButton* InspectorView::designPackButton() const
{
    return designPack_;
}

ObjectSection* InspectorView::objectSection() const
{
    return object_;
}

InspectorSection* InspectorView::arrangeSection() const
{
    return arrange_;
}

SizeSection* InspectorView::sizeSection() const
{
    return size_;
}

PanelKit::NumberField* InspectorView::angleField() const
{
    return angle_;
}

PanelKit::NumberField* InspectorView::xField() const
{
    return x_;
}

PanelKit::NumberField* InspectorView::yField() const
{
    return y_;
}

QPushButton* InspectorView::ungroupButton() const
{
    return ungroup_;
}

CopiesSection* InspectorView::copiesSection() const
{
    return copies_;
}

CutOutlineSection* InspectorView::cutOutlineSection() const
{
    return cutOutline_;
}

// Set only for an image item, and only when a factory was supplied.
QWidget* InspectorView::photoSection() const
{
    return photo_;
}

QPushButton* InspectorView::deleteButton() const
{
    return delete_;
}

MultiSelectionInspector* InspectorView::multi() const
{
    return multi_;
}

// Queues a refresh and runs it at once, for callers that need the form to match the model on
// return.
void InspectorView::refreshNow()
{
    refresh_->schedule();
    refresh_->flush();
}

void InspectorView::refresh()
{
    // Holds only what decides which widgets exist. Values such as position or angle stay out, so
    // dragging an item updates its fields without a rebuild.
    Choice choice;
    std::optional<JobItem> item;
    if (severalSelected(model_)) {
        choice.content = Content::multi;
    } else if ((item = Selection::selectedItem(model_))) {
        choice.content = Content::single;
        choice.id = item->id;
        choice.kind = kindOf(*item);
    } else {
        choice.hasItems = !model_.document().items.empty();
    }
    // The first pass has to build even if the new choice equals the initial choice_, as there are
    // no widgets to update yet.
    if (!built_ || !(choice == choice_)) {
        // Stored before building: buildNone reads choice_.hasItems, and buildSingle ends in
        // reconcile, which switches on choice_.content.
        choice_ = choice;
        build(choice, item);
        built_ = true;
        return;
    }
    reconcile(item);
}

void InspectorView::clearContent()
{
    if (!body_)
        return;
    // A field the user is still in is dropped, not committed: the content goes away because the
    // selection or the design changed under it.
    for (auto* field : body_->findChildren<PanelKit::NumberField*>())
        field->blockSignals(true);
    // Unlike a half-typed number, waiting text is kept: it is sent to the model while the section
    // is still alive.
    if (object_)
        object_->flush();
    // takeWidget hands ownership back, so the old form must be deleted here. Deletion waits for
    // the event loop because the rebuild may have been started by a signal from one of the form's
    // own children.
    QWidget* old = takeWidget();
    old->hide();
    old->deleteLater();
    body_ = nullptr;
}

void InspectorView::build(const Choice& choice, const std::optional<JobItem>& item)
{
    clearContent();
    body_ = new QWidget;
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(12);
    switch (choice.content) {
    case Content::multi:
        multi_ = new MultiSelectionInspector(model_, menus_, body_);
        column->addWidget(multi_);
        break;
    case Content::single:
        buildSingle(*item);
        break;
    case Content::none:
        buildNone();
        break;
    }
    column->addStretch(1);
    // Handed over last, with the layout already in place; the scroll area then owns the form.
    setWidget(body_);
}

void InspectorView::buildNone()
{
    auto* column = static_cast<QVBoxLayout*>(body_->layout());
    hint_ = new QLabel(QStringLiteral("Select an object to edit it."), body_);
    QPalette palette = hint_->palette();
    palette.setColor(QPalette::WindowText, PanelKit::secondaryColor(*hint_));
    hint_->setPalette(palette);
    hint_->setWordWrap(true);
    column->addWidget(hint_);
    if (!choice_.hasItems)
        return;
    wholeDesign_ = new InspectorSection(QStringLiteral("Whole design"), body_);
    auto* turns = new QHBoxLayout;
    auto* left = new QPushButton(Icons::named(u"rotate.left"), QStringLiteral("Rotate 90° left"), wholeDesign_);
    auto* right = new QPushButton(Icons::named(u"rotate.right"), QStringLiteral("Rotate 90° right"), wholeDesign_);
    turns->addWidget(left);
    turns->addWidget(right);
    turns->addStretch(1);
    wholeDesign_->body()->addLayout(turns);
    wholeDesign_->body()->addWidget(
        PanelKit::note(QStringLiteral("Turns everything together, keeping the layout. Then Center design here and Frame."),
                       PanelKit::captionFont(font()), wholeDesign_));
    connect(left, &QPushButton::clicked, this, [this] { Copies(model_).rotateDesign(90); });
    connect(right, &QPushButton::clicked, this, [this] { Copies(model_).rotateDesign(-90); });
    // The Choice records only whether there are items, not how many, so reconcile watches for this
    // threshold being crossed.
    if (model_.document().items.size() >= 2) {
        designPack_ = new PackPiecesButton(model_, QStringLiteral("Pack the pieces…"), false, wholeDesign_);
        wholeDesign_->body()->addWidget(designPack_, 0, Qt::AlignLeft);
    }
    column->addWidget(wholeDesign_);
}

void InspectorView::buildSingle(const JobItem& item)
{
    auto* column = static_cast<QVBoxLayout*>(body_->layout());
    object_ = new ObjectSection(model_, item, body_);
    column->addWidget(object_);

    arrange_ = new InspectorSection(QStringLiteral("Arrange"), body_);
    auto* turns = new QHBoxLayout;
    turns->setSpacing(6);
    auto* rotate = iconButton(QStringLiteral("Rotate 90°"), u"rotate.right", arrange_);
    auto* flipX = iconButton(QStringLiteral("Flip ↔︎"), u"arrow.left.and.right.righttriangle.left.righttriangle.right", arrange_);
    auto* flipY = iconButton(QStringLiteral("Flip ↕︎"), u"arrow.up.and.down.righttriangle.up.righttriangle.down", arrange_);
    turns->addWidget(rotate);
    turns->addWidget(flipX);
    turns->addWidget(flipY);
    turns->addStretch(1);
    arrange_->body()->addLayout(turns);
    auto* angleBox = new QWidget(arrange_);
    auto* angleRow = new QHBoxLayout(angleBox);
    angleRow->setContentsMargins(0, 0, 0, 0);
    angleRow->setSpacing(4);
    angle_ = new PanelKit::NumberField(1, angleBox);
    angle_->setAccessibleName(QStringLiteral("Angle"));
    angle_->setFixedWidth(60);
    angleRow->addWidget(angle_);
    angleRow->addWidget(new QLabel(QStringLiteral("°"), angleBox));
    arrange_->body()->addWidget(formRow(QStringLiteral("Angle"), angleBox, arrange_));
    laser_ = new CenterOnLaserButton(model_, arrange_);
    arrange_->body()->addWidget(laser_, 0, Qt::AlignLeft);
    auto* center = new QPushButton(Icons::named(u"square.dashed.inset.filled"), QStringLiteral("Center on bed"), arrange_);
    arrange_->body()->addWidget(center, 0, Qt::AlignLeft);
    ungroup_ = new QPushButton(Icons::named(u"square.on.square.dashed"), QStringLiteral("Take out of its group"), arrange_);
    arrange_->body()->addWidget(ungroup_, 0, Qt::AlignLeft);
    column->addWidget(arrange_);

    size_ = new SizeSection(model_, body_);
    column->addWidget(size_);

    auto* position = new InspectorSection(QStringLiteral("Position (mm from front-left)"), body_);
    x_ = new PanelKit::NumberField(2, position);
    x_->setAccessibleName(QStringLiteral("X"));
    y_ = new PanelKit::NumberField(2, position);
    y_->setAccessibleName(QStringLiteral("Y"));
    position->body()->addWidget(formRow(QStringLiteral("X"), x_, position));
    position->body()->addWidget(formRow(QStringLiteral("Y"), y_, position));
    column->addWidget(position);

    copies_ = new CopiesSection(model_, body_);
    column->addWidget(copies_);
    // The distance is passed by reference to the inspector's own member, so it outlives this
    // section and carries over to the next item's form.
    cutOutline_ = new CutOutlineSection(model_, outlineDistance_, body_);
    column->addWidget(cutOutline_);

    // The photo tools' place: only for a picture.
    if (item.isImage() && photoFactory()) {
        // The factory may return null, and then no photo section is added. Since reconcile doesn't
        // touch this widget, it has to follow changes to the item by itself.
        photo_ = photoFactory()(model_, item.id, body_);
        if (photo_)
            column->addWidget(photo_);
    }

    delete_ = new QPushButton(QStringLiteral("Delete"), body_);
    QPalette palette = delete_->palette();
    palette.setColor(QPalette::ButtonText, QColor(0xd7, 0x2c, 0x2c));
    delete_->setPalette(palette);
    column->addWidget(delete_);

    // The handlers outlive the item reference, so they capture the id by value. Another item
    // selected means another Choice and a new form, so each set of fields writes to the item it
    // was built for.
    const QUuid id = item.id;
    connect(rotate, &QToolButton::clicked, this, [this] { Copies(model_).rotateSelectedItem(90); });
    connect(flipX, &QToolButton::clicked, this, [this] { DesignTools::flipSelectionHorizontally(model_); });
    connect(flipY, &QToolButton::clicked, this, [this] { DesignTools::flipSelectionVertically(model_); });
    connect(angle_, &PanelKit::NumberField::committed, this,
            [this, id](double value) { writeItemField(model_, id, [&](JobItem& item) { item.rotation = value; }); });
    connect(x_, &PanelKit::NumberField::committed, this,
            [this, id](double value) { writeItemField(model_, id, [&](JobItem& item) { item.x = value; }); });
    connect(y_, &PanelKit::NumberField::committed, this,
            [this, id](double value) { writeItemField(model_, id, [&](JobItem& item) { item.y = value; }); });
    connect(center, &QPushButton::clicked, this, [this] { Copies(model_).centerSelectedItemOnBed(); });
    connect(ungroup_, &QPushButton::clicked, this, [this] { Groups(model_).ungroupSelection(); });
    connect(delete_, &QPushButton::clicked, this, [this] { ClearAndHistory(model_).deleteSelection(); });
    // The number fields were created without values; this fills them and sets the visibility of
    // the group button.
    reconcile(item);
}

void InspectorView::reconcile(const std::optional<JobItem>& item)
{
    switch (choice_.content) {
    case Content::multi:
        if (multi_)
            multi_->refresh();
        break;
    case Content::single:
        // There is nothing to show without an item; refresh chooses the single form only together
        // with one.
        if (!item)
            return;
        object_->refresh(*item);
        showNumber(angle_, item->rotation);
        // Joining or leaving a group doesn't change the Choice, so the button is shown or hidden
        // here.
        ungroup_->setVisible(item->groupID.has_value());
        if (laser_)
            laser_->refresh();
        size_->refresh();
        showNumber(x_, item->x);
        showNumber(y_, item->y);
        copies_->refresh();
        cutOutline_->refresh();
        break;
    case Content::none:
        if (wholeDesign_) {
            // Adding a second item to a design of one leaves hasItems true and the Choice equal,
            // yet the pack button is now needed: several is true, designPack_ is unset, and the
            // form is rebuilt. Dropping from two items to one triggers a rebuild the same way.
            const bool several = model_.document().items.size() >= 2;
            if (several != bool(designPack_)) {
                Choice again = choice_;
                // No item is needed, because build reads it only for the single form.
                build(again, std::nullopt);
            }
        }
        break;
    }
}

} // namespace kc
