#pragma once

#include "LaserCore/document/JobItem.h"
#include "app/model/photo/CropBox.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace kc {

class AppModel;
class PresentationHost;

// The picture with the crop box, its shade, thirds and grips; drags move the box.
class CropArea final : public QWidget {
    Q_OBJECT

public:
    static constexpr int margin = 8;
    static constexpr double gripSide = 11;

    CropArea(const JobItem& item, CropBox& crop, QWidget* parent = nullptr);

    QSizeF display() const { return display_; }
    // Where a grip sits, in the widget's coordinates.
    QPointF gripCentre(CropBox::Handle handle) const;
    // The grip (or the box itself) under `point`; the last drawn wins.
    std::optional<CropBox::Handle> handleAt(QPointF point) const;
    bool hasPicture() const { return !picture_.isNull(); }

signals:
    void boxChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF boxInPoints() const;
    bool gripShown(CropBox::Handle handle) const;

    JobItem item_;
    CropBox& crop_;
    QSizeF display_;
    QImage picture_;
    std::optional<CropBox::Handle> dragged_;
    QPointF pressedAt_;
};

// The crop sheet's content for one picture item: the picture, the shape row, Reset, Cancel and
// Crop. Crop selects the item alone and hands the box to the model; the sheet never edits the
// design itself.
class CropPhotoView final : public QWidget {
    Q_OBJECT

public:
    static inline const QString turnedNote = QStringLiteral("Shown the right way up. On the bed it stays turned as it is.");

    // `model` must outlive the view; `dismiss` closes the sheet.
    CropPhotoView(AppModel& model, const JobItem& item, std::function<void()> dismiss, QWidget* parent = nullptr);

    CropBox& crop() { return crop_; }
    CropArea* area() const { return area_; }
    QComboBox* shapePicker() const { return shape_; }
    QLabel* keptLabel() const { return kept_; }
    QLabel* noteLabel() const { return note_; }
    QPushButton* resetButton() const { return reset_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* cropButton() const { return cropButton_; }

    void commitCrop();

private:
    void refresh();

    AppModel& model_;
    JobItem item_;
    std::function<void()> dismiss_;
    CropBox crop_;
    CropArea* area_;
    QComboBox* shape_;
    QLabel* kept_;
    QLabel* note_;
    QPushButton* reset_;
    QPushButton* cancel_;
    QPushButton* cropButton_;
};

namespace CropPhotoSheet {

// The sheet over `window`: open while the model's croppingPhotoID names an item of the design;
// every way of closing it clears croppingPhotoID.
void addTo(PresentationHost& host, AppModel& model);

// The sheet's dialog for the item, as the host makes it (tests and screenshots use it).
QDialog* make(AppModel& model, const JobItem& item, QWidget* window);

} // namespace CropPhotoSheet

} // namespace kc
