/*
 * Shows which layer settings would be saved, takes a name and a flag, and hands both to the
 * material store. One refresh rebuilds everything derived from the model and the typed name: the
 * module line, the settings grid, the Save button's state and the note about name clashes. It runs
 * on each edit of the name and on the model changes that matter. The opener calls fill() before
 * showing the view, and saving or cancelling ends in `done`, which leaves the closing to the
 * opener.
 */
#include "app/ui/lasers/SaveMyPresetPopover.h"

#include "LaserCore/base/NumberText.h"
#include "LaserCore/base/Rounding.h"
#include "LaserCore/document/Layer.h"
#include "app/model/core/AppModel.h"
#include "app/model/lasers/MaterialPresets.h"
#include "app/model/lasers/MyMaterials.h"
#include "app/ui/lasers/PresetStyle.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace kc {

namespace {

QString modeName(LayerMode mode)
{
    switch (mode) {
    case LayerMode::fill: return QStringLiteral("Engrave");
    case LayerMode::line: return QStringLiteral("Cut / score");
    case LayerMode::image: return QStringLiteral("Photo");
    }
    // Reached only by a value outside the three modes, which gets an empty name.
    return {};
}

// The whole part of a number, the fraction cut off.
QString whole(double value)
{
    // 12.9 shows as 12. A value for which the checked conversion gives no result shows as a dash.
    const std::optional<std::int64_t> truncated = checkedTruncate<std::int64_t>(value);
    return truncated ? NumberText::toQString(NumberText::integer(*truncated)) : QStringLiteral("–");
}

// Power 80.6, speed 300 and 2 passes give "80% @ 300 mm/min × 2". A single pass is not mentioned,
// and the line interval is added only when the preset has one.
QString settingsText(const MaterialPreset& preset)
{
    QString text = whole(preset.powerPercent) + QStringLiteral("% @ ") + whole(preset.speed) + QStringLiteral(" mm/min");
    if (preset.passes >= 2)
        text += QStringLiteral(" × ") + QString::number(preset.passes);
    if (preset.lineInterval)
        text += QStringLiteral(" · ") + LayerDetail::label(*preset.lineInterval);
    return text;
}

// A wrapping label that toggles its check box when clicked.
class ToggleLabel : public QLabel {
public:
    ToggleLabel(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), box_(box)
    {
        setWordWrap(true);
        setTextFormat(Qt::PlainText);
        setBuddy(box);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Letting go outside the label leaves the box as it was, so a press can be abandoned by
        // dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            box_->toggle();
        QLabel::mouseReleaseEvent(event);
    }

private:
    QCheckBox* box_;
};

} // namespace

SaveMyPresetPopover::SaveMyPresetPopover(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model)
{
    setObjectName(QStringLiteral("saveMyPreset"));
    setFixedWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("Save as my preset"), this);
    title->setFont(PresetStyle::headlineFont(title->font()));
    column->addWidget(title);

    moduleLine_ = new QLabel(this);
    moduleLine_->setFont(PresetStyle::calloutFont(moduleLine_->font()));
    moduleLine_->setForegroundRole(QPalette::PlaceholderText);
    moduleLine_->setWordWrap(true);
    column->addWidget(moduleLine_);

    // The grid sits in a widget of its own so that it can be hidden as a whole when there are no
    // layers to list.
    gridHost_ = new QWidget(this);
    grid_ = new QGridLayout(gridHost_);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(12);
    grid_->setVerticalSpacing(3);
    grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(gridHost_);

    name_ = new QLineEdit(this);
    name_->setPlaceholderText(QStringLiteral("Name, e.g. Walnut coasters"));
    name_->setClearButtonEnabled(false);
    column->addWidget(name_);

    // The label wraps where a check box's own text would be cut off at this width; a click on it
    // toggles the box as a click on the box's text would.
    auto* marksLightRow = new QHBoxLayout;
    marksLightRow->setSpacing(6);
    marksLight_ = new QCheckBox(this);
    // The check box has no text of its own, so assistive tools need the wording here.
    marksLight_->setAccessibleName(QStringLiteral("Marks light, like slate (burn photos as a negative)"));
    auto* marksLightLabel = new ToggleLabel(QStringLiteral("Marks light, like slate (burn photos as a negative)"), marksLight_, this);
    marksLightLabel->setFont(PresetStyle::calloutFont(marksLightLabel->font()));
    marksLightRow->addWidget(marksLight_, 0, Qt::AlignTop);
    marksLightRow->addWidget(marksLightLabel, 1);
    column->addLayout(marksLightRow);

    note_ = new QLabel(this);
    // The note quotes what the user typed: never read as markup.
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    note_->setFont(PresetStyle::captionFont(note_->font()));
    column->addWidget(note_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setAutoDefault(false);
    save_ = new QPushButton(QStringLiteral("Save"), this);
    save_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(save_);
    column->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &SaveMyPresetPopover::done);
    connect(save_, &QPushButton::clicked, this, &SaveMyPresetPopover::save);
    // Default-button handling belongs to QDialog, and a popup frame is not one, so Enter in the
    // field is connected directly.
    connect(name_, &QLineEdit::returnPressed, this, &SaveMyPresetPopover::save);
    connect(name_, &QLineEdit::textChanged, this, &SaveMyPresetPopover::refresh);
    // The document supplies the layers, the module power the heading and the set of saved
    // materials, the profile the built-in names, and the user's materials the names already taken.
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        switch (field) {
        case AppModel::Field::document:
        case AppModel::Field::laserWatts:
        case AppModel::Field::profile:
        case AppModel::Field::myMaterials:
            refresh();
            break;
        default:
            break;
        }
    });
    refresh();
}

