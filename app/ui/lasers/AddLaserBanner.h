#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;

#include <vector>

namespace kc {

class AppModel;
class LaserCheckWorkflow;
struct MachineProfile;

// "Pick my laser": a menu of the built-in lasers, the look-alikes of the connected laser first,
// then one section per brand. Rebuilt each time it opens.
class PickLaserMenu final : public QToolButton {
    Q_OBJECT

public:
    explicit PickLaserMenu(AppModel& model, QWidget* parent = nullptr);

    // Fills `menu` as it shows now. Sections are disabled header items: several styles draw
    // QMenu's own section headers without their text.
    static void fill(QMenu& menu, AppModel& model);
    // The same over any list in brand order (the built-in list in use).
    static void fill(QMenu& menu, AppModel& model, const std::vector<MachineProfile>& list);

private:
    AppModel& model_;
};

// The banner row for a connected laser that was not recognised: which model is it? Pick it, add
// it with a laser check, or hide the row until the application quits. When it shows is the
// banner stack's rule.
class AddLaserBanner final : public QWidget {
    Q_OBJECT

public:
    AddLaserBanner(AppModel& model, LaserCheckWorkflow& workflow, QWidget* parent = nullptr);

    // The banner's sentence for these look-alike names.
    static QString text(const QStringList& lookalikes, const QLocale& locale = QLocale());
    // The names joined as alternatives ("A, B, or C") in the locale's language.
    static QString alternatives(const QStringList& names, const QLocale& locale = QLocale());

    QLabel* textLabel() const { return text_; }
    PickLaserMenu* pickMenu() const { return pick_; }
    QPushButton* addButton() const { return add_; }
    QToolButton* hideButton() const { return hide_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& model_;
    QLabel* text_ = nullptr;
    PickLaserMenu* pick_ = nullptr;
    QPushButton* add_ = nullptr;
    QToolButton* hide_ = nullptr;
};

} // namespace kc
