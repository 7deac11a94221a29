/*
 * Builds the inspector's sections and keeps them in step with the model. Control runs in a loop: a
 * handler writes to the model or to the stored defaults, and refresh copies that state back into
 * the widgets. Object edits change a copy of the item and hand it over through Selection, while
 * other buttons call editing commands. Some Qt setters emit the signal a user's change does, so
 * refresh blocks it or the handler listens to a user-only one. The constructors that take a model
 * end with a refresh, so their widgets must exist by then.
 */
#include "app/ui/panels/InspectorSections.h"

#include "app/model/core/Defaults.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/Arrangement.h"
#include "app/model/editing/BurnAs.h"
#include "app/model/editing/BurnModes.h"
#include "app/model/editing/Copies.h"
#include "app/model/editing/CutLines.h"
#include "app/model/editing/Duplication.h"
#include "app/model/editing/Packing.h"
#include "app/model/editing/PointEditing.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/TextItems.h"
#include "app/model/editing/TextOnShape.h"
#include "app/model/panels/FontFaces.h"
#include "app/model/panels/InspectorTexts.h"
#include "app/ui/editing/PackPiecesButton.h"
#include "app/ui/panels/FontFamilyPicker.h"
#include "app/ui/panels/TextContentEditor.h"
#include "app/ui/shell/Icons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace kc {

namespace {

// The position in this array is the segment number of the "Burn as" control. The labels, the click
// handler and refresh all go through it, so a reordering here carries over to all three.
constexpr BurnAs burnAsOrder[] = {BurnAs::fill, BurnAs::outline, BurnAs::cut, BurnAs::guide};

QLabel* secondaryLabel(const QString& text, QWidget* parent, bool caption = false)
{
    auto* label = new QLabel(text, parent);
    if (caption)
        label->setFont(PanelKit::captionFont(label->font()));
    // The palette is copied and changed in the text role alone, so the label's other colours stay
    // as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, PanelKit::secondaryColor(*label));
    label->setPalette(palette);
    return label;
}

QPushButton* symbolButton(const QString& title, QStringView symbol, QWidget* parent)
{
    auto* button = new QPushButton(Icons::named(symbol), title, parent);
    button->setAccessibleName(title);
    return button;
}

// Searches the items in order and returns a copy of the match. Changing the result leaves the
// document alone until the item is handed back, and an id that is no longer there gives nullopt.
std::optional<JobItem> documentItem(const AppModel& model, const QUuid& id)
{
    for (const JobItem& item : model.document().items) {
        if (item.id == id)
            return item;
    }
    return std::nullopt;
}

} // namespace

// ---- InspectorSection

InspectorSection::InspectorSection(const QString& title, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    title_ = PanelKit::heading(title, this);
    // An empty title hides the heading, and a hidden widget takes no room in the column, so the
    // plate then starts at the top. setTitle keeps to the same rule.
    title_->setVisible(!title.isEmpty());
    column->addWidget(title_);
    auto* plate = new QFrame(this);
    plate->setFrameShape(QFrame::StyledPanel);
    plate->setAutoFillBackground(true);
    plate->setBackgroundRole(QPalette::Base);
    // This is the layout that body() rows go into. It lies inside the framed plate, while the
    // heading stays outside it in the outer column.
    body_ = new QVBoxLayout(plate);
    body_->setContentsMargins(8, 8, 8, 8);
    body_->setSpacing(6);
    column->addWidget(plate);
}

void InspectorSection::setTitle(const QString& title)
{
    PanelKit::setTextIfChanged(title_, title);
    title_->setVisible(!title.isEmpty());
}

QWidget* formRow(const QString& label, QWidget* content, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* title = new QLabel(label, row);
    title->setBuddy(content);
    layout->addWidget(title);
    layout->addStretch(1);
    layout->addWidget(content);
    return row;
}

QWidget* stackedRow(const QString& label, QWidget* content, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    auto* title = new QLabel(label, row);
    title->setBuddy(content);
    layout->addWidget(title);
    layout->addWidget(content);
    return row;
}

// A QCheckBox cannot wrap its own text, so the box is left bare and a word-wrapping label stands
// beside it. The title is set as the accessible name because the box has no text to be announced.
// The returned box is a child of the row, so a caller reaches the whole row through
// parentWidget().
QCheckBox* wrappingSwitch(const QString& title, QWidget* parent, QLayout* into)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* box = new QCheckBox(row);
    box->setAccessibleName(title);
    layout->addWidget(box, 0, Qt::AlignTop);
    auto* text = new QLabel(title, row);
    text->setWordWrap(true);
    text->setBuddy(box);
    layout->addWidget(text, 1);
    into->addWidget(row);
    return box;
}

// Works on a copy found by id, so the change starts from the item as the document has it now and
// not from a section's older copy. If the id is gone, the change function is not called and
// nothing is written.
void writeItemField(AppModel& model, const QUuid& id, const std::function<void(JobItem&)>& change)
{
    std::optional<JobItem> item = documentItem(model, id);
    if (!item)
        return;
    change(*item);
    Selection(model).setSelectedItem(item);
}

void showNumber(PanelKit::NumberField* field, double value)
{
    // A value is held back just when the field has the focus and the user is in the middle of
    // typing. A focused field that is not being typed in still follows the model.
    if (!field->hasFocus() || !field->typing())
        field->setValue(value);
}

