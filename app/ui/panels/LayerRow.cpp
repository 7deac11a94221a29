/*
 * Builds the widgets of the layer editor once, then only changes their values and visibility. Data
 * runs in a circle: refresh() reads a Layer through inputs_.read and pushes it into the widgets,
 * and a change by the user goes through edit(), which reads the layer again, alters it and hands
 * it to inputs_.write. edit() does not refresh the row, so the widgets follow the design when
 * refresh() or update() next runs. The name and the custom lines per inch are held as drafts in
 * the row until they are committed. Widget signals are picked, or blocked, so that values set by
 * refresh() are not written back.
 */
#include "app/ui/panels/LayerRow.h"

#include "LaserCore/base/Rounding.h"
#include "app/model/panels/LayerRowValues.h"
#include "app/ui/shell/Icons.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kc {

namespace {

using PanelKit::setTextIfChanged;

// Indexed by the segment of the scan angle picker, so the order has to match its labels: segment 1
// is "45°" and stores 45. refresh() searches the same table the other way round, to find the
// segment for a stored angle.
constexpr double scanAngles[] = {0, 45, 90, 135};

// Draws at twice the size and marks the picture with a pixel ratio of 2, which keeps the edge
// sharp on dense screens. For size 10 the pixmap has 20 by 20 pixels, while the painter still
// works in 10 by 10 units.
QPixmap dotPicture(const QColor& color, int size)
{
    QPixmap picture(size * 2, size * 2);
    picture.setDevicePixelRatio(2);
    // A new pixmap starts with undefined contents, and the circle leaves the corners unpainted.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, size, size));
    return picture;
}

// Boxes appear in the order of the calls, since each one is appended to the column. The caller
// connects the box to its layer field.
QCheckBox* toggle(const QString& text, QWidget* parent, QVBoxLayout* column)
{
    auto* box = new QCheckBox(text, parent);
    box->setFont(PanelKit::captionFont(box->font()));
    column->addWidget(box);
    return box;
}

// Asks isVisibleTo() the parent and not isVisible(), which is false for every child while the row
// is off screen, as it is when the constructor calls refresh(). With isVisible() a part that
// should be hidden would look hidden already, be skipped, and then appear together with the row.
template <typename Widget>
void showIf(Widget* widget, bool shown)
{
    if (widget->isVisibleTo(widget->parentWidget()) != shown)
        widget->setVisible(shown);
}

} // namespace

