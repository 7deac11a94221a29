#pragma once

#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace kc {

class AppModel;
class LaserCheckWorkflow;

// The guided form of a laser check, in five steps. It keeps nothing of its own: every control
// shows and edits the model's laser-check state, so what was typed survives closing the sheet.
// Controls write back only from the user's own edits, and are set from the state only when the
// value differs, which keeps the cursor where it is and never echoes an edit back.
class AddMyLaserForm final : public QWidget {
    Q_OBJECT

public:
    AddMyLaserForm(AppModel& model, LaserCheckWorkflow& workflow, QWidget* parent = nullptr);

    // The reason the send button is disabled; empty when it is enabled or a send is under way.
    static QString hint(const AppModel& model);

    QComboBox* brandPicker() const { return brand_; }
    QLineEdit* modelField() const { return modelName_; }
    QLineEdit* wattsField() const { return watts_; }
    QLineEdit* ladderField() const { return ladder_; }
    QLineEdit* stripField() const { return strip_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* emailField() const { return email_; }
    QPlainTextEdit* notesField() const { return notes_; }
    QCheckBox* burnedToggle() const { return burned_; }
    QCheckBox* creditToggle() const { return credit_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* readButton() const { return read_; }
    QPushButton* readAgainButton() const { return readAgain_; }
    QPushButton* connectButton() const { return connect_; }
    QPushButton* cardButton() const { return card_; }
    QPushButton* photoButton() const { return photo_; }
    QPushButton* backButton() const { return back_; }
    QLabel* hintLabel() const { return hint_; }
    QLabel* readErrorLabel() const { return readError_; }
    QLabel* sendErrorLabel() const { return sendError_; }
    QWidget* measurements() const { return measurements_; }
    QWidget* stripRow() const { return stripRow_; }

    // Step 1's content now showing: 0 reading, 1 summary, 2 read button, 3 connect first.
    int stepOneFace() const;

private:
    void refresh();
    void refreshBrands();
    void fitNotes();
    void keepSendInView();

    AppModel& model_;
    LaserCheckWorkflow& workflow_;
    bool pushing_ = false;

    QWidget* reading_ = nullptr;
    QWidget* summary_ = nullptr;
    QWidget* readFace_ = nullptr;
    QWidget* connectFace_ = nullptr;
    QLabel* bed_ = nullptr;
    QLabel* maxPower_ = nullptr;
    QLabel* laserMode_ = nullptr;
    QLabel* homing_ = nullptr;
    QLabel* firmware_ = nullptr;
    QPushButton* readAgain_ = nullptr;
    QPushButton* read_ = nullptr;
    QPushButton* connect_ = nullptr;
    QLabel* readError_ = nullptr;

    QComboBox* brand_ = nullptr;
    QLineEdit* modelName_ = nullptr;
    QLineEdit* watts_ = nullptr;
    QLineEdit* rotary_ = nullptr;

    QPushButton* card_ = nullptr;
    QCheckBox* burned_ = nullptr;
    QWidget* measurements_ = nullptr;
    QLineEdit* ladder_ = nullptr;
    QWidget* stripRow_ = nullptr;
    QLineEdit* strip_ = nullptr;
    QLabel* stripNote_ = nullptr;

    QPushButton* photo_ = nullptr;
    QLabel* preview_ = nullptr;

    QLineEdit* name_ = nullptr;
    QLineEdit* email_ = nullptr;
    QCheckBox* credit_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;

    QLabel* sendError_ = nullptr;
    QPushButton* back_ = nullptr;
    QLabel* hint_ = nullptr;
    QPushButton* send_ = nullptr;
    QProgressBar* sending_ = nullptr;
};

} // namespace kc