// ---- StyleButton

StyleButton::StyleButton(const QString& label, QWidget* parent) : QToolButton(parent)
{
    setText(label);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    setMinimumWidth(18);
    setCheckable(true);
    // The look follows the text's state, not the press.
    connect(this, &QToolButton::clicked, this, [this] { setChecked(on_); });
}

// The state has to be stored as well as shown, because a checkable button flips itself when
// pressed and the click handler restores this value. If a bold button is on and no plain face gets
// applied, it stays on after the click.
void StyleButton::setOn(bool on)
{
    on_ = on;
    setChecked(on);
}

// ---- ObjectSection

ObjectSection::ObjectSection(AppModel& model, const JobItem& item, QWidget* parent)
    : InspectorSection(QStringLiteral("Object"), parent), model_(model), item_(item)
{
    name_ = new QLineEdit(this);
    name_->setAccessibleName(QStringLiteral("Name"));
    auto* nameRow = formRow(QStringLiteral("Name"), name_, this);
    nameRow->setToolTip(QStringLiteral("Rename it here, or right-click it in the Objects list"));
    name_->setMinimumWidth(140);
    body()->addWidget(nameRow);
    // textEdited is emitted for typing but not for setText, so refresh can put a new name in the
    // field without writing it back to the item.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        writeItemField(model_, item_.id, [&](JobItem& item) { item.name = text; });
    });

    // The kind of item is settled when the section is built: the text rows are made just for an
    // item that holds text. Later code has to test for the editor before it uses any of these
    // widgets.
    if (const auto* content = std::get_if<TextContent>(&item.content)) {
        textBox_ = new QWidget(this);
        auto* textColumn = new QVBoxLayout(textBox_);
        textColumn->setContentsMargins(0, 0, 0, 0);
        textColumn->setSpacing(2);
        textColumn->addWidget(secondaryLabel(QStringLiteral("Text (Return for a new line)"), textBox_, true));
        editor_ = new TextContentEditor(model, item.id, content->text, textBox_);
        textColumn->addWidget(editor_);
        body()->addWidget(textBox_);

        font_ = new FontFamilyPicker(model, content->fontName, this);
        body()->addWidget(stackedRow(QStringLiteral("Font"), font_, this));

        auto* styleRow = new QWidget(this);
        auto* styleLayout = new QHBoxLayout(styleRow);
        styleLayout->setContentsMargins(0, 0, 0, 0);
        styleLayout->setSpacing(6);
        const QString labels[5] = {QStringLiteral("B"), QStringLiteral("I"), QStringLiteral("U"), QStringLiteral("S"),
                                   QStringLiteral("Outline")};
        for (int i = 0; i < 5; ++i) {
            styles_[i] = new StyleButton(labels[i], styleRow);
            QFont font = styles_[i]->font();
            if (i == 0)
                font.setBold(true);
            if (i == 1)
                font.setItalic(true);
            if (i == 2)
                font.setUnderline(true);
            if (i == 3)
                font.setStrikeOut(true);
            styles_[i]->setFont(font);
            styleLayout->addWidget(styles_[i]);
        }
        styleLayout->addStretch(1);
        styles_[2]->setToolTip(QStringLiteral("Underline"));
        styles_[3]->setToolTip(QStringLiteral("Strikethrough"));
        styles_[4]->setToolTip(QStringLiteral("Hollow letters: burns just their edges, at engraving power"));
        body()->addWidget(styleRow);
        // The face to switch to was worked out by the last refresh and has the opposite weight of
        // the current one, so the same click turns bold on or off. With no such face there is
        // nothing to do.
        connect(styles_[0], &QPushButton::clicked, this, [this] {
            if (boldFace_)
                fontEdit(*boldFace_);
        });
        connect(styles_[1], &QPushButton::clicked, this, [this] {
            if (italicFace_)
                fontEdit(*italicFace_);
        });
        connect(styles_[2], &QPushButton::clicked, this,
                [this] { styleEdit([](TextStyle& style) { style.underline = !style.underline; }); });
        connect(styles_[3], &QPushButton::clicked, this,
                [this] { styleEdit([](TextStyle& style) { style.strikethrough = !style.strikethrough; }); });
        // Unlike the other four, this button changes how the item burns, not its style or face.
        // The item is read from the document at the click. Outline goes to fill, and anything else
        // goes to outline, so text set to cut also becomes outline.
        connect(styles_[4], &QPushButton::clicked, this, [this] {
            const std::optional<JobItem> current = documentItem(model_, item_.id);
            if (!current)
                return;
            const std::optional<BurnAs> way = BurnModes::burnAs(model_.document(), *current);
            BurnModes(model_).setBurnAs(way == BurnAs::outline ? BurnAs::fill : BurnAs::outline);
        });

        // Straight text: line alignment and curve.
        straightRows_ = new QWidget(this);
        auto* straightColumn = new QVBoxLayout(straightRows_);
        straightColumn->setContentsMargins(0, 0, 0, 0);
        straightColumn->setSpacing(6);
        lines_ = new PanelKit::Segmented({QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")},
                                         straightRows_);
        linesRow_ = stackedRow(QStringLiteral("Lines"), lines_, straightRows_);
        linesRow_->setToolTip(QStringLiteral("How the lines line up with each other"));
        straightColumn->addWidget(linesRow_);
        // The segment number is cast straight to LineAlignment, and refresh casts it back. The
        // enum's values must therefore run 0, 1, 2 in the order Left, Centre, Right.
        connect(lines_, &PanelKit::Segmented::chosen, this, [this](int index) {
            styleEdit([index](TextStyle& style) { style.alignment = LineAlignment(index); });
        });
        auto* curveHeader = new QHBoxLayout;
        curveHeader->setSpacing(6);
        curveHeader->addWidget(new QLabel(QStringLiteral("Curve"), straightRows_));
        curveHeader->addStretch(1);
        curveLabel_ = secondaryLabel(QString(), straightRows_);
        // Room for this text is reserved from the start, so that shorter labels do not make the
        // header shift while the slider is dragged.
        curveLabel_->setMinimumWidth(curveLabel_->fontMetrics().horizontalAdvance(QStringLiteral("Smile, full circle")));
        curveLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        curveHeader->addWidget(curveLabel_);
        straight_ = new QPushButton(QStringLiteral("Straight"), straightRows_);
        straight_->setFont(PanelKit::captionFont(straight_->font()));
        curveHeader->addWidget(straight_);
        straightColumn->addLayout(curveHeader);
        curve_ = new QSlider(Qt::Horizontal, straightRows_);
        curve_->setRange(-360, 360);
        curve_->setAccessibleName(QStringLiteral("Curve"));
        curve_->setToolTip(QStringLiteral(
            "Right: arches up like a rainbow. Left: curves down like a smile. All the way right: a full circle."));
        straightColumn->addWidget(curve_);
        body()->addWidget(straightRows_);
        connect(straight_, &QPushButton::clicked, this, [this] { styleEdit([](TextStyle& style) { style.curve = 0; }); });
        // valueChanged also fires when the value is set from code, which is why refresh blocks the
        // slider's signals. The snapped value goes into the style while the slider itself stays
        // where the user holds it, since refresh leaves a held slider alone.
        connect(curve_, &QSlider::valueChanged, this, [this](int value) {
            const double snapped = InspectorTexts::snappedCurve(value);
            styleEdit([snapped](TextStyle& style) { style.curve = snapped; });
        });

        // Text along a shape.
        pathRows_ = new QWidget(this);
        auto* pathColumn = new QVBoxLayout(pathRows_);
        pathColumn->setContentsMargins(0, 0, 0, 0);
        pathColumn->setSpacing(6);
        along_ = new PanelKit::Segmented({QStringLiteral("Start"), QStringLiteral("Centre"), QStringLiteral("End")},
                                         pathRows_);
        pathColumn->addWidget(stackedRow(QStringLiteral("Along the shape"), along_, pathRows_));
        side_ = new PanelKit::Segmented({QStringLiteral("Outside"), QStringLiteral("On the line"), QStringLiteral("Inside")},
                                        pathRows_);
        pathColumn->addWidget(stackedRow(QStringLiteral("Side"), side_, pathRows_));
        takeOff_ = new QPushButton(QStringLiteral("Take text off the shape"), pathRows_);
        takeOff_->setToolTip(QStringLiteral("Back to a straight line of text, the same size"));
        pathColumn->addWidget(takeOff_);
        body()->addWidget(pathRows_);
        // Segments 0, 1 and 2 become the positions 0, 0.5 and 1 along the shape. The side is
        // passed as nullopt because this control sets just the position.
        connect(along_, &PanelKit::Segmented::chosen, this,
                [this](int index) { TextOnShape(model_).setTextOnPath(index * 0.5, std::nullopt); });
        // The order is turned round: Outside (0) gives 1, On the line (1) gives 0 and Inside (2)
        // gives -1. refresh goes back by the sign of the stored side.
        connect(side_, &PanelKit::Segmented::chosen, this,
                [this](int index) { TextOnShape(model_).setTextOnPath(std::nullopt, 1 - index); });
        connect(takeOff_, &QPushButton::clicked, this, [this] { TextOnShape(model_).takeTextOffShape(); });

        weld_ = new QPushButton(QStringLiteral("Weld letters into one outline"), this);
        weld_->setToolTip(QStringLiteral("For cutting out words: overlapping letters become one shape."));
        body()->addWidget(weld_);
        connect(weld_, &QPushButton::clicked, this, [this] { TextOnShape(model_).weldTextLetters(); });
    }

    // The point-editing area is made for items of every kind, and refresh decides from the item
    // whether it shows.
    pointsArea_ = new QWidget(this);
    auto* pointsColumn = new QVBoxLayout(pointsArea_);
    pointsColumn->setContentsMargins(0, 0, 0, 0);
    pointsColumn->setSpacing(4);
    points_ = new QPushButton(pointsArea_);
    pointsColumn->addWidget(points_, 0, Qt::AlignLeft);
    pointsCaption_ = PanelKit::note(QString(), PanelKit::captionFont(font()), pointsArea_);
    pointsColumn->addWidget(pointsCaption_);
    body()->addWidget(pointsArea_);
    // The flag comes from the last refresh and also sets the button's wording, so a click does
    // what the button says: it ends the editing in progress or begins it.
    connect(points_, &QPushButton::clicked, this, [this] {
        if (editingPoints_)
            model_.setEditingPointsID(std::nullopt);
        else
            PointEditing(model_).beginPointEditing();
    });

    QStringList ways;
    for (BurnAs way : burnAsOrder)
        ways << BurnAsValues::rawValue(way);
    // The segments are labelled with the raw values themselves, so changing a raw value changes
    // what the user reads here.
    burnAs_ = new PanelKit::Segmented(ways, this);
    burnAsRow_ = stackedRow(QStringLiteral("Burn as"), burnAs_, this);
    burnAsRow_->setToolTip(QStringLiteral(
        "Fill: engraved solid. Outline: just the edges, at engraving power, one pass. Cut: on your line layer "
        "(Score), with the material's cutting settings. Guide: stays on the bed, faint, and never burns."));
    body()->addWidget(burnAsRow_);
    connect(burnAs_, &PanelKit::Segmented::chosen, this,
            [this](int index) { BurnModes(model_).setBurnAs(burnAsOrder[index]); });

    layer_ = new QComboBox(this);
    layer_->setAccessibleName(QStringLiteral("Layer"));
    body()->addWidget(formRow(QStringLiteral("Layer"), layer_, this));
    // The layer is taken from the id stored with the entry, not from its text, so two layers with
    // the same name are still told apart. activated is emitted for user picks, so filling the box
    // in refresh writes nothing to the item.
    connect(layer_, &QComboBox::activated, this, [this](int index) {
        const QUuid layer = layer_->itemData(index).toUuid();
        writeItemField(model_, item_.id, [&](JobItem& item) { item.layerID = layer; });
    });

    // This must stay last: refresh uses the points, burn and layer widgets without testing whether
    // they exist.
    refresh(item);
}

