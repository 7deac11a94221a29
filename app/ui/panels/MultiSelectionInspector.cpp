/*
 * Builds the panel for several selected items once and then keeps it in step with the model.
 * refresh() reads the selection and its group from the model and sets titles, captions, visibility
 * and enabled states from them. The buttons keep no data of their own: a click hands model_ to an
 * editing helper such as Groups, Arrangement or ClearAndHistory, which acts on the selection of
 * that moment. group_ID_ is the state shared between the two sides, set by refresh() and used when
 * the name is edited. The handlers do not refresh the panel, so refresh() has to be called after
 * the model changes.
 */
#include "app/ui/panels/MultiSelectionInspector.h"

#include "app/model/editing/Arrangement.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/DesignTools.h"
#include "app/model/editing/Groups.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/TextOnShape.h"
#include "app/ui/panels/InspectorSections.h"
#include "app/ui/shell/Icons.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/MenuTable.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kc {

namespace {

// "(Ctrl+G)": the shortcut the window's menu gives the command, as the platform writes it. A key
// that another handler owns is only written after the row's title, not set on the action.
QString shortcutText(const MenuRegistry* menus, QKeySequence fallback, const char* id)
{
    // Tries the action's real shortcut first, then the one written in its title, and ends at the
    // fallback. The fallback also serves when there is no registry or it has no action for the id.
    if (menus) {
        if (QAction* action = menus->action(QString::fromLatin1(id))) {
            if (!action->shortcut().isEmpty())
                return action->shortcut().toString(QKeySequence::NativeText);
            // Takes what follows the first tab: "Group\tCtrl+G" gives "Ctrl+G". A title without a
            // tab gives an empty string and falls through to the fallback.
            if (const QString shown = action->text().section(QLatin1Char('\t'), 1); !shown.isEmpty())
                return shown;
        }
    }
    return fallback.toString(QKeySequence::NativeText);
}

} // namespace

