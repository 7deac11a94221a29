#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/gcode/GCodeGenerator.h"

#include <QDialog>
#include <QList>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace kc {

class AppModel;
class PresentationHost;

// "Before you burn": five items to tick, the job's estimated time, homing first when the laser
// needs it, and the start button. Every opening is a new sheet with nothing ticked.
class StartChecklist final : public QDialog {
    Q_OBJECT

public:
    explicit StartChecklist(AppModel& model, QWidget* parent = nullptr);
    ~StartChecklist() override;

    // The five item texts for the model's laser and module.
    static QStringList items(const AppModel& model);
    // The estimated time of burning `design`, or nothing when it cannot be burned. Any thread.
    static std::optional<QString> estimate(const GCodeGenerator& generator, const Document& design);

    QPushButton* startButton() const { return start_; }
    QPushButton* checkAllButton() const { return checkAll_; }
    QPushButton* homeButton() const { return home_; }
    QWidget* homeBox() const { return homeBox_; }
    QCheckBox* skipBox() const { return skip_; }
    QList<QPushButton*> itemButtons() const { return rows_; }
    // Empty until the estimate is known.
    QString estimateText() const;

    // Presents the sheet while the model's `showStartChecklist` is raised.
    static void attach(PresentationHost& host, AppModel& model);

signals:
    void estimated();

private:
    void refresh();
    void startEstimate();

    AppModel& model_;
    QList<bool> ticks_;
    QList<QPushButton*> rows_;
    QWidget* homeBox_ = nullptr;
    QPushButton* home_ = nullptr;
    QPushButton* checkAll_ = nullptr;
    QLabel* estimate_ = nullptr;
    QCheckBox* skip_ = nullptr;
    QPushButton* start_ = nullptr;
};

} // namespace kc