void ObjectSection::refresh(const JobItem& item)
{
    // The copy is replaced first because the handlers work from it: the name and layer edits take
    // its id, and styleEdit takes its style, text and font.
    item_ = item;
    // A focused name field keeps its caret: only a different text replaces it.
    if (name_->text() != item.name)
        name_->setText(item.name);

    const auto* content = std::get_if<TextContent>(&item.content);
    if (content && editor_) {
        editor_->follow(item.id, content->text);
        font_->setFontName(content->fontName);

        // A font that is not among the installed faces counts as neither bold nor italic.
        const std::optional<FontFaces::Face> face = FontFaces::installed().byName(content->fontName);
        const bool bold = face && face->bold;
        const bool italic = face && face->italic;
        // Each lookup asks for the opposite of what the font is now. A plain font looks for its
        // bold face, and a bold one for its plain face. When there is none, the button is disabled
        // and its tooltip gives the reason.
        boldFace_ = FontChoice::boldFace(FontFaces::installed(), content->fontName, !bold);
        italicFace_ = FontChoice::italicFace(FontFaces::installed(), content->fontName, !italic);
        styles_[0]->setOn(bold);
        styles_[0]->setEnabled(boldFace_.has_value());
        styles_[0]->setToolTip(boldFace_ ? QStringLiteral("Bold") : InspectorTexts::missingBoldMessage(bold));
        styles_[1]->setOn(italic);
        styles_[1]->setEnabled(italicFace_.has_value());
        styles_[1]->setToolTip(italicFace_ ? QStringLiteral("Italic") : InspectorTexts::missingItalicMessage(italic));
        styles_[2]->setOn(item.textStyle.underline);
        styles_[3]->setOn(item.textStyle.strikethrough);
        styles_[4]->setOn(BurnModes::burnAs(model_.document(), item) == BurnAs::outline);

        const std::optional<TextPath>& path = item.textStyle.onPath;
        straightRows_->setVisible(!path);
        pathRows_->setVisible(path.has_value());
        if (!path) {
            // Lining up lines with each other needs at least two of them, so the row appears once
            // the text contains a line break.
            linesRow_->setVisible(content->text.contains(QLatin1Char('\n')));
            lines_->setSelected(int(item.textStyle.alignment));
            PanelKit::setTextIfChanged(curveLabel_, InspectorTexts::curveLabel(item.textStyle.curve));
            straight_->setVisible(item.textStyle.curve != 0);
            // While the user holds the slider it is not moved, as that would pull it away from the
            // pointer. Otherwise its signals are blocked, or setting the value would start a style
            // edit.
            if (!curve_->isSliderDown()) {
                const QSignalBlocker blocker(curve_);
                // The stored curve is a double and the slider takes whole numbers. It is clamped
                // first and then rounded: 400 shows as 360, and 12.6 shows as 13. The item's own
                // value is not changed by this.
                curve_->setValue(int(std::lround(std::clamp(item.textStyle.curve, -360.0, 360.0))));
            }
        } else {
            const bool closed = path->path.closed;
            // This stays empty for a position between the three named ones. With 0.3, for
            // instance, no segment is selected. Exact comparison works for the values this control
            // sets, because 0, 0.5 and 1 are all exact in a double.
            std::optional<int> along;
            if (path->align == 0)
                along = 0;
            else if (path->align == 0.5)
                along = 1;
            else if (path->align == 1)
                along = 2;
            along_->setSelected(along);
            along_->setToolTip(closed ? QStringLiteral("Centre: across the top of the shape. Start and End move it round.")
                                      : QStringLiteral("Where on the line the text sits"));
            // The same two segments serve both kinds of path. An open line has no inside, so they
            // are renamed Above and Below while their numbers and meanings for the stored side
            // stay the same.
            PanelKit::setTextIfChanged(side_->segment(0), closed ? QStringLiteral("Outside") : QStringLiteral("Above"));
            PanelKit::setTextIfChanged(side_->segment(2), closed ? QStringLiteral("Inside") : QStringLiteral("Below"));
            side_->setSelected(path->side > 0 ? 0 : path->side < 0 ? 2 : 1);
        }
    }

    // A pen item shows the area whatever its node count. Any other item needs at least one node
    // and must not be text laid along a shape.
    const bool pointsShown = item.pen.has_value() || (TextItems::nodeCount(item) >= 1 && !item.textStyle.onPath);
    pointsArea_->setVisible(pointsShown);
    if (pointsShown) {
        editingPoints_ = model_.editingPointsID() == item.id;
        if (TextItems::canEditPoints(item)) {
            points_->setVisible(true);
            PanelKit::setTextIfChanged(points_, editingPoints_ ? QStringLiteral("Done editing points")
                                                               : QStringLiteral("Edit points"));
            points_->setIcon(Icons::named(editingPoints_ ? u"checkmark"
                                                         : u"point.topleft.down.to.point.bottomright.curvepath"));
            PanelKit::setTextIfChanged(
                pointsCaption_,
                editingPoints_ ? QStringLiteral("Click a point or line to pick it, and drag to reshape. Drag empty space "
                                                "to pick several. Esc when done.")
                               : QStringLiteral("Double-click it (or Edit points) to reshape it point by point."));
        } else {
            // The area stays visible without its button, so that the caption can explain, with the
            // number of nodes, why points cannot be edited.
            points_->setVisible(false);
            PanelKit::setTextIfChanged(pointsCaption_, InspectorTexts::tooManyPointsCaption(TextItems::nodeCount(item)));
        }
    }

    const std::optional<BurnAs> way = BurnModes::burnAs(model_.document(), item);
    // Images and items without a burn mode get no such row. The selected segment is still updated
    // for an image, which does no harm while the row is hidden.
    burnAsRow_->setVisible(way.has_value() && !item.isImage());
    if (way) {
        // The search turns the mode back into its segment number. A mode left out of burnAsOrder
        // would give 4, one past the last segment, so a new mode has to be added to that array
        // too.
        const auto at = std::find(std::begin(burnAsOrder), std::end(burnAsOrder), *way);
        burnAs_->setSelected(int(at - std::begin(burnAsOrder)));
    }

    const QSignalBlocker blocker(layer_);
    const std::vector<Layer>& layers = model_.document().layers;
    // The entries are compared in order by id and name, and the loop stops at the first
    // difference. A renamed, moved, added or removed layer causes a rebuild, while an unchanged
    // list is left as it is instead of being cleared on each refresh.
    bool same = layer_->count() == int(layers.size());
    for (int i = 0; same && i < layer_->count(); ++i)
        same = layer_->itemData(i).toUuid() == layers[std::size_t(i)].id && layer_->itemText(i) == layers[std::size_t(i)].name;
    if (!same) {
        layer_->clear();
        for (const Layer& layer : layers)
            layer_->addItem(layer.name, layer.id);
    }
    // The current layer is set even when the list was kept, since the item may have moved to
    // another one. An id that is not in the list gives -1, which leaves the box blank.
    layer_->setCurrentIndex(layer_->findData(item.layerID));
}

