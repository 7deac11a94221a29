/*
 * Shows the selected picture's adjustments as sliders with their values beside them, plus a
 * threshold row while the picture's layer uses that dither method. Range converts between whole
 * slider positions and real values in both directions. A moved slider writes through
 * PhotoAdjustments, and the model's changed signal brings the result back through refresh, which
 * blocks slider signals so that showing a value does not write it again. The four adjustments
 * belong to the picture, the threshold to its layer.
 */
#include "app/ui/photo/PhotoAdjustSliders.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/photo/PhotoAdjustments.h"
#include "app/ui/canvas/CanvasStyle.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace kc {

namespace {

constexpr int sliderWidth = 180;
constexpr int valueWidth = 38;

// Gives the selected item's layer only if it uses the threshold method; no selection, a missing
// layer or another method gives nothing. The row's visibility and its writes both depend on this
// answer.
std::optional<Layer> thresholdLayer(const AppModel& model)
{
    const std::optional<JobItem> item = Selection::selectedItem(model);
    if (!item)
        return std::nullopt;
    std::optional<Layer> layer = model.document().layer(item->layerID);
    if (!layer || layer->dither != DitherMethod::threshold)
        return std::nullopt;
    return layer;
}

QLabel* valueCell(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedWidth(valueWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Fixed-pitch digits in a fixed-width, right-aligned cell keep the numbers from shifting while
    // a slider is dragged.
    QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    digits.setPointSizeF(parent->font().pointSizeF());
    label->setFont(digits);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, CanvasStyle::secondary(palette));
    label->setPalette(palette);
    return label;
}

} // namespace

// Maps a position linearly onto the range, with the ends returned exactly and positions beyond
// them clamped. From -1 to 1 in 200 steps, position 150 gives -1 + 2 × 0.75 = 0.5. The two checks
// also mean that a range of 0 steps never reaches the division.
double PhotoAdjustSliders::Range::value(int position) const
{
    if (position <= 0)
        return lowest;
    if (position >= steps)
        return highest;
    return lowest + (highest - lowest) * double(position) / double(steps);
}

int PhotoAdjustSliders::Range::position(double value) const
{
    // Written as a negation so that NaN, which fails each comparison, also ends up at 0 instead of
    // reaching lround.
    if (!(value > lowest))
        return 0;
    if (value >= highest)
        return steps;
    // Rounds to the nearest step, so going there and back can change a value: from -1 to 1 in 200
    // steps, 0.504 becomes position 150, which reads back as 0.5.
    return int(std::lround((value - lowest) / (highest - lowest) * steps));
}

