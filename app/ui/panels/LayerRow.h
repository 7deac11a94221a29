#pragma once

#include "LaserCore/document/Layer.h"
#include "LaserCore/profiles/MaterialPreset.h"
#include "app/ui/panels/PanelKit.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;

namespace kc {

// The editor of one burn layer: on/off, colour, name (renamed in place), power, speed, passes,
// detail with its custom lines per inch, the material presets of its mode and the advanced
// settings. Every edit is written straight through the layer binding. A line layer named "Guide"
// shows only its header and a caption.
class LayerRow : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        std::function<Layer()> read;        // the design's layer (or the row's copy once it is gone)
        std::function<void(Layer)> write;   // stores the changed layer in the design
        double maxFeed = 6000;
        QColor color;
        std::vector<MaterialPreset> presets;
        std::function<void(const MaterialPreset&)> onPreset;
    };

    explicit LayerRow(Inputs inputs, QWidget* parent = nullptr);
    ~LayerRow() override;

    // New inputs (the layer itself is read again); widgets change in place and the row keeps its
    // own state (advanced section, rename, custom lines per inch).
    void update(Inputs inputs);
    void refresh();

    void startRename();
    void commitRename();
    void cancelRename();
    void applyCustomLPI();
    void applyPreset(const MaterialPreset& preset);
    void openCustomDetail();
    void setShowAdvanced(bool show);

    bool renaming() const { return renaming_; }
    bool showAdvanced() const { return showAdvanced_; }
    bool showCustomDetail() const { return popover_ && popover_->isVisible(); }
    double customLPI() const { return customLPI_; }
    void setCustomLPI(double lpi) { customLPI_ = lpi; }

    // The parts, for the sidebar, tests and pictures.
    QCheckBox* enabledBox() const { return enabled_; }
    QLabel* nameLabel() const { return name_; }
    QLineEdit* nameField() const { return nameField_; }
    QLabel* modeLabel() const { return mode_; }
    QLabel* guideCaption() const { return guideCaption_; }
    PanelKit::LabeledValue* powerField() const { return power_; }
    PanelKit::LabeledValue* speedField() const { return speed_; }
    PanelKit::LabeledValue* passesField() const { return passes_; }
    PanelKit::Segmented* detailPicker() const { return detail_; }
    QToolButton* customButton() const { return customButton_; }
    QLabel* customCaption() const { return customCaption_; }
    QToolButton* presetMenuButton() const { return presetButton_; }
    QPushButton* moreButton() const { return more_; }
    QWidget* advancedSection() const { return advanced_; }
    PanelKit::Segmented* scanAnglePicker() const { return scanAngle_; }
    QCheckBox* crossHatchBox() const { return crossHatch_; }
    QWidget* thresholdLine() const { return thresholdLine_; }
    QSlider* thresholdSlider() const { return threshold_; }
    QCheckBox* bidirectionalBox() const { return bidirectional_; }
    QCheckBox* airAssistBox() const { return airAssist_; }
    QCheckBox* constantPowerBox() const { return constantPower_; }
    QCheckBox* pauseAfterBox() const { return pauseAfter_; }
    PanelKit::Popover* customPopover() const { return popover_; }
    PanelKit::NumberField* customField() const { return customField_; }
    QLabel* customPreview() const { return customPreview_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edit(const std::function<void(Layer&)>& change);
    void buildPopover();
    void rebuildPresetMenu(const Layer& layer);

    Inputs inputs_;
    bool showAdvanced_ = false;
    double customLPI_ = 254;
    bool renaming_ = false;
    QString draftName_;

    QWidget* header_;
    QCheckBox* enabled_;
    QLabel* dot_;
    QLabel* name_;
    QLineEdit* nameField_;
    QLabel* mode_;
    QLabel* guideCaption_;
    QWidget* values_;
    PanelKit::LabeledValue* power_;
    PanelKit::LabeledValue* speed_;
    PanelKit::LabeledValue* passes_;
    QWidget* detailLine_;
    PanelKit::Segmented* detail_;
    QToolButton* customButton_;
    QLabel* customCaption_;
    QWidget* presetLine_;
    QToolButton* presetButton_;
    QStringList presetIDs_;
    QPushButton* more_;
    QWidget* advanced_;
    QWidget* scanLine_;
    PanelKit::Segmented* scanAngle_;
    QCheckBox* crossHatch_;
    QWidget* thresholdLine_;
    QSlider* threshold_;
    QCheckBox* bidirectional_;
    QCheckBox* airAssist_;
    QCheckBox* constantPower_;
    QCheckBox* pauseAfter_;
    QPointer<PanelKit::Popover> popover_;
    PanelKit::NumberField* customField_ = nullptr;
    QLabel* customPreview_ = nullptr;
};

} // namespace kc
