#pragma once

#include "LaserCore/svg/SVGImporter.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>

namespace kc {

class AppModel;
class CancelToken;

// SVG files imported off the UI thread, one after another in the order they were asked for. The
// worker reads and parses a file on the thread pool while the window keeps answering; the result
// is placed into the design as it is when the worker ends (so changes made meanwhile stay), in one
// change, so one undo step. An import still running after `announceDelay` says so in the console.
// A child of the model, made on first use, so it lives exactly as long as the model.
class SVGImportQueue : public QObject {
    Q_OBJECT

public:
    // Seconds an import runs before the console says that it is importing.
    static constexpr double announceDelay = 0.5;

    // Reads and parses one file (on the thread pool); throws the user's sentence.
    using Worker = std::function<SVGImporter::Result(const QString& path)>;

    static SVGImportQueue& of(AppModel& model);

    // The core's reading and parsing; tests replace it to hold an import or make it fail.
    Worker worker;

    // UI thread: imports the file after those already waiting.
    void add(const QString& path);

    // Files added and not yet placed (the running one included).
    int waiting() const { return int(paths_.size()); }

signals:
    // The last waiting file was placed or failed.
    void drained();

private:
    explicit SVGImportQueue(AppModel& model);
    static QCoro::Task<void> run(QPointer<AppModel> model);
    static QCoro::Task<void> announce(QPointer<AppModel> model, QString name, std::shared_ptr<CancelToken> done);

    std::deque<QString> paths_;
    bool running_ = false;
};

} // namespace kc