// Trims the ends only: "  Oak  ply " becomes "Oak  ply". The test for an empty name and the search
// for clashes use this form.
QString SaveMyPresetPopover::trimmedName() const
{
    return name_->text().trimmed();
}

// One of the user's own materials puts its name in the field, ready to be replaced. Any other
// choice, or none, leaves the field empty and Save disabled until something is typed.
void SaveMyPresetPopover::fill()
{
    const std::optional<QString>& material = model_.material();
    const bool own = material && MaterialPresets::savedMaterialsForLaser(model_).contains(*material);
    name_->setText(own ? *material : QString());
    marksLight_->setChecked(MaterialPresets::marksLight(model_, material));
    // Setting the same text again emits no textChanged, so the refresh is called outright.
    refresh();
}

void SaveMyPresetPopover::save()
{
    // Enter arrives here even while the Save button is disabled, so the name is tested again.
    if (trimmedName().isEmpty())
        return;
    MyMaterials::saveMyMaterial(model_, name_->text(), marksLight_->isChecked());
    // Emitted after the save, because the opener closes the view in response.
    emit done();
}

// Reads the labels back from the grid. A QGridLayout's row count does not shrink when items are
// taken out: after three layers and then one, it still counts three rows, and the two empty ones
// are skipped here.
QList<QPair<QString, QString>> SaveMyPresetPopover::rows() const
{
    QList<QPair<QString, QString>> shown;
    for (int row = 0; row < grid_->rowCount(); ++row) {
        auto* mode = grid_->itemAtPosition(row, 0) ? qobject_cast<QLabel*>(grid_->itemAtPosition(row, 0)->widget()) : nullptr;
        auto* text = grid_->itemAtPosition(row, 1) ? qobject_cast<QLabel*>(grid_->itemAtPosition(row, 1)->widget()) : nullptr;
        if (mode && text)
            shown.append({mode->text(), text->text()});
    }
    return shown;
}

// Rebuilds from scratch and keeps nothing from the previous run, so it can be called at any time
// once the constructor has made the widgets.
void SaveMyPresetPopover::refresh()
{
    moduleLine_->setText(QStringLiteral("Keeps this design's settings for your ")
                         + MachineProfile::moduleLabel(model_.laserWatts()) + QStringLiteral(" laser:"));

    // takeAt() hands over the layout item, and deleting that item does not delete its widget, so
    // both are deleted. Index 0 is taken each time because the remaining items move up.
    while (QLayoutItem* item = grid_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int row = 0;
    for (const MaterialPreset& preset : MyMaterials::layerPresets(model_)) {
        auto* mode = new QLabel(modeName(preset.mode), gridHost_);
        mode->setFont(PresetStyle::calloutFont(mode->font()));
        mode->setForegroundRole(QPalette::PlaceholderText);
        auto* text = new QLabel(settingsText(preset), gridHost_);
        text->setFont(PresetStyle::calloutFont(text->font()));
        grid_->addWidget(mode, row, 0, Qt::AlignLeft);
        grid_->addWidget(text, row, 1, Qt::AlignLeft);
        ++row;
    }
    gridHost_->setVisible(row > 0);

    const QString name = trimmedName();
    save_->setEnabled(!name.isEmpty());
    // The comparison is exact and case-sensitive: "oak" does not match a built-in "Oak".
    const bool builtIn = std::any_of(model_.profile().materials.begin(), model_.profile().materials.end(),
                                     [&](const MaterialPreset& preset) { return preset.material == name; });
    // The user's own preset is tested first, so a name that is both saved and built in gets the
    // note about replacing.
    if (!name.isEmpty() && MaterialPresets::savedMaterialsForLaser(model_).contains(name)) {
        note_->setText(QStringLiteral("Replaces your preset with this name."));
        note_->setStyleSheet(QStringLiteral("color: %1;").arg(PresetStyle::orange().name()));
        note_->show();
    } else if (!name.isEmpty() && builtIn) {
        note_->setText(QStringLiteral("Used instead of the built-in “") + name + QStringLiteral("” settings."));
        // A style sheet colour left from the other note would win over the foreground role, so it
        // is cleared first.
        note_->setStyleSheet(QString());
        note_->setForegroundRole(QPalette::PlaceholderText);
        note_->show();
    } else {
        note_->clear();
        // A hidden label takes no room in the column, so the buttons move up.
        note_->hide();
    }
}

} // namespace kc
