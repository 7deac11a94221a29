#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace kc {

class AppModel;
class NumberField;
class PresentationHost;

// "Rotary (roller)": how to fit the roller, the rotary switch, the item's size with the length
// of one turn, where designs burn on it, and the roller straightness check. It keeps nothing:
// every change goes straight to the model.
class RotarySetupSheet final : public QDialog {
    Q_OBJECT

public:
    // How long after the sheet closes the straightness check starts.
    static constexpr int checkDelayMs = 300;

    RotarySetupSheet(AppModel& model, std::function<void()> done, QWidget* parent = nullptr);

    QCheckBox* rotarySwitch() const { return switch_; }
    NumberField* diameterField() const { return diameter_; }
    NumberField* lengthField() const { return length_; }
    QLabel* aroundLabel() const { return around_; }
    QWidget* tooTallLabel() const { return tooTall_; }
    QPushButton* checkButton() const { return check_; }

    static QString aroundText(double diameter);
    static QString tooTallText(double height, double oneTurn);

    static void attach(PresentationHost& host, AppModel& model);

private:
    void refresh();

    AppModel& model_;
    std::function<void()> done_;
    QCheckBox* switch_ = nullptr;
    NumberField* diameter_ = nullptr;
    NumberField* length_ = nullptr;
    QLabel* around_ = nullptr;
    QWidget* tooTall_ = nullptr;
    QLabel* tooTallText_ = nullptr;
    QPushButton* check_ = nullptr;
};

} // namespace kc
