#pragma once

#include <QAbstractButton>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace kc {

class AppModel;
class LaserCheckWorkflow;
class SentCheckRow;
struct MachineProfile;

// One built-in laser: the whole row takes the click.
class BuiltInLaserRow final : public QAbstractButton {
    Q_OBJECT

public:
    BuiltInLaserRow(const QString& id, const QString& title, const QString& details, QWidget* parent = nullptr);

    const QString& id() const { return id_; }
    // The status symbol ("circle", "largecircle.fill.circle", "checkmark.circle.fill") and the
    // badge (none: empty text).
    void show(const QString& symbol, bool selectable, const QString& badge, const QString& badgeSymbol,
              bool badgeBold, bool badgeGreen);
    const QString& symbolName() const { return symbol_; }
    QString badge() const;
    bool selectable() const { return selectable_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString id_;
    QString symbol_;
    bool selectable_ = false;
    bool hovered_ = false;
    QLabel* symbolLabel_ = nullptr;
    QLabel* badgeSymbol_ = nullptr;
    QLabel* badge_ = nullptr;
};

// The laser models whose manufacturer settings come with the application. A click picks a
// model (or clears the pick); the rows follow the model's connection, choice and look-alikes.
class BuiltInLasersView final : public QWidget {
    Q_OBJECT

public:
    explicit BuiltInLasersView(AppModel& model, QWidget* parent = nullptr);

    const std::vector<BuiltInLaserRow*>& rows() const { return rows_; }
    BuiltInLaserRow* row(const QString& id) const;
    // Brings every row up to date in place.
    void refresh();

private:
    void clicked(const QString& id);

    AppModel& model_;
    std::vector<BuiltInLaserRow*> rows_;
};

// The list face of the My laser sheet: the connected laser, the built-in lasers, the checks sent
// from this computer (newest first) and the invitation to add a laser that is not listed.
class LaserList final : public QWidget {
    Q_OBJECT

public:
    LaserList(AppModel& model, LaserCheckWorkflow& workflow, QWidget* parent = nullptr);

    BuiltInLasersView* builtIn() const { return builtIn_; }
    // The rows of the sent checks, in the order shown.
    QList<SentCheckRow*> sentRows() const;
    QLabel* connectedLabel() const { return connected_; }
    QAbstractButton* addButton() const { return add_; }

    // "Connected: Quorvane V3, 150 × 200 mm bed".
    static QString connectedText(const MachineProfile& profile);

    // No minimum height: the wrapped texts' minimum is their height at the narrowest width, far
    // taller than at the sheet's width, and the scroll area would keep that height as a blank
    // tail below the last item. Its height comes from height-for-width instead.
    QSize minimumSizeHint() const override;

private:
    void refreshConnected();
    // Keeps the rows keyed by check id: a row that stays is updated in place and keeps its hover
    // and focus; only new checks get new rows.
    void refreshSent();

    AppModel& model_;
    LaserCheckWorkflow& workflow_;
    QWidget* connectedRow_ = nullptr;
    QLabel* connected_ = nullptr;
    BuiltInLasersView* builtIn_ = nullptr;
    QVBoxLayout* sentColumn_ = nullptr;
    QMap<QString, QPointer<SentCheckRow>> sentRows_;
    QAbstractButton* add_ = nullptr;
};

} // namespace kc
