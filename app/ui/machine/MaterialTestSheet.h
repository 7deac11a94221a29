#pragma once

#include "app/model/designs/MaterialTestSettings.h"

#include <QDialog>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QSpinBox;
class QWidget;

namespace kc {

class AppModel;
class KestrelcutApp;
class MainWindow;
class NumberField;

// "Material test grid": how the test burns, the powers and speeds with their steps and the
// engraving line spacing; "Create test" replaces the design with the grid. Every opening
// starts from the defaults.
class MaterialTestSheet final : public QDialog {
    Q_OBJECT

public:
    MaterialTestSheet(AppModel& model, std::function<void()> done, QWidget* parent = nullptr);

    const MaterialTestSettings& settings() const { return settings_; }
    QAbstractButton* modeButton(LayerMode mode) const;
    QAbstractButton* detailButton(Layer::Detail detail) const;
    NumberField* powerLowField() const { return powerLow_; }
    NumberField* powerHighField() const { return powerHigh_; }
    NumberField* speedLowField() const { return speedLow_; }
    NumberField* speedHighField() const { return speedHigh_; }
    NumberField* customField() const { return custom_; }
    QSpinBox* powerStepsBox() const { return powerSteps_; }
    QSpinBox* speedStepsBox() const { return speedSteps_; }
    QLabel* hintLabel() const { return hint_; }
    QLabel* sizeLabel() const { return size_; }
    QWidget* detailRow() const { return detailRow_; }
    QWidget* customRow() const { return customRow_; }

    static QString sizeText(const MaterialTest& test);
    // The hint beside the custom field.
    static QString hintText(std::optional<double> lpi);

    // Presents the sheet while the window asks for it.
    static void attach(MainWindow& window);

private:
    void refresh();

    AppModel& model_;
    std::function<void()> done_;
    MaterialTestSettings settings_;
    QButtonGroup* modes_ = nullptr;
    QButtonGroup* details_ = nullptr;
    NumberField* powerLow_ = nullptr;
    NumberField* powerHigh_ = nullptr;
    NumberField* speedLow_ = nullptr;
    NumberField* speedHigh_ = nullptr;
    NumberField* custom_ = nullptr;
    QSpinBox* powerSteps_ = nullptr;
    QSpinBox* speedSteps_ = nullptr;
    QWidget* detailRow_ = nullptr;
    QWidget* customRow_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* size_ = nullptr;
};

} // namespace kc