// Passes the call on to the text editor. A section for an item without text has no editor and does
// nothing.
void ObjectSection::flush()
{
    if (editor_)
        editor_->flush();
}

// Applies the change to a copy of the last refreshed style, then writes it into the item that is
// selected now. The text and font go along unchanged from the stored copy.
void ObjectSection::styleEdit(const std::function<void(TextStyle&)>& change)
{
    const auto* content = std::get_if<TextContent>(&item_.content);
    if (!content)
        return;
    TextStyle style = item_.textStyle;
    change(style);
    // Leaving early keeps the model untouched when nothing differs. When two slider positions snap
    // to the same curve, the second writes nothing once refresh has stored the first.
    if (style == item_.textStyle)
        return;
    std::optional<JobItem> item = Selection::selectedItem(model_);
    if (!item)
        return;
    TextItems::updateTextItem(*item, style, content->text, content->fontName);
    Selection(model_).setSelectedItem(item);
}

// Works like styleEdit with the roles swapped: the face is replaced, and the empty style argument
// says that no new style is given. Without a selected item nothing is written.
void ObjectSection::fontEdit(const QString& fontName)
{
    const auto* content = std::get_if<TextContent>(&item_.content);
    if (!content)
        return;
    std::optional<JobItem> item = Selection::selectedItem(model_);
    if (!item)
        return;
    TextItems::updateTextItem(*item, std::nullopt, content->text, fontName);
    Selection(model_).setSelectedItem(item);
}

