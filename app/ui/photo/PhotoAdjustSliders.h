#pragma once

#include "LaserCore/document/ImageAdjustments.h"

#include <QWidget>

#include <array>
#include <functional>

class QGridLayout;
class QLabel;
class QPushButton;
class QSlider;

namespace kc {

class AppModel;

// The selected picture's brightness, contrast, gamma and sharpening, its threshold layer's
// threshold, and Reset. Holds nothing of its own: every value is read from the model whenever it
// changes, and every move of a slider writes straight through.
class PhotoAdjustSliders final : public QWidget {
    Q_OBJECT

public:
    // One adjustment's slider: a fine integer range whose two ends are exactly the bounds.
    struct Range {
        double lowest;
        double highest;
        int steps;

        double value(int position) const;
        int position(double value) const;
    };
    static constexpr Range brightnessRange{-1, 1, 2000};
    static constexpr Range contrastRange{-1, 1, 2000};
    static constexpr Range gammaRange{0.2, 3, 2800};
    static constexpr Range sharpenRange{0, 2, 2000};

    // `model` must outlive the panel.
    explicit PhotoAdjustSliders(AppModel& model, QWidget* parent = nullptr);

    QSlider* slider(int row) const;
    QSlider* thresholdSlider() const { return thresholdSlider_; }
    QLabel* valueLabel(int row) const;
    QLabel* thresholdValue() const { return thresholdValue_; }
    QPushButton* resetButton() const { return reset_; }
    bool showsThreshold() const;

    void refresh();

private:
    struct Row {
        QSlider* slider = nullptr;
        QLabel* value = nullptr;
        Range range;
        double ImageAdjustments::*field = nullptr;
    };

    AppModel& model_;
    QGridLayout* grid_;
    std::array<Row, 4> rows_;
    QLabel* thresholdLabel_;
    QSlider* thresholdSlider_;
    QLabel* thresholdValue_;
    QPushButton* reset_;
};

} // namespace kc
