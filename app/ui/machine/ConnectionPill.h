#pragma once

#include <QLabel>
#include <QList>

#include <vector>
#include <QWidget>

class QAction;
class QDialog;
class QStackedLayout;
class QToolButton;
class QProgressBar;

namespace kc {

class AppModel;
class PresentationHost;

// The short status word after the pill's menu: "· " and what the laser is doing.
class PillStatus final : public QLabel {
    Q_OBJECT

public:
    explicit PillStatus(AppModel& model, QWidget* parent = nullptr);

    // The word for the model as it is now.
    static QString word(const AppModel& model);

private:
    AppModel& model_;
};

// The toolbar's centre: the Connect button while no laser is connected, a busy indicator while
// one is looked for, and once connected a menu button naming the machine (and its module) with
// the laser-module picker and Disconnect, followed by the status word.
class ConnectionPill final : public QWidget {
    Q_OBJECT

public:
    explicit ConnectionPill(AppModel& model, QWidget* parent = nullptr);

    // The size of what it shows now, not of its largest state.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    QToolButton* connectButton() const { return connect_; }
    QToolButton* menuButton() const { return menuButton_; }

    // The menu button's label: the machine's name, " detected" when it named itself, and the
    // module while the machine offers a choice of modules.
    static QString label(const AppModel& model);
    // The question "Which … do you have?" while the model asks it; closing it in any way clears
    // the question.
    static void addModuleQuestion(PresentationHost& host, AppModel& model);

private:
    void refresh();
    void fillMenu();

    AppModel& model_;
    QStackedLayout* pages_ = nullptr;
    QToolButton* connect_ = nullptr;
    QWidget* searching_ = nullptr;
    QWidget* connected_ = nullptr;
    QToolButton* menuButton_ = nullptr;
    std::vector<double> shownChoices_;
    QList<QAction*> moduleActions_;
};

} // namespace kc