// The widget members have no initial values, so the refresh() at the end has to stay behind the
// creation of all the widgets it touches. It also means that inputs.read must be callable by the
// time the row is constructed.
LayerRow::LayerRow(Inputs inputs, QWidget* parent) : QWidget(parent), inputs_(std::move(inputs))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(6);

    header_ = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(0, 0, 0, 0);
    enabled_ = new QCheckBox(header_);
    enabled_->setToolTip(QStringLiteral("Burn this layer"));
    // The check boxes are connected through clicked, which a user's click emits and setChecked()
    // does not. With toggled, each refresh() that changes a box would write the layer back to the
    // design.
    connect(enabled_, &QCheckBox::clicked, this, [this](bool on) { edit([on](Layer& l) { l.enabled = on; }); });
    headerRow->addWidget(enabled_);
    dot_ = new QLabel(header_);
    dot_->setFixedSize(10, 10);
    headerRow->addWidget(dot_);
    name_ = new QLabel(header_);
    QFont medium = name_->font();
    medium.setWeight(QFont::Medium);
    name_->setFont(medium);
    name_->setToolTip(QStringLiteral("Double-click to rename"));
    name_->setContextMenuPolicy(Qt::CustomContextMenu);
    // QLabel has no double-click signal, so eventFilter() picks the event up and starts the
    // rename.
    name_->installEventFilter(this);
    connect(name_, &QLabel::customContextMenuRequested, this, [this](const QPoint& at) {
        auto* menu = new QMenu(this);
        // popup() returns at once and leaves the menu open, so the menu deletes itself on closing.
        // Otherwise each right-click would leave one more menu behind as a child of the row.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Rename Layer…"), this, [this] { startRename(); });
        menu->popup(name_->mapToGlobal(at));
    });
    headerRow->addWidget(name_);
    nameField_ = new QLineEdit(header_);
    nameField_->setPlaceholderText(QStringLiteral("Layer name"));
    nameField_->setFont(medium);
    nameField_->hide();
    // Lets eventFilter() see Escape and the loss of focus before the field does; these cancel and
    // commit the rename.
    nameField_->installEventFilter(this);
    // textEdited reports typing but not setText(), which is why startRename() sets the draft
    // itself.
    connect(nameField_, &QLineEdit::textEdited, this, [this](const QString& text) { draftName_ = text; });
    connect(nameField_, &QLineEdit::returnPressed, this, &LayerRow::commitRename);
    headerRow->addWidget(nameField_, 1);
    headerRow->addStretch(1);
    mode_ = new QLabel(header_);
    mode_->setFont(PanelKit::captionFont(mode_->font()));
    QPalette secondary = mode_->palette();
    secondary.setColor(QPalette::WindowText, PanelKit::secondaryColor(*mode_));
    secondary.setColor(QPalette::ButtonText, PanelKit::secondaryColor(*mode_));
    mode_->setPalette(secondary);
    headerRow->addWidget(mode_);
    column->addWidget(header_);

    guideCaption_ = PanelKit::note(QStringLiteral("Shows on the bed to line things up. Never burns."),
                                   PanelKit::captionFont(font()), this);
    column->addWidget(guideCaption_);

    values_ = new QWidget(this);
    auto* valuesRow = new QHBoxLayout(values_);
    valuesRow->setContentsMargins(0, 0, 0, 0);
    valuesRow->setSpacing(10);
    power_ = new PanelKit::LabeledValue(
        QStringLiteral("Power %"), LayerRowValues::powerRange(), 44, [this] { return inputs_.read().powerPercent; },
        [this](double v) { edit([v](Layer& l) { l.powerPercent = v; }); }, values_);
    speed_ = new PanelKit::LabeledValue(
        QStringLiteral("Speed mm/min"), LayerRowValues::speedRange(inputs_.maxFeed), 60,
        [this] { return inputs_.read().speed; }, [this](double v) { edit([v](Layer& l) { l.speed = v; }); }, values_);
    passes_ = new PanelKit::LabeledValue(
        QStringLiteral("Passes"), LayerRowValues::passesRange(), 34, [this] { return double(inputs_.read().passes); },
        [this](double v) {
            // The field deals in doubles and the layer in whole passes. When the conversion gives
            // no value, nothing is written and the layer keeps its passes.
            if (const std::optional<int> whole = checkedTruncate<int>(v))
                edit([whole](Layer& l) { l.passes = *whole; });
        },
        values_);
    valuesRow->addWidget(power_);
    valuesRow->addWidget(speed_);
    valuesRow->addWidget(passes_);
    valuesRow->addStretch(1);
    column->addWidget(values_);

    detailLine_ = new QWidget(this);
    auto* detailColumn = new QVBoxLayout(detailLine_);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(2);
    auto* detailRow = new QHBoxLayout;
    detailRow->setSpacing(4);
    detail_ = new PanelKit::Segmented({QStringLiteral("Fast"), QStringLiteral("Normal"), QStringLiteral("Fine")},
                                      detailLine_);
    detail_->setToolTip(QStringLiteral("Fine = sharper but slower. Fast = quicker, a little coarser."));
    connect(detail_, &PanelKit::Segmented::chosen, this, [this](int index) {
        // The segment index is cast straight to Layer::Detail, and refresh() casts back, so the
        // labels Fast, Normal, Fine must stand in the order of the enum. What is stored in the
        // layer is the line interval belonging to the level, not the level.
        const double interval = LayerDetail::rawValue(Layer::Detail(index));
        edit([interval](Layer& l) { l.lineInterval = interval; });
    });
    detailRow->addWidget(detail_, 1);
    customButton_ = new QToolButton(detailLine_);
    customButton_->setAutoRaise(true);
    customButton_->setToolTip(QStringLiteral("Custom: type the lines per inch"));
    connect(customButton_, &QToolButton::clicked, this, &LayerRow::openCustomDetail);
    detailRow->addWidget(customButton_);
    detailColumn->addLayout(detailRow);
    customCaption_ = PanelKit::note(QString(), PanelKit::smallCaptionFont(font()), detailLine_);
    detailColumn->addWidget(customCaption_);
    column->addWidget(detailLine_);

    presetLine_ = new QWidget(this);
    auto* presetRow = new QHBoxLayout(presetLine_);
    presetRow->setContentsMargins(0, 0, 0, 0);
    presetButton_ = new QToolButton(presetLine_);
    presetButton_->setText(QStringLiteral("Material preset"));
    presetButton_->setFont(PanelKit::captionFont(font()));
    presetButton_->setAutoRaise(true);
    presetButton_->setPopupMode(QToolButton::InstantPopup);
    // Starts empty; rebuildPresetMenu() fills it on a refresh, with the presets that fit the
    // layer's mode.
    presetButton_->setMenu(new QMenu(presetButton_));
    presetRow->addWidget(presetButton_);
    presetRow->addStretch(1);
    more_ = new QPushButton(QStringLiteral("More…"), presetLine_);
    more_->setFlat(true);
    more_->setFont(PanelKit::captionFont(font()));
    // Flips the row's own flag and touches no layer data, so opening the section changes nothing
    // in the design.
    connect(more_, &QPushButton::clicked, this, [this] { setShowAdvanced(!showAdvanced_); });
    presetRow->addWidget(more_);
    column->addWidget(presetLine_);

    advanced_ = new QWidget(this);
    auto* advancedColumn = new QVBoxLayout(advanced_);
    advancedColumn->setContentsMargins(0, 0, 0, 0);
    advancedColumn->setSpacing(6);
    scanLine_ = new QWidget(advanced_);
    auto* scanRow = new QHBoxLayout(scanLine_);
    scanRow->setContentsMargins(0, 0, 0, 0);
    auto* scanCaption = new QLabel(QStringLiteral("Scan angle"), scanLine_);
    scanCaption->setFont(PanelKit::captionFont(font()));
    scanRow->addWidget(scanCaption);
    scanAngle_ = new PanelKit::Segmented({QStringLiteral("0°"), QStringLiteral("45°"), QStringLiteral("90°"),
                                          QStringLiteral("135°")},
                                         scanLine_);
    scanAngle_->setFont(PanelKit::captionFont(font()));
    connect(scanAngle_, &PanelKit::Segmented::chosen, this, [this](int index) {
        const double angle = scanAngles[index];
        edit([angle](Layer& l) { l.scanAngle = angle; });
    });
    scanRow->addWidget(scanAngle_, 1);
    advancedColumn->addWidget(scanLine_);
    crossHatch_ = toggle(QStringLiteral("Cross-hatch (second pass at 90°)"), advanced_, advancedColumn);
    connect(crossHatch_, &QCheckBox::clicked, this, [this](bool on) { edit([on](Layer& l) { l.crossHatch = on; }); });
    thresholdLine_ = new QWidget(advanced_);
    auto* thresholdRow = new QHBoxLayout(thresholdLine_);
    thresholdRow->setContentsMargins(0, 0, 0, 0);
    auto* thresholdCaption = new QLabel(QStringLiteral("Threshold"), thresholdLine_);
    thresholdCaption->setFont(PanelKit::captionFont(font()));
    thresholdRow->addWidget(thresholdCaption);
    threshold_ = new QSlider(Qt::Horizontal, thresholdLine_);
    threshold_->setRange(10, 245);
    // valueChanged also fires for setValue(), unlike clicked on the boxes, so refresh() has to
    // block the slider's signals while it sets the stored value.
    connect(threshold_, &QSlider::valueChanged, this, [this](int value) {
        if (threshold_->signalsBlocked())
            return;
        edit([value](Layer& l) { l.threshold = value; });
    });
    thresholdRow->addWidget(threshold_, 1);
    advancedColumn->addWidget(thresholdLine_);
    bidirectional_ = toggle(QStringLiteral("Burn both directions (faster)"), advanced_, advancedColumn);
    connect(bidirectional_, &QCheckBox::clicked, this,
            [this](bool on) { edit([on](Layer& l) { l.bidirectional = on; }); });
    airAssist_ = toggle(QStringLiteral("Air assist"), advanced_, advancedColumn);
    connect(airAssist_, &QCheckBox::clicked, this, [this](bool on) { edit([on](Layer& l) { l.airAssist = on; }); });
    constantPower_ = toggle(QStringLiteral("Constant power (M3): best for cutting"), advanced_, advancedColumn);
    constantPower_->setToolTip(
        QStringLiteral("Full power even where the head slows at corners and curves. Engraving looks best with this off."));
    connect(constantPower_, &QCheckBox::clicked, this,
            [this](bool on) { edit([on](Layer& l) { l.constantPower = on; }); });
    pauseAfter_ = toggle(QStringLiteral("Pause after this layer"), advanced_, advancedColumn);
    pauseAfter_->setToolTip(
        QStringLiteral("Stops after this layer so you can flip or swap the material, then Resume."));
    connect(pauseAfter_, &QCheckBox::clicked, this, [this](bool on) { edit([on](Layer& l) { l.pauseAfter = on; }); });
    column->addWidget(advanced_);
    advanced_->hide();

    refresh();
}