// ---- SizeSection

SizeSection::SizeSection(AppModel& model, QWidget* parent) : InspectorSection(QStringLiteral("Size"), parent), model_(model)
{
    units_ = new PanelKit::Segmented({QStringLiteral("inches"), QStringLiteral("mm")}, this);
    body()->addWidget(formRow(QStringLiteral("Units"), units_, this));
    // Switching units changes the stored choice and then redraws the numbers. The selection itself
    // is not resized.
    connect(units_, &PanelKit::Segmented::chosen, this, [this](int index) {
        model_.defaults().setBool(QStringLiteral("sizeInches"), index == 0);
        refresh();
    });

    // Makes one labelled number row and hands the new field and unit label back through the
    // reference parameters. That way the three calls fill three different pairs of members, and
    // refresh can reach them later.
    auto sizeRow = [this](const QString& title, PanelKit::NumberField*& field, QLabel*& unit) {
        auto* content = new QWidget(this);
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        field = new PanelKit::NumberField(3, content);
        field->setAccessibleName(title);
        field->setFixedWidth(80);
        field->setAlignment(Qt::AlignRight);
        row->addWidget(field);
        unit = secondaryLabel(QString(), content);
        unit->setFixedWidth(24);
        row->addWidget(unit);
        return formRow(title, content, this);
    };
    body()->addWidget(sizeRow(QStringLiteral("Width"), width_, unitLabels_[0]));
    body()->addWidget(sizeRow(QStringLiteral("Height"), height_, unitLabels_[1]));
    keep_ = new QCheckBox(QStringLiteral("Keep proportions"), this);
    body()->addWidget(keep_);
    // The corner row gets a widget of its own so that it can be hidden as a whole, label included.
    cornersRow_ = new QWidget(this);
    auto* cornersColumn = new QVBoxLayout(cornersRow_);
    cornersColumn->setContentsMargins(0, 0, 0, 0);
    cornersColumn->addWidget(sizeRow(QStringLiteral("Round corners"), corners_, unitLabels_[2]));
    cornersRow_->setToolTip(QStringLiteral("How round the corners are. 0 = square corners."));
    body()->addWidget(cornersRow_);

    connect(keep_, &QCheckBox::toggled, this,
            [this](bool on) { model_.defaults().setBool(QStringLiteral("sizeKeepProportions"), on); });
    // The typed number is in the shown unit, and committedSize gives millimetres or nothing.
    // Nothing means the entry is dropped. One side is passed and the other left empty, with keep()
    // telling the resize whether proportions are to be held.
    connect(width_, &PanelKit::NumberField::committed, this, [this](double value) {
        if (const std::optional<double> mm = InspectorTexts::committedSize(value, inches()))
            Arrangement(model_).resizeSelection(*mm, std::nullopt, keep());
    });
    connect(height_, &PanelKit::NumberField::committed, this, [this](double value) {
        if (const std::optional<double> mm = InspectorTexts::committedSize(value, inches()))
            Arrangement(model_).resizeSelection(std::nullopt, *mm, keep());
    });
    connect(corners_, &PanelKit::NumberField::committed, this, [this](double value) {
        if (const std::optional<double> mm = InspectorTexts::committedSize(value, inches()))
            AddCommands(model_).setCornerRadius(*mm);
    });
    refresh();
}

