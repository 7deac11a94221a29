#pragma once

#include <QAbstractButton>
#include <QPointer>

#include <functional>

class QFrame;
class QTimer;
class QToolButton;

namespace kc {

class AppModel;
class BarRow;

// A photo bar switch: its symbol (a small turning spinner while busy) and title, on a soft accent
// highlight while on. Compact, it shows the symbol alone and its tool tip names it.
class PhotoToggle final : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool on READ isOn)
    Q_PROPERTY(bool compact READ compact WRITE setCompact)

public:
    PhotoToggle(const QString& title, const QString& symbol, const QString& help, QWidget* parent = nullptr);

    void setState(bool on, bool busy);
    bool isOn() const { return on_; }
    bool isBusy() const { return busy_; }
    bool compact() const { return compact_; }
    void setCompact(bool compact);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString help_;
    bool compact_ = false;
    bool on_ = false;
    bool busy_ = false;
    int spinnerStep_ = 0;
    QTimer* spinner_;
};

// The design bar's tools for one selected picture, and its "Mask to shape" for a picture selected
// with shapes.
namespace PhotoBarTools {

void build(BarRow& row, AppModel& model);
void buildSelectionMask(BarRow& row, AppModel& model);

// The Adjust button's popup of the row last built (tests look at it).
QFrame* adjustPopup(BarRow& row);

} // namespace PhotoBarTools

} // namespace kc
