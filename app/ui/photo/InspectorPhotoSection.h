#pragma once

#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace kc {

class AppModel;
class PhotoToggle;

// The inspector's "Photo" section for the selected picture: background removal with the
// download's status, laser-ready, tracing, the burn preview, four adjustments, crop, the mask,
// invert and the layer's style. Holds nothing of its own: it reads the model whenever it changes.
class InspectorPhotoSection final : public QWidget {
    Q_OBJECT

public:
    // `model` must outlive the section.
    explicit InspectorPhotoSection(AppModel& model, QWidget* parent = nullptr);

    QCheckBox* backgroundSwitch() const { return background_; }
    QWidget* backgroundSpinner() const { return backgroundSpinner_; }
    QLabel* statusLabel() const { return status_; }
    QCheckBox* laserReadySwitch() const { return laserReady_; }
    QPushButton* traceButton() const { return trace_; }
    QCheckBox* previewSwitch() const { return preview_; }
    QSlider* slider(int row) const { return sliders_.at(std::size_t(row)); }
    QPushButton* cropButton() const { return crop_; }
    QPushButton* removeMaskButton() const { return removeMask_; }
    QCheckBox* invertSwitch() const { return invert_; }
    QComboBox* stylePicker() const { return style_; }

    void refresh();

private:
    AppModel& model_;
    QCheckBox* background_;
    QWidget* backgroundRow_;
    QWidget* backgroundSpinner_;
    QLabel* status_;
    QCheckBox* laserReady_;
    QWidget* laserReadyRow_;
    QWidget* laserReadySpinner_;
    QPushButton* trace_;
    QCheckBox* preview_;
    std::array<QSlider*, 4> sliders_{};
    QPushButton* crop_;
    QPushButton* removeMask_;
    QCheckBox* invert_;
    QLabel* styleLabel_;
    QComboBox* style_;
};

} // namespace kc