// Several texts are left empty here, such as the selection's title, its caption and the label of
// the delete button; the refresh() at the end fills them in, so it has to come after all widgets
// exist. The shortcuts in the tooltips are read once, during construction.
MultiSelectionInspector::MultiSelectionInspector(AppModel& model, const MenuRegistry* menus, QWidget* parent)
    : QWidget(parent), model_(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    selection_ = new InspectorSection(QString(), this);
    name_ = new QLineEdit(selection_);
    name_->setAccessibleName(QStringLiteral("Name"));
    selection_->body()->addWidget(name_);
    caption_ = PanelKit::note(QString(), PanelKit::captionFont(font()), selection_);
    selection_->body()->addWidget(caption_);
    auto* groupRow = new QHBoxLayout;
    group_ = new QPushButton(Icons::named(u"square.on.square"), QStringLiteral("Group"), selection_);
    group_->setToolTip(QStringLiteral("Keep these together: they select and move as one (%1)")
                           .arg(shortcutText(menus, QKeySequence(Qt::CTRL | Qt::Key_G), MenuItems::group)));
    ungroup_ = new QPushButton(Icons::named(u"square.on.square.dashed"), QStringLiteral("Ungroup"), selection_);
    ungroup_->setToolTip(QStringLiteral("Separate them again (%1)")
                             .arg(shortcutText(menus, QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_G), MenuItems::ungroup)));
    groupRow->addWidget(group_);
    groupRow->addWidget(ungroup_);
    groupRow->addStretch(1);
    selection_->body()->addLayout(groupRow);
    center_ = new QPushButton(Icons::named(u"square.dashed.inset.filled"), QStringLiteral("Center on bed"), selection_);
    selection_->body()->addWidget(center_, 0, Qt::AlignLeft);
    column->addWidget(selection_);

    copies_ = new CopiesSection(model, this);
    column->addWidget(copies_);
    size_ = new SizeSection(model, this);
    column->addWidget(size_);

    text_ = new InspectorSection(QStringLiteral("Text"), this);
    putOnShape_ = new QPushButton(Icons::named(u"textformat.abc.dottedunderline"), QStringLiteral("Put text on shape"), text_);
    putOnShape_->setToolTip(QStringLiteral("The text follows the shape's outline: round a circle, along a line or a curve"));
    text_->body()->addWidget(putOnShape_, 0, Qt::AlignLeft);
    text_->body()->addWidget(PanelKit::note(
        QStringLiteral("A line you drew becomes a Guide: it stays on the bed but doesn't burn. Burn as changes that."),
        PanelKit::captionFont(font()), text_));
    column->addWidget(text_);

    auto* lineUp = new InspectorSection(QStringLiteral("Line up"), this);
    auto* alignRow = new QHBoxLayout;
    alignRow->setSpacing(6);
    struct Choice {
        const char* title;
        QStringView symbol;
        Arrangement::Alignment alignment;
    };
    // The order matters: the first three entries align side to side, the last three front to back,
    // and the loop puts the divider before index 3. lineUp_ keeps the buttons in the same order.
    const Choice choices[6] = {
        {"Left edges", u"align.horizontal.left", Arrangement::Alignment::left},
        {"Centres, side to side", u"align.horizontal.center", Arrangement::Alignment::centerX},
        {"Right edges", u"align.horizontal.right", Arrangement::Alignment::right},
        {"Back edges (top)", u"align.vertical.top", Arrangement::Alignment::top},
        {"Centres, front to back", u"align.vertical.center", Arrangement::Alignment::centerY},
        {"Front edges (bottom)", u"align.vertical.bottom", Arrangement::Alignment::bottom},
    };
    for (int i = 0; i < 6; ++i) {
        if (i == 3) {
            auto* divider = new QFrame(lineUp);
            divider->setFrameShape(QFrame::VLine);
            divider->setFixedHeight(18);
            alignRow->addWidget(divider);
        }
        auto* button = new QToolButton(lineUp);
        button->setIcon(Icons::named(choices[i].symbol));
        button->setToolTip(QString::fromUtf8(choices[i].title));
        button->setAccessibleName(QString::fromUtf8(choices[i].title));
        // Copied out of the table because the click handler outlives it; choices is gone when the
        // constructor returns.
        const Arrangement::Alignment alignment = choices[i].alignment;
        connect(button, &QToolButton::clicked, this,
                [this, alignment] { DesignTools::alignSelectionAction(model_, alignment); });
        alignRow->addWidget(button);
        lineUp_[i] = button;
    }
    alignRow->addStretch(1);
    lineUp->body()->addLayout(alignRow);
    // The two buttons share a widget of their own, so refresh() enables or disables both with one
    // call and one tooltip serves the pair.
    spacing_ = new QWidget(lineUp);
    auto* spaceRow = new QHBoxLayout(spacing_);
    spaceRow->setContentsMargins(0, 0, 0, 0);
    spaceRow->setSpacing(6);
    spacing_->setToolTip(QStringLiteral("Equal gaps between three or more objects"));
    const char* spaceTitles[2] = {"Space evenly side to side", "Space evenly front to back"};
    const QStringView spaceSymbols[2] = {u"distribute.horizontal.center", u"distribute.vertical.center"};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QToolButton(spacing_);
        button->setIcon(Icons::named(spaceSymbols[i]));
        button->setAccessibleName(QString::fromUtf8(spaceTitles[i]));
        // Index 0 is side to side and passes true; index 1 is front to back and passes false. The
        // index is captured by value, as the loop variable does not last.
        connect(button, &QToolButton::clicked, this, [this, i] { Arrangement(model_).spaceEvenly(i == 0); });
        spaceRow->addWidget(button);
        spaceButtons_[i] = button;
    }
    spaceRow->addStretch(1);
    lineUp->body()->addWidget(spacing_);
    lineUpCaption_ = PanelKit::note(QString(), PanelKit::captionFont(font()), lineUp);
    lineUp->body()->addWidget(lineUpCaption_);
    column->addWidget(lineUp);

    auto* outline = new InspectorSection(QStringLiteral("Cut outline"), this);
    box_ = new BoxAroundButton(model, 2, outline);
    outline->body()->addWidget(box_);
    column->addWidget(outline);

    delete_ = new QPushButton(this);
    QPalette palette = delete_->palette();
    palette.setColor(QPalette::ButtonText, QColor(0xd7, 0x2c, 0x2c));
    delete_->setPalette(palette);
    column->addWidget(delete_);

    // Each edit of the text goes to the design at once, without waiting for Return. textEdited
    // stays silent for setText(), so the name that refresh() puts in the field is not written
    // back.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Empty when the selection is not one group; there is then no name to store.
        if (!group_ID_)
            return;
        // The name is set on a local Document, and the model learns of it through setDocument().
        Document design = model_.documentToEdit();
        design.setGroupName(text, *group_ID_);
        model_.setDocument(design);
    });
    connect(group_, &QPushButton::clicked, this, [this] { Groups(model_).groupSelection(); });
    connect(ungroup_, &QPushButton::clicked, this, [this] { Groups(model_).ungroupSelection(); });
    connect(center_, &QPushButton::clicked, this, [this] {
        // There are no bounds when nothing can be measured, and then nothing moves.
        const std::optional<Rect> bounds = Selection::selectionBounds(model_);
        if (!bounds)
            return;
        const MachineProfile& profile = model_.profile();
        // Moves by the distance between the two centres. On a bed 400 wide, a selection whose
        // middle lies at 150 moves by 200 - 150 = 50 along x; a middle at 260 gives -60. The same
        // is done for the height along y.
        Arrangement(model_).moveSelection(profile.workWidth * 0.5 - bounds->midX(),
                                          profile.workHeight * 0.5 - bounds->midY());
    });
    connect(putOnShape_, &QPushButton::clicked, this, [this] { TextOnShape(model_).putTextOnShape(); });
    connect(delete_, &QPushButton::clicked, this, [this] { ClearAndHistory(model_).deleteSelection(); });
    refresh();
}