// A choice that was never stored counts as inches. The optional result is what tells "not stored"
// from a stored false, which means millimetres.
bool SizeSection::inches() const
{
    return model_.defaults().boolObject(QStringLiteral("sizeInches")).value_or(true);
}

// Proportions are kept unless the user has stored a false, by the same rule as the units.
bool SizeSection::keep() const
{
    return model_.defaults().boolObject(QStringLiteral("sizeKeepProportions")).value_or(true);
}

void SizeSection::refresh()
{
    const std::optional<Rect> bounds = Selection::selectionBounds(model_);
    // With nothing selected the whole section disappears, and the fields keep their old numbers
    // until there are bounds to show again.
    setVisible(bounds.has_value());
    if (!bounds)
        return;
    const bool inch = inches();
    units_->setSelected(inch ? 0 : 1);
    for (QLabel* unit : unitLabels_)
        PanelKit::setTextIfChanged(unit, inch ? QStringLiteral("in") : QStringLiteral("mm"));
    showNumber(width_, InspectorTexts::shownSize(bounds->width, inch));
    showNumber(height_, InspectorTexts::shownSize(bounds->height, inch));
    {
        // Without the blocker, showing the default would fire toggled and store it as if the user
        // had chosen it.
        const QSignalBlocker blocker(keep_);
        keep_->setChecked(keep());
    }
    // A radius is shown for a single selected item that has one. A radius of 0 still shows the
    // row, because the test is whether a value is present and not whether it is above zero.
    std::optional<double> radius;
    if (Selection::selectedCount(model_) == 1) {
        if (const std::optional<JobItem> item = Selection::selectedItem(model_))
            radius = item->cornerRadius;
    }
    cornersRow_->setVisible(radius.has_value());
    if (radius)
        showNumber(corners_, InspectorTexts::shownSize(*radius, inch));
}

// ---- BoxAroundButton