// The children are deleted by hand because ~QWidget would do it only after the members of this
// class, inputs_ among them, have been destroyed.
LayerRow::~LayerRow()
{
    // The fields go while the inputs they write through still exist: a focused field commits
    // when it loses the focus on its way out.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void LayerRow::update(Inputs inputs)
{
    // The callbacks given to the fields capture the row and look inputs_ up when they are called,
    // so replacing it here redirects them all without rebuilding a widget.
    inputs_ = std::move(inputs);
    refresh();
}

// Brings all widgets in line with one copy of the layer, read at the start. Most setters run only
// on a difference, which spares needless repaints and layout work. It can be called at any time,
// also during a rename: the name field is shown or hidden here, but its text is left alone.
void LayerRow::refresh()
{
    const Layer layer = inputs_.read();
    const bool guide = LayerRowValues::isGuide(layer);
    const bool raster = layer.mode == LayerMode::fill || layer.mode == LayerMode::image;

    if (enabled_->isChecked() != layer.enabled)
        enabled_->setChecked(layer.enabled);
    // The colour last drawn is remembered as a property on the label, so the picture is made again
    // only when the colour changes. Before the first drawing the property is unset and reads as an
    // invalid colour, which differs from any valid one.
    if (dot_->property("color").value<QColor>() != inputs_.color) {
        dot_->setProperty("color", inputs_.color);
        dot_->setPixmap(dotPicture(inputs_.color, 10));
    }
    setTextIfChanged(name_, LayerRowValues::displayName(layer));
    showIf(name_, !renaming_);
    showIf(nameField_, renaming_);
    setTextIfChanged(mode_, LayerRowValues::modeCaption(layer.mode));

    showIf(guideCaption_, guide);
    showIf(values_, !guide);
    showIf(detailLine_, !guide && raster);
    showIf(presetLine_, !guide);
    showIf(advanced_, !guide && showAdvanced_);
    // A guide has no burn settings to show. The hidden widgets keep their old values and catch up
    // on the first refresh after the layer stops being a guide.
    if (guide)
        return;

    // The range goes first because update() may have brought another maxFeed, and the field should
    // show its value under the new limits.
    speed_->setRange(LayerRowValues::speedRange(inputs_.maxFeed));
    power_->refresh();
    speed_->refresh();
    passes_->refresh();

    if (raster) {
        // No level means that the stored interval is none of the three presets. Then no segment is
        // selected, the button turns orange and the caption tells the custom value.
        const std::optional<Layer::Detail> level = LayerRowValues::detailLevel(layer.lineInterval);
        detail_->setSelected(level ? std::optional<int>(int(*level)) : std::nullopt);
        const bool custom = !level;
        // The icon is tinted again only when the custom state flips. The test for a null icon
        // covers the first pass: the unset property reads as false, which equals the state of a
        // layer at a standard level, and the button would stay without an icon.
        if (customButton_->property("custom").toBool() != custom || customButton_->icon().isNull()) {
            customButton_->setProperty("custom", custom);
            QIcon icon = Icons::named(u"slider.horizontal.3");
            QPixmap tinted = icon.pixmap(16, 16);
            QPainter painter(&tinted);
            // SourceIn keeps the transparency of the icon and replaces its colour, so filling the
            // whole rectangle tints just the drawn shape.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(tinted.rect(), custom ? QColor(0xff, 0x95, 0x00) : PanelKit::secondaryColor(*this));
            // Painting has to end before the pixmap is handed on to the icon.
            painter.end();
            customButton_->setIcon(QIcon(tinted));
        }
        showIf(customCaption_, custom);
        if (custom)
            setTextIfChanged(customCaption_, LayerRowValues::customCaption(layer.lineInterval));
    }

    // Called on each refresh because the mode or the presets may have changed; it leaves the menu
    // alone when its entries would be the same.
    rebuildPresetMenu(layer);
    setTextIfChanged(more_, showAdvanced_ ? QStringLiteral("Less") : QStringLiteral("More…"));

    showIf(scanLine_, layer.mode == LayerMode::fill);
    showIf(crossHatch_, layer.mode == LayerMode::fill);
    // Stays empty when the stored angle is not in the table: 90 selects segment 2, while 30
    // selects none. The layer keeps such an angle until the user picks a segment.
    std::optional<int> angle;
    for (int i = 0; i < 4; ++i) {
        if (layer.scanAngle == scanAngles[i])
            angle = i;
    }
    scanAngle_->setSelected(angle);
    showIf(thresholdLine_, layer.mode == LayerMode::image && layer.dither == DitherMethod::threshold);
    if (threshold_->value() != layer.threshold) {
        // Without the blocker the slider's limits would leak into the design. A stored 250 is
        // clamped to 245 by setValue(), and valueChanged would then write 245 to the layer
        // although nobody moved the slider.
        const QSignalBlocker quiet(threshold_);
        threshold_->setValue(layer.threshold);
    }
    showIf(bidirectional_, raster);
    const auto check = [](QCheckBox* box, bool on) {
        if (box->isChecked() != on)
            box->setChecked(on);
    };
    // Boxes that are hidden for this mode are set as well, so they are right as soon as a change
    // of mode shows them.
    check(crossHatch_, layer.crossHatch);
    check(bidirectional_, layer.bidirectional);
    check(airAssist_, layer.airAssist);
    check(constantPower_, layer.constantPower);
    check(pauseAfter_, layer.pauseAfter);
}

// Collects the presets of the layer's mode, in their given order, and rebuilds the menu if that
// list differs from the one it was last built from. With no fitting preset the button is hidden.
void LayerRow::rebuildPresetMenu(const Layer& layer)
{
    QStringList ids;
    std::vector<MaterialPreset> ofMode;
    for (const MaterialPreset& preset : inputs_.presets) {
        if (preset.mode == layer.mode) {
            ofMode.push_back(preset);
            // The title is part of the key, so a preset that is retitled under the same id also
            // gets its menu entry renewed.
            ids.append(preset.id() + QLatin1Char('\n') + LayerRowValues::presetTitle(preset));
        }
    }
    showIf(presetButton_, !ofMode.empty());
    // Besides saving work, this keeps a menu that is open during a refresh from losing its entries
    // under the pointer.
    if (ids == presetIDs_)
        return;
    presetIDs_ = ids;
    QMenu* menu = presetButton_->menu();
    menu->clear();
    // Each action holds its own copy of the preset, since ofMode ends with this call while the
    // menu lives on. clear() deletes the old actions together with their copies.
    for (const MaterialPreset& preset : ofMode)
        menu->addAction(LayerRowValues::presetTitle(preset), this, [this, preset] { applyPreset(preset); });
}

// Reads the layer anew rather than keeping a copy from the last refresh, so a field changed
// elsewhere in the meantime is not overwritten with an old value. The change runs before this
// returns, which is why callers may capture their locals by reference.
void LayerRow::edit(const std::function<void(Layer&)>& change)
{
    Layer layer = inputs_.read();
    change(layer);
    inputs_.write(layer);
}

void LayerRow::setShowAdvanced(bool show)
{
    showAdvanced_ = show;
    refresh();
}

// renaming_ is set before refresh(), which swaps the label for the field according to it. The
// draft starts as the shown name, so committing without typing passes that name on.
void LayerRow::startRename()
{
    draftName_ = LayerRowValues::displayName(inputs_.read());
    nameField_->setText(draftName_);
    renaming_ = true;
    refresh();
    // The focus is given once the current event, a double-click or a menu choice, has been dealt
    // with, so that its own focus handling does not take it away again. The rename may have ended
    // by then, hence the second look at renaming_.
    QTimer::singleShot(0, nameField_, [field = QPointer<QLineEdit>(nameField_), this] {
        if (field && renaming_) {
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
        }
    });
}

void LayerRow::commitRename()
{
    // Return and the loss of focus both lead here. Return clears the flag and hides the field,
    // which then loses the focus; as the flag is already false, the name is written once and not
    // twice.
    if (!renaming_)
        return;
    renaming_ = false;
    // The mode goes in along with the draft, so the name to be stored can depend on both.
    const QString name = LayerRowValues::committedName(draftName_, inputs_.read().mode);
    edit([&name](Layer& l) { l.name = name; });
    refresh();
}

// Leaves the typed draft where it is; the next startRename() overwrites it.
void LayerRow::cancelRename()
{
    // Ended before the field hides, so that the focus leaving it commits nothing.
    renaming_ = false;
    refresh();
}

// Loads the value from the layer on each opening, so a number typed earlier but never applied does
// not come back. The popover is built on first use, and customField_ and customPreview_ are null
// until then.
void LayerRow::openCustomDetail()
{
    customLPI_ = double(LayerRowValues::linesPerInch(inputs_.read().lineInterval));
    if (!popover_)
        buildPopover();
    customField_->setValue(customLPI_);
    // Set by hand, because the connection that keeps the preview current answers to typing alone.
    setTextIfChanged(customPreview_, LayerRowValues::customPreview(customLPI_));
    popover_->popUp();
    customField_->setFocus(Qt::PopupFocusReason);
    customField_->selectAll();
}

// Wires the custom value in stages: typing changes the preview, a committed number goes into
// customLPI_, and the layer is written only by applyCustomLPI(), on submit or Done.
void LayerRow::buildPopover()
{
    popover_ = new PanelKit::Popover(customButton_);
    popover_->setFixedWidth(300);
    auto* column = new QVBoxLayout(popover_);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Lines per inch"), popover_);
    title->setFont(PanelKit::headlineFont(title->font()));
    column->addWidget(title);
    auto* line = new QHBoxLayout;
    customField_ = new PanelKit::NumberField(3, popover_);
    customField_->setFixedWidth(70);
    line->addWidget(customField_);
    customPreview_ = PanelKit::note(QString(), font(), popover_);
    customPreview_->setWordWrap(false);
    line->addWidget(customPreview_, 1);
    column->addLayout(line);
    column->addWidget(PanelKit::note(
        QStringLiteral("How close together the laser's passes are. More lines: darker, smoother and slower. Fewer: "
                       "lighter and faster. Fast is 170, Normal 254, Fine 363. On a strong laser, more lines at lower "
                       "power gives darker color with less depth."),
        PanelKit::captionFont(font()), popover_));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* done = new QPushButton(QStringLiteral("Done"), popover_);
    done->setDefault(true);
    buttons->addWidget(done);
    column->addLayout(buttons);
    connect(customField_, &QLineEdit::textEdited, this, [this] {
        // Text that is no number yet, such as an emptied field, leaves the last preview standing.
        if (const std::optional<double> typed = customField_->parsed())
            setTextIfChanged(customPreview_, LayerRowValues::customPreview(*typed));
    });
    connect(customField_, &PanelKit::NumberField::committed, this, [this](double lpi) { customLPI_ = lpi; });
    connect(customField_, &PanelKit::NumberField::submitted, this, &LayerRow::applyCustomLPI);
    connect(done, &QPushButton::clicked, this, [this] {
        // Takes the number straight from the field, so Done does not depend on a commit having
        // come first. If the text cannot be read, the last value of customLPI_ is applied.
        if (const std::optional<double> typed = customField_->parsed())
            customLPI_ = *typed;
        applyCustomLPI();
    });
}

// A value for which customLineInterval() gives no interval leaves the layer unchanged, yet the
// popover closes all the same. The popover may not exist, since setCustomLPI() and this method can
// be called without opening it.
void LayerRow::applyCustomLPI()
{
    if (const std::optional<double> interval = LayerRowValues::customLineInterval(customLPI_))
        edit([interval](Layer& l) { l.lineInterval = *interval; });
    if (popover_)
        popover_->hide();
}

void LayerRow::applyPreset(const MaterialPreset& preset)
{
    edit([&preset](Layer& l) { l.apply(preset); });
    // Runs after the write, so the listener finds the preset already handed to the design. The
    // callback is optional, and calling an empty std::function would throw.
    if (inputs_.onPreset)
        inputs_.onPreset(preset);
}

// Serves the name label and the name field. Returning true ends the event here: Escape cancels the
// rename without also reaching a surrounding widget that would react to it.
bool LayerRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == name_ && event->type() == QEvent::MouseButtonDblClick) {
        startRename();
        return true;
    }
    if (watched == nameField_) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancelRename();
            return true;
        }
        // The event is passed on after the commit, because the field still needs it for its own
        // focus handling. renaming_ is false when the field is being hidden by a commit or a
        // cancel, so those do not commit again.
        if (event->type() == QEvent::FocusOut && renaming_)
            commitRename();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kc