PhotoAdjustSliders::PhotoAdjustSliders(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , grid_(new QGridLayout(this))
{
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(10);
    grid_->setVerticalSpacing(10);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    struct Spec {
        const char* label;
        Range range;
        double ImageAdjustments::*field;
        const char* help;
    };
    const Spec specs[] = {
        {"Brightness", brightnessRange, &ImageAdjustments::brightness, "Lighter or darker overall"},
        {"Contrast", contrastRange, &ImageAdjustments::contrast, "More or less difference between light and dark"},
        {"Gamma", gammaRange, &ImageAdjustments::gamma, "Lifts or deepens the mid-tones without touching black and white"},
        {"Sharpen", sharpenRange, &ImageAdjustments::sharpen, "Crisper edges and fine detail (fur, hair, wood grain)"},
    };
    for (int index = 0; index < 4; ++index) {
        const Spec& spec = specs[index];
        Row& row = rows_[std::size_t(index)];
        row.range = spec.range;
        row.field = spec.field;
        auto* label = new QLabel(QString::fromUtf8(spec.label), this);
        row.slider = new QSlider(Qt::Horizontal, this);
        row.slider->setRange(0, spec.range.steps);
        row.slider->setFixedWidth(sliderWidth);
        row.value = valueCell(this);
        for (QWidget* cell : {static_cast<QWidget*>(label), static_cast<QWidget*>(row.slider), static_cast<QWidget*>(row.value)})
            cell->setToolTip(QString::fromUtf8(spec.help));
        grid_->addWidget(label, index, 0);
        grid_->addWidget(row.slider, index, 1);
        grid_->addWidget(row.value, index, 2);
        // Captures the index and looks the row up again when the slider moves, because spec and
        // the local reference end with the loop body while rows_ lives as long as the widget.
        connect(row.slider, &QSlider::valueChanged, this, [this, index](int position) {
            const Row& changed = rows_[std::size_t(index)];
            PhotoAdjustments(model_).setSelectedAdjustment(
                changed.range.value(position),
                [field = changed.field](ImageAdjustments& adjustments, double value) { adjustments.*field = value; });
        });
    }

    thresholdLabel_ = new QLabel(QStringLiteral("Threshold"), this);
    thresholdSlider_ = new QSlider(Qt::Horizontal, this);
    // Set before the signal is connected: the new range lifts the slider from its initial 0 to 10,
    // and a connected handler would write that 10 into the layer.
    thresholdSlider_->setRange(10, 245);
    thresholdValue_ = valueCell(this);
    const QString thresholdHelp = QStringLiteral("Threshold style: how dark a spot has to be to burn");
    for (QWidget* cell : {static_cast<QWidget*>(thresholdLabel_), static_cast<QWidget*>(thresholdSlider_),
                          static_cast<QWidget*>(thresholdValue_)})
        cell->setToolTip(thresholdHelp);
    grid_->addWidget(thresholdLabel_, 4, 0);
    grid_->addWidget(thresholdSlider_, 4, 1);
    grid_->addWidget(thresholdValue_, 4, 2);
    connect(thresholdSlider_, &QSlider::valueChanged, this, [this](int value) {
        // The layer is looked up at each move, so the value goes to the layer of the current
        // selection, or nowhere if that layer does not use the threshold method.
        if (const std::optional<Layer> layer = thresholdLayer(model_))
            PhotoAdjustments(model_).setLayerThreshold(value, layer->id);
    });

    reset_ = new QPushButton(QStringLiteral("Reset"), this);
    connect(reset_, &QPushButton::clicked, this, [this] { PhotoAdjustments(model_).resetSelectedAdjustments(); });
    grid_->addWidget(reset_, 5, 2, Qt::AlignRight);

    connect(&model_, &AppModel::changed, this, [this] { refresh(); });
    refresh();
}

QSlider* PhotoAdjustSliders::slider(int row) const
{
    // at() throws for a row outside the array; a negative row becomes a huge index and throws too.
    return rows_.at(std::size_t(row)).slider;
}

QLabel* PhotoAdjustSliders::valueLabel(int row) const
{
    return rows_.at(std::size_t(row)).value;
}

bool PhotoAdjustSliders::showsThreshold() const
{
    // Asks whether the row itself was hidden. isVisible would also be false whenever a parent is
    // not on screen.
    return !thresholdSlider_->isHidden();
}

void PhotoAdjustSliders::refresh()
{
    const ImageAdjustments shown = PhotoAdjustments::selectedAdjustments(model_).value_or(ImageAdjustments());
    const QLocale locale;
    for (Row& row : rows_) {
        const double value = shown.*row.field;
        const QSignalBlocker quiet(row.slider);
        row.slider->setValue(row.range.position(value));
        // Prints the model's value, not the slider's rounded one, so the text can be finer than
        // the slider's steps.
        row.value->setText(locale.toString(value, 'f', 2));
    }
    const std::optional<Layer> layer = thresholdLayer(model_);
    for (QWidget* cell : {static_cast<QWidget*>(thresholdLabel_), static_cast<QWidget*>(thresholdSlider_),
                          static_cast<QWidget*>(thresholdValue_)})
        cell->setVisible(layer.has_value());
    if (layer) {
        const QSignalBlocker quiet(thresholdSlider_);
        // The slider clamps to 10–245 but the label does not: a stored 250 puts the slider at 245
        // and still reads 250. The blocker keeps the clamped number out of the layer.
        thresholdSlider_->setValue(layer->threshold);
        thresholdValue_->setText(QString::number(layer->threshold));
    }
    // Invert is copied into the defaults before comparing, so a picture that is merely inverted
    // leaves Reset disabled.
    ImageAdjustments neutral;
    neutral.invert = shown.invert;
    reset_->setEnabled(shown != neutral);
}

} // namespace kc