BoxAroundButton::BoxAroundButton(AppModel& model, double margin, QWidget* parent)
    : QWidget(parent), model_(model), margin_(margin)
{
    // The corners go under the button when the column is too narrow for one row.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    button_ = new QPushButton(QStringLiteral("Add a box around it"), this);
    column->addWidget(button_, 0, Qt::AlignLeft);
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    column->addLayout(row);
    row->addStretch(1);
    row->addWidget(secondaryLabel(QStringLiteral("Corners"), this, true));
    corners_ = new PanelKit::NumberField(1, this);
    corners_->setAccessibleName(QStringLiteral("Corners"));
    corners_->setFixedWidth(44);
    row->addWidget(corners_);
    row->addWidget(secondaryLabel(QStringLiteral("mm"), this, true));
    // The radius is read from the defaults at the moment of the click, with the same fallback of 3
    // that refresh shows, so field and box agree before anything has been stored.
    connect(button_, &QPushButton::clicked, this, [this] {
        const double radius = model_.defaults().numberObject(QStringLiteral("boxCornerRadius")).value_or(3.0);
        AddCommands(model_).addBoxAround(margin_, radius);
    });
    // Committing a radius stores it for the next box and does nothing to the design.
    connect(corners_, &PanelKit::NumberField::committed, this,
            [this](double value) { model_.defaults().setDouble(QStringLiteral("boxCornerRadius"), value); });
    refresh();
}

// The margin is also part of the button's tooltip, so that has to be renewed along with it.
void BoxAroundButton::setMargin(double margin)
{
    margin_ = margin;
    refresh();
}

void BoxAroundButton::refresh()
{
    button_->setToolTip(InspectorTexts::boxHelp(margin_));
    showNumber(corners_, model_.defaults().numberObject(QStringLiteral("boxCornerRadius")).value_or(3.0));
}

// ---- CutOutlineSection

CutOutlineSection::CutOutlineSection(AppModel& model, double& distance, QWidget* parent)
    : InspectorSection(QStringLiteral("Cut outline"), parent), model_(model), distance_(distance)
{
    auto* distanceRow = new QWidget(this);
    auto* distanceLayout = new QHBoxLayout(distanceRow);
    distanceLayout->setContentsMargins(0, 0, 0, 0);
    distanceLayout->setSpacing(4);
    distanceField_ = new PanelKit::NumberField(1, distanceRow);
    distanceField_->setAccessibleName(QStringLiteral("Distance"));
    distanceField_->setFixedWidth(50);
    distanceLayout->addWidget(distanceField_);
    distanceLayout->addWidget(new QLabel(QStringLiteral("mm"), distanceRow));
    body()->addWidget(formRow(QStringLiteral("Distance"), distanceRow, this));
    holes_ = wrappingSwitch(QStringLiteral("Also cut the see-through holes inside"), this, body());
    // The tooltip goes on the switch's row, the parent of the box, so that it also appears over
    // the wrapped label.
    holes_->parentWidget()->setToolTip(QStringLiteral(
        "Off: one cut line round the outside. On: the see-through areas inside are cut out too (tiny specks are "
        "skipped)."));
    cutLine_ = new QPushButton(QStringLiteral("Add cut line around design"), this);
    cutLine_->setToolTip(QStringLiteral("Sticker/keychain style: a cut line that follows the shape."));
    body()->addWidget(cutLine_, 0, Qt::AlignLeft);
    box_ = new BoxAroundButton(model, distance, this);
    body()->addWidget(box_);

    // The box button holds its own margin, so a new distance has to be passed on to it. The cut
    // line needs no such step, because its handler reads the distance when clicked.
    connect(distanceField_, &PanelKit::NumberField::committed, this, [this](double value) {
        distance_ = value;
        box_->setMargin(value);
    });
    connect(holes_, &QCheckBox::toggled, this,
            [this](bool on) { model_.defaults().setBool(QStringLiteral("outlineHoles"), on); });
    connect(cutLine_, &QPushButton::clicked, this, [this] {
        CutLines(model_).addCutLineAround(model_.defaults().boolValue(QStringLiteral("outlineHoles")), distance_);
    });
    refresh();
}

void CutOutlineSection::refresh()
{
    showNumber(distanceField_, distance_);
    // Showing the stored choice must not count as a click, or the toggled handler would write it
    // straight back.
    const QSignalBlocker blocker(holes_);
    holes_->setChecked(model_.defaults().boolValue(QStringLiteral("outlineHoles")));
    box_->setMargin(distance_);
}

// ---- CopiesSection

