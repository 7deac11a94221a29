#pragma once

#include "app/ui/machine/Banner.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace kc {

class AppModel;
class KestrelcutApp;

// The notices above the canvas, derived from the model whenever a field they read changes: the
// alarm, a laser held by its door, a job the laser was found holding or running or a laser paused
// at rest, the rotary reminder, one row per set-up problem, the home reminder, a failed connection
// and the add-your-laser row, in that order. The
// stack keeps no state: a row goes only when its condition stops holding. Rows are kept by key and
// updated in place, and a row that goes is deleted later, so a button whose action changes the
// stack (Fix it, Unlock, Resume) never deletes itself while it is being clicked. With no row, the
// stack takes no space.
class BannerStack final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        // The "Setup" button of the rotary row opens the rotary set-up sheet; without the sheet
        // the row has no button.
        bool rotarySetup = false;
        // The add-your-laser row, made when its rule first holds; without it that row is left out.
        std::function<QWidget*(AppModel& model, QWidget* parent)> addLaserRow;
    };

    // One row as the model asks for it.
    struct Row {
        QString key;
        QString text;
        QColor color;
        std::optional<Banner::Action> action;
        bool addLaser = false; // the add-your-laser row (its own widget)
    };

    static const QColor red;
    static const QColor blue;
    static const QColor orange;

    static const QString rotaryText;
    static const QString homeText;

    BannerStack(AppModel& model, Options options, QWidget* parent = nullptr);

    // The rows the model asks for now, top to bottom.
    static std::vector<Row> rows(AppModel& model, const Options& options);
    // The add-your-laser rule: connected to a laser that was not recognised, none chosen from the
    // list, the row not hidden and no laser check sent.
    static bool showsAddLaser(const AppModel& model);
    // Whether the laser takes the work the rows' buttons start (Home, Unlock, a fix) now.
    static bool laserReady(const AppModel& model);

    // Derives the rows again (after every change of a field they read).
    void refresh();

    // The banners shown, top to bottom (the add-your-laser row is not a `Banner`).
    QList<Banner*> banners() const;
    QWidget* addLaserRow() const { return addLaser_; }

    // Fills the window's banner slot in every window. Before the first window.
    static void registerWith(KestrelcutApp& app);

private:
    AppModel& model_;
    Options options_;
    QVBoxLayout* column_ = nullptr;
    QMap<QString, QPointer<Banner>> shown_;
    QPointer<QWidget> addLaser_;
    QList<QPointer<QWidget>> order_;
    bool ready_ = true; // laserReady when the rows were last derived
};

} // namespace kc
