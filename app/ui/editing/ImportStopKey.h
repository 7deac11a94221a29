#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace kc {

class AppModel;

// Escape stops the SVG import that is running (and drops those waiting), or else the design files
// being read (DesignReads), or else the shape operation running on the worker threads
// (ShapeJobs), wherever the key focus lies in the main window, for as long as one runs; at any other time the key does what it always does. Like the selection shortcuts, an event filter on the whole application that acts
// on the shortcut override, so that neither a shortcut nor the focus widget also takes the key.
// Keys bound for another window (a dialog over the main window) pass untouched.
class ImportStopKey final : public QObject {
    Q_OBJECT

public:
    // Filters the application's keys for `mainWindow` until the window goes (the filter is its
    // child).
    static void install(AppModel& model, QWidget& mainWindow);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ImportStopKey(AppModel& model, QWidget& mainWindow);

    QPointer<AppModel> model_;
    QPointer<QWidget> mainWindow_;
    bool swallowPress_ = false;
};

} // namespace kc
