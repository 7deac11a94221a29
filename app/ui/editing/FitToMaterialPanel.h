#pragma once

#include <QFrame>

#include <optional>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kc {

class AppModel;

// The small form that sizes the whole design, or the selected part, to the piece of material
// about to be burned (a 4-inch coaster, a business card). The material's size and unit and
// whether to show its outline are the user's settings; the form shows the size of what will be
// fitted, fits with a 4 mm border and says whether the laser's work area held the design back.
//
// One class for every place that offers it (the zoom bar, the toolbar): it pops up as a frame
// beside the control that opened it and closes on a click elsewhere.
class FitToMaterialPanel final : public QFrame {
    Q_OBJECT

public:
    static constexpr double border = 4; // mm

    // `model` must outlive the panel.
    explicit FitToMaterialPanel(AppModel& model, QWidget* parent = nullptr);

    // Shows the form next to `anchor`: above it for `Qt::TopEdge`, below it for `Qt::BottomEdge`.
    void popUp(QWidget& anchor, Qt::Edge edge);

    // The stored settings, with their defaults.
    bool inches() const;
    double materialWidth() const;
    double materialHeight() const;
    bool showMaterial() const;
    void setInches(bool inches);

    // Whether only the selection is fitted, as the form is now drawn.
    bool fittingSelection() const;

    // Fits with the current settings (the Fit button, Return).
    void fit();

    // "4.0" in inches or "102" in millimetres, for 101.6 mm.
    static QString lengthText(double millimetres, bool inches);

    QLineEdit& widthField() const { return *width_; }
    QLineEdit& heightField() const { return *height_; }
    QPushButton& fitButton() const { return *fit_; }
    QLabel& sizeLabel() const { return *sizeLabel_; }
    QLabel& sizeValue() const { return *sizeValue_; }
    QLabel& resultText() const { return *resultText_; }
    QWidget& scopePicker() const { return *scope_; }
    QAbstractButton& selectedSegment() const { return *selected_; }
    QAbstractButton& wholeDesignSegment() const { return *whole_; }
    QAbstractButton& inchesSegment() const { return *inchesSegment_; }
    QAbstractButton& millimetresSegment() const { return *millimetresSegment_; }
    QCheckBox& showMaterialToggle() const { return *showMaterial_; }

    // Shows the model and the settings as they are now.
    void refresh();

protected:
    // Return fits, from the number fields too (they leave Return to the form).
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* numberField(const QString& name);
    void fieldEdited(QLineEdit& field, const QString& key);
    void showValue(QLineEdit& field, double value);

    AppModel& model_;
    std::optional<QString> fittedTo_;
    bool limited_ = false;
    bool onlySelected_ = true;

    QWidget* scope_ = nullptr;
    QAbstractButton* selected_ = nullptr;
    QAbstractButton* whole_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QLabel* sizeValue_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QAbstractButton* inchesSegment_ = nullptr;
    QAbstractButton* millimetresSegment_ = nullptr;
    QPushButton* fit_ = nullptr;
    QCheckBox* showMaterial_ = nullptr;
    QWidget* result_ = nullptr;
    QLabel* resultIcon_ = nullptr;
    QLabel* resultText_ = nullptr;
};

} // namespace kc
