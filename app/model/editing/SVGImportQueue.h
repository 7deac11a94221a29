#pragma once

#include "LaserCore/svg/SVGImporter.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <stop_token>

namespace kc {

class AppModel;
class CancelToken;

// SVG files imported off the UI thread, one after another in the order they were asked for. The
// worker reads and parses a file on the thread pool while the window keeps answering, and makes
// the drawing ready to place (`SVGImport::prepare`); the result
// is placed into the design as it is when the worker ends (so changes made meanwhile stay), in one
// change, so one undo step. An import still running after `announceDelay` says so in the console,
// with the key that stops it. A child of the model, made on first use, so it lives exactly as long
// as the model; going, it stops the running import (its worker ends on its own, soon, and its
// result is dropped).
class SVGImportQueue : public QObject {
    Q_OBJECT

public:
    // Seconds an import runs before the console says that it is importing.
    static constexpr double announceDelay = 0.5;

    // Reads and parses one file (on the thread pool); throws the user's sentence, or Cancelled
    // once `stop` is requested.
    using Worker = std::function<SVGImporter::Result(const QString& path, std::stop_token stop)>;

    static SVGImportQueue& of(AppModel& model);
    ~SVGImportQueue() override;

    // The core's reading and parsing; tests replace it to hold an import or make it fail.
    Worker worker;

    // UI thread: imports the file after those already waiting.
    void add(const QString& path);

    // Files added and not yet placed (the running one included).
    int waiting() const { return int(paths_.size()); }

    // UI thread: stops the running import and drops those waiting; the design stays as it was and
    // the console says so. Nothing happens when nothing is importing.
    void cancel();

    // Any thread: workers of every queue of the process that have not ended yet, stopped ones
    // included (a stopped worker ends at its next look at the request, at most one sweep of the
    // clipper later).
    static int runningWorkers();

signals:
    // The last waiting file was placed or failed.
    void drained();

private:
    explicit SVGImportQueue(AppModel& model);
    static QCoro::Task<void> run(QPointer<AppModel> model);
    static QCoro::Task<void> announce(QPointer<AppModel> model, QString name, std::shared_ptr<CancelToken> done);

    std::deque<QString> paths_;
    bool running_ = false;
    std::stop_source stop_;                    // of the running import
    std::shared_ptr<CancelToken> announcing_; // its console line, until it is said
};

} // namespace kc
