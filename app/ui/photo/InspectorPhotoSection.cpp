/*
 * Builds the controls for the selected picture and keeps them in step with the model. A user's
 * change goes from the widget's signal to a short-lived editing helper made around the model, or
 * straight to the model; the model's changed signal then runs refresh, which sets the widgets from
 * the model again. Since setting a widget can emit the same signal as a user's click, refresh
 * blocks signals on the ones it sets, or drawing the state would write it back. The helpers work
 * on whatever is selected when the signal fires.
 */
#include "app/ui/photo/InspectorPhotoSection.h"

#include "LaserCore/document/DitherMethod.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/photo/PhotoAdjustments.h"
#include "app/model/photo/PhotoEditing.h"
#include "app/model/photo/PhotoMask.h"
#include "app/model/photo/PictureTracing.h"
#include "app/ui/canvas/CanvasStyle.h"
#include "app/ui/photo/PhotoAdjustSliders.h"
#include "app/ui/photo/PhotoBarTools.h"
#include "app/ui/shell/Icons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace kc {

namespace {

// A small busy indicator: the photo bar's spinner, never clickable.
QWidget* spinner(QWidget* parent)
{
    auto* made = new PhotoToggle(QString(), QString(), QString(), parent);
    made->setState(false, true);
    made->setFixedSize(20, 20);
    made->setAttribute(Qt::WA_TransparentForMouseEvents);
    return made;
}

// Adding the switch and spinner to the layout makes them children of the row. Disabling the row
// therefore disables the switch, and the row's tooltip also serves children that have none.
QWidget* switchRow(QCheckBox* toggle, QWidget* busy, const QString& help, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toggle);
    layout->addWidget(busy);
    layout->addStretch(1);
    row->setToolTip(help);
    return row;
}

using Range = PhotoAdjustSliders::Range;
// Parallel to fields below and to the slider titles in the constructor: one index picks from all
// three, so their order must match. Index 2, for example, is gammaRange, the gamma member and the
// title "Gamma".
constexpr std::array<Range, 4> ranges{PhotoAdjustSliders::brightnessRange, PhotoAdjustSliders::contrastRange,
                                      PhotoAdjustSliders::gammaRange, PhotoAdjustSliders::sharpenRange};
constexpr std::array<double ImageAdjustments::*, 4> fields{&ImageAdjustments::brightness, &ImageAdjustments::contrast,
                                                          &ImageAdjustments::gamma, &ImageAdjustments::sharpen};

} // namespace

// Creates each widget once, connects it, and ends with a refresh so the section is right before
// the model's first change arrives.
InspectorPhotoSection::InspectorPhotoSection(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    background_ = new QCheckBox(QStringLiteral("Remove background"), this);
    background_->setIcon(Icons::named(u"person.crop.rectangle"));
    backgroundSpinner_ = spinner(this);
    backgroundRow_ = switchRow(background_, backgroundSpinner_,
                               QStringLiteral("Switch off to bring the background back. On slate a photo often looks "
                                              "better with it."),
                               this);
    column->addWidget(backgroundRow_);
    // toggled also fires when code changes the check state, not only on a click, which is why
    // refresh blocks this switch before setting it.
    connect(background_, &QCheckBox::toggled, this, [this](bool on) { PhotoEditing(model_).setBackgroundRemoved(on); });

    status_ = new QLabel(this);
    status_->setFont(CanvasStyle::captionFont(status_->font()));
    status_->setWordWrap(true);
    QPalette statusPalette = status_->palette();
    statusPalette.setColor(QPalette::WindowText, CanvasStyle::secondary(statusPalette));
    status_->setPalette(statusPalette);
    column->addWidget(status_);

    laserReady_ = new QCheckBox(QStringLiteral("Make it laser-ready"), this);
    laserReady_->setIcon(Icons::named(u"wand.and.rays"));
    laserReadySpinner_ = spinner(this);
    laserReadyRow_ = switchRow(laserReady_, laserReadySpinner_,
                               QStringLiteral("One-tap cleanup: brighter shadows, less grain, full black-to-white "
                                              "range. Switch off to go back to the original."),
                               this);
    column->addWidget(laserReadyRow_);
    connect(laserReady_, &QCheckBox::toggled, this, [this](bool on) { PhotoEditing(model_).setLaserReady(on); });

    trace_ = new QPushButton(Icons::named(u"scribble.variable"), QStringLiteral("Trace into shapes"), this);
    trace_->setToolTip(QStringLiteral("Logos and line art become clean vector shapes you can fill or cut."));
    column->addWidget(trace_, 0, Qt::AlignLeft);
    connect(trace_, &QPushButton::clicked, this, [this] { PictureTracing(model_).traceSelectedPhoto(false); });

    preview_ = new QCheckBox(QStringLiteral("Show burn preview"), this);
    column->addWidget(preview_);
    connect(preview_, &QCheckBox::toggled, this, [this](bool on) { model_.setShowBurnPreview(on); });

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    const char* titles[] = {"Brightness", "Contrast", "Gamma", "Sharpen"};
    for (int index = 0; index < 4; ++index) {
        auto* slider = new QSlider(Qt::Horizontal, this);
        // A QSlider holds whole numbers, so it runs over step positions from 0 to steps, and the
        // range converts between a position and the adjustment's real value.
        slider->setRange(0, ranges[std::size_t(index)].steps);
        sliders_[std::size_t(index)] = slider;
        grid->addWidget(new QLabel(QString::fromLatin1(titles[index]), this), index, 0);
        grid->addWidget(slider, index, 1);
        // One handler serves the four rows: the captured index picks the range that turns the
        // position into a value and the member pointer that says which field to write. Both
        // captures are by value, because the loop variable is gone when the slider moves.
        connect(slider, &QSlider::valueChanged, this, [this, index](int position) {
            PhotoAdjustments(model_).setSelectedAdjustment(
                ranges[std::size_t(index)].value(position),
                [field = fields[std::size_t(index)]](ImageAdjustments& adjustments, double value) {
                    adjustments.*field = value;
                });
        });
    }
    column->addLayout(grid);

    auto* cropRow = new QHBoxLayout;
    crop_ = new QPushButton(Icons::named(u"crop"), QStringLiteral("Crop…"), this);
    removeMask_ = new QPushButton(QStringLiteral("Remove mask"), this);
    cropRow->addWidget(crop_);
    cropRow->addWidget(removeMask_);
    cropRow->addStretch(1);
    column->addLayout(cropRow);
    // Opens nothing itself. It records the picture's id in the model, and the crop sheet appears
    // because it watches that id. With no picture selected the click does nothing.
    connect(crop_, &QPushButton::clicked, this, [this] {
        if (const std::optional<JobItem> item = PhotoMask::selectedPicture(model_))
            model_.setCroppingPhotoID(item->id);
    });
    connect(removeMask_, &QPushButton::clicked, this, [this] { PhotoMask(model_).removeMask(); });

    invert_ = new QCheckBox(QStringLiteral("Invert (burn the light parts instead)"), this);
    column->addWidget(invert_);
    // Written into the item as it is now, not as the section last drew it: a cut-out or crop
    // that finished in between stays.
    connect(invert_, &QCheckBox::toggled, this, [this](bool on) {
        // The setter carries a double, so the switch travels as 1 or 0 and is turned back into a
        // bool when written.
        PhotoAdjustments(model_).setSelectedAdjustment(
            on ? 1 : 0, [](ImageAdjustments& adjustments, double value) { adjustments.invert = value != 0; });
    });

    auto* styleRow = new QHBoxLayout;
    styleLabel_ = new QLabel(QStringLiteral("Style"), this);
    style_ = new QComboBox(this);
    // Each entry carries its method as item data, so both the handler and refresh work from the
    // method's value and do not depend on the order of the list.
    for (const DitherMethod method : DitherMethods::allCases)
        style_->addItem(DitherMethods::label(method), int(method));
    styleRow->addWidget(styleLabel_);
    styleRow->addWidget(style_, 1);
    column->addLayout(styleRow);
    // activated is emitted for a user's choice and not for setCurrentIndex, so showing another
    // layer's style does not count as picking one.
    connect(style_, &QComboBox::activated, this, [this](int index) {
        PhotoAdjustments(model_).setSelectedPictureDither(DitherMethod(style_->itemData(index).toInt()));
    });

    connect(&model_, &AppModel::changed, this, [this] { refresh(); });
    refresh();
}