CopiesSection::CopiesSection(AppModel& model, QWidget* parent)
    : InspectorSection(QStringLiteral("Copies"), parent), model_(model)
{
    duplicate_ = symbolButton(QStringLiteral("Duplicate"), u"plus.square.on.square", this);
    duplicate_->setToolTip(QStringLiteral("One copy, a little up and to the right"));
    body()->addWidget(duplicate_, 0, Qt::AlignLeft);

    auto stepper = [this](const QString& prefix, const QString& key, qint64 fallback) {
        auto* box = new QSpinBox(this);
        box->setRange(1, 20);
        box->setSingleStep(1);
        box->setPrefix(prefix);
        box->setAccessibleName(prefix.trimmed());
        // The stored number is limited while it is still 64 bits wide, so a huge one cannot wrap
        // when it becomes an int: 0 shows as 1, and 500 shows as 20. The value is set before the
        // signal is connected, so building the box stores nothing.
        box->setValue(int(std::clamp<qint64>(model_.defaults().integerObject(key).value_or(fallback), 1, 20)));
        connect(box, &QSpinBox::valueChanged, this, [this, key](int value) { model_.defaults().setInteger(key, value); });
        body()->addWidget(box, 0, Qt::AlignLeft);
        return box;
    };
    columns_ = stepper(QStringLiteral("Columns: "), QStringLiteral("gridColumns"), 3);
    rows_ = stepper(QStringLiteral("Rows: "), QStringLiteral("gridRows"), 2);

    auto* gapRow = new QWidget(this);
    auto* gapLayout = new QHBoxLayout(gapRow);
    gapLayout->setContentsMargins(0, 0, 0, 0);
    gapLayout->setSpacing(4);
    gap_ = new PanelKit::NumberField(1, gapRow);
    gap_->setAccessibleName(QStringLiteral("Gap"));
    gap_->setFixedWidth(50);
    gapLayout->addWidget(gap_);
    gapLayout->addWidget(new QLabel(QStringLiteral("mm"), gapRow));
    body()->addWidget(formRow(QStringLiteral("Gap"), gapRow, this));
    connect(gap_, &PanelKit::NumberField::committed, this,
            [this](double value) { model_.defaults().setDouble(QStringLiteral("gridSpacing"), value); });

    auto* buttons = new QHBoxLayout;
    grid_ = new QPushButton(QStringLiteral("Make grid"), this);
    fill_ = new QPushButton(QStringLiteral("Fill the bed"), this);
    buttons->addWidget(grid_);
    buttons->addWidget(fill_);
    buttons->addStretch(1);
    body()->addLayout(buttons);
    auto spacing = [this] { return model_.defaults().numberObject(QStringLiteral("gridSpacing")).value_or(5.0); };
    connect(duplicate_, &QPushButton::clicked, this, [this] { Duplication(model_).duplicateSelection(); });
    // Columns and rows are read from the defaults with the same fallbacks and limits as the two
    // boxes. With nothing stored yet, the grid is 3 by 2, just as they show.
    connect(grid_, &QPushButton::clicked, this, [this, spacing] {
        const auto read = [this](const QString& key, qint64 fallback) {
            return int(std::clamp<qint64>(model_.defaults().integerObject(key).value_or(fallback), 1, 20));
        };
        Copies(model_).makeGrid(read(QStringLiteral("gridColumns"), 3), read(QStringLiteral("gridRows"), 2), spacing());
    });
    connect(fill_, &QPushButton::clicked, this, [this, spacing] { Copies(model_).fillBed(spacing()); });

    // An empty layout holds the place for the pack button. refresh can then delete the button and
    // make another without it ending up below the note.
    packRow_ = new QVBoxLayout;
    packRow_->setContentsMargins(0, 0, 0, 0);
    body()->addLayout(packRow_);
    note_ = PanelKit::note(QString(), PanelKit::captionFont(font()), this);
    body()->addWidget(note_);

    // Each change to the document raises this number, which marks the cached piece count as out of
    // date. Nothing is counted here, so a run of edits costs one count at the next refresh.
    connect(&model, &AppModel::changed, this, [this](AppModel::Field field) {
        if (field == AppModel::Field::document)
            ++generation_;
    });
    refresh();
}

std::optional<std::size_t> CopiesSection::pieceCount()
{
    // The selection's own two parts, compared where they are shared: no set of them all is made.
    const std::optional<QUuid>& primary = model_.selection();
    const ItemIDs& extra = model_.extraSelection();
    // The last count is used again as long as the document generation and both parts of the
    // selection are the same. A flag of its own records that a count was taken, because an empty
    // result is also a valid answer and would otherwise be worked out again on every refresh.
    if (!countTaken_ || countedGeneration_ != generation_ || countedPrimary_ != primary || countedExtra_ != extra) {
        counted_ = Packing::pieceCount(model_, Packing::countingBudget);
        countedGeneration_ = generation_;
        countedPrimary_ = primary;
        countedExtra_ = extra;
        countTaken_ = true;
    }
    return counted_;
}

void CopiesSection::refresh()
{
    {
        // Each blocker lasts to the end of this block and silences its box, so showing the limited
        // value does not write it to the defaults. A stored 50 shows as 20 and stays 50 until the
        // user changes it.
        const QSignalBlocker columns(columns_);
        columns_->setValue(
            int(std::clamp<qint64>(model_.defaults().integerObject(QStringLiteral("gridColumns")).value_or(3), 1, 20)));
        const QSignalBlocker rows(rows_);
        rows_->setValue(int(std::clamp<qint64>(model_.defaults().integerObject(QStringLiteral("gridRows")).value_or(2), 1, 20)));
    }
    showNumber(gap_, model_.defaults().numberObject(QStringLiteral("gridSpacing")).value_or(5.0));
    // Items heaped too deep to be counted at once are taken for many pieces.
    const InspectorTexts::PackWording wording = InspectorTexts::packWording(pieceCount().value_or(2));
    // The button is made on the first refresh and again when the wording passes between one piece
    // and several. A change from 3 pieces to 5 keeps the same button.
    if (!pack_ || packForOne_ != wording.startFilling) {
        // The button takes its wording when it is made; a different count makes a new one.
        if (pack_ && pack_->popover())
            return; // an open popover is never pulled away from under the user
        // Deleting the old button also takes it out of the layout, and on the first pass the
        // pointer is null, which delete accepts. The early return above skips the note too, so
        // note and button keep matching until a later refresh replaces both.
        delete pack_;
        pack_ = new PackPiecesButton(model_, wording.title, wording.startFilling, this);
        packRow_->addWidget(pack_, 0, Qt::AlignLeft);
        packForOne_ = wording.startFilling;
    }
    PanelKit::setTextIfChanged(note_, wording.note);
}

} // namespace kc