void MultiSelectionInspector::refresh()
{
    const std::size_t n = Selection::selectedIndices(model_).size();
    // Set again on each refresh, also to empty. A group id kept from an earlier selection would
    // let the name handler rename a group that is no longer selected.
    group_ID_ = Groups::selectedGroupID(model_);
    const bool grouped = group_ID_.has_value();
    const QString count = QString::number(n);
    selection_->setTitle(grouped ? QStringLiteral("Group") : QStringLiteral("%1 objects selected").arg(count));
    name_->setVisible(grouped);
    if (grouped) {
        // A group without a name gives an empty string, so the field shows the placeholder, for
        // instance "Group of 3". While the user types "Box " and "Box" is stored, the field is
        // left as it is; setting the text would drop the space and move the cursor to the end.
        const QString stored = model_.document().groupName(*group_ID_).value_or(QString());
        name_->setPlaceholderText(QStringLiteral("Group of %1").arg(count));
        // A focused field keeps what the user typed while it says the same as the stored name
        // (a space typed before the next word is not stored).
        if (!(name_->hasFocus() && name_->text().trimmed() == stored) && name_->text() != stored)
            name_->setText(stored);
    }
    PanelKit::setTextIfChanged(
        caption_, grouped ? QStringLiteral("%1 objects that select and move as one. Drag any of them to move the group.").arg(count)
                          : QStringLiteral("Drag any of them to move them together. Shift-click to add or remove one."));
    group_->setEnabled(Groups::canGroup(model_));
    ungroup_->setEnabled(Groups::canUngroup(model_));
    copies_->refresh();
    size_->refresh();
    // Shown only while the selection offers a text together with a shape for it to follow.
    text_->setVisible(TextOnShape::textAndShapeInSelection(model_).has_value());
    // Even gaps need two outer objects and at least one between them, hence three. The count is of
    // units to arrange, not of n, the number of selected items, so many items do not by themselves
    // enable the buttons.
    spacing_->setEnabled(Arrangement::arrangeUnitCount(model_, 3) >= 3);
    PanelKit::setTextIfChanged(lineUpCaption_, grouped ? QStringLiteral("A group lines up with the bed.")
                                                       : QStringLiteral("Lines up with the outermost object. Groups stay together."));
    box_->refresh();
    PanelKit::setTextIfChanged(delete_, grouped ? QStringLiteral("Delete group") : QStringLiteral("Delete %1 objects").arg(count));
}

} // namespace kc