// Copies the model's state into the widgets and can be called at any time. With nothing selected
// the adjustments fall back to their defaults and both photo switches are off. The blockers
// declared at function level hold until it returns; those in the slider loop and the style branch
// end with their own block.
void InspectorPhotoSection::refresh()
{
    const std::optional<JobItem> item = Selection::selectedItem(model_);
    const ImageAdjustments shown = PhotoAdjustments::selectedAdjustments(model_).value_or(ImageAdjustments());
    const QUuid id = item ? item->id : QUuid();

    const QSignalBlocker quietBackground(background_);
    background_->setChecked(item && PhotoEditing::isBackgroundRemoved(model_, id));
    // While removal is running the whole row is disabled, so the switch cannot be toggled again
    // until the model reports it finished; the spinner shows for the same span. The laser-ready
    // row below follows the same pattern.
    backgroundRow_->setEnabled(!model_.removingBackground());
    backgroundSpinner_->setVisible(model_.removingBackground());
    const std::optional<QString> status = model_.backgroundStatus();
    status_->setVisible(status.has_value());
    status_->setText(status.value_or(QString()));

    const QSignalBlocker quietReady(laserReady_);
    laserReady_->setChecked(item && PhotoEditing::isLaserReady(model_, id));
    laserReadyRow_->setEnabled(!model_.enhancingPhoto());
    laserReadySpinner_->setVisible(model_.enhancingPhoto());

    const QSignalBlocker quietPreview(preview_);
    preview_->setChecked(model_.showBurnPreview());
    for (std::size_t index = 0; index < sliders_.size(); ++index) {
        // The value is rounded to the nearest slider step. Unblocked, the slider would send that
        // rounded value back and alter an adjustment merely by showing it.
        const QSignalBlocker quiet(sliders_[index]);
        sliders_[index]->setValue(ranges[index].position(shown.*fields[index]));
    }
    // A mask is present exactly when the item has a clip, so the button appears only when there is
    // something to remove.
    removeMask_->setVisible(item && item->clip.has_value());
    const QSignalBlocker quietInvert(invert_);
    invert_->setChecked(shown.invert);

    // The style belongs to the item's layer, not to the item. If nothing is selected or the layer
    // cannot be found, the label and picker are hidden.
    const std::optional<Layer> layer = item ? model_.document().layer(item->layerID) : std::nullopt;
    styleLabel_->setVisible(layer.has_value());
    style_->setVisible(layer.has_value());
    if (layer) {
        const QSignalBlocker quiet(style_);
        // findData gives -1 for a method that is not listed, which leaves the picker with no
        // current entry.
        style_->setCurrentIndex(style_->findData(int(layer->dither)));
    }
}

} // namespace kc
