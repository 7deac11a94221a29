#pragma once

#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kc {

class AppModel;

// The content of the "Save as my preset…" popover: the design's layer settings that would be
// kept, the name and the marks-light flag, and Save and Cancel. It reads the model and follows
// its changes while open; `done` asks whoever opened it to close it.
class SaveMyPresetPopover : public QWidget {
    Q_OBJECT

public:
    // `model` must outlive the view.
    explicit SaveMyPresetPopover(AppModel& model, QWidget* parent = nullptr);

    // Fills in the name and the flag from the chosen material, as each opening does.
    void fill();
    // Saves under the typed name and closes; with a name of white space only, nothing happens.
    void save();

    QLineEdit* nameField() const { return name_; }
    QCheckBox* marksLightBox() const { return marksLight_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* note() const { return note_; }
    QLabel* moduleLine() const { return moduleLine_; }
    // The grid's rows as shown: mode name and settings text.
    QList<QPair<QString, QString>> rows() const;

signals:
    void done();

private:
    void refresh();
    QString trimmedName() const;

    AppModel& model_;
    QLabel* moduleLine_;
    QGridLayout* grid_;
    QWidget* gridHost_;
    QLineEdit* name_;
    QCheckBox* marksLight_;
    QLabel* note_;
    QPushButton* cancel_;
    QPushButton* save_;
};

} // namespace kc
