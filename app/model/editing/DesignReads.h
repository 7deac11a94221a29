#pragma once

#include "LaserCore/document/Document.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <stop_token>

namespace kc {

class AppModel;

// The design files being read on the worker threads for the window (opened, or added to the
// design), so that Escape stops them as it stops an import: a stopped read leaves the design as
// it was, and its worker ends at its next piece of the file. A child of the model, made on first
// use, so it lives exactly as long as the model; going, it stops the reads still running.
class DesignReads : public QObject {
    Q_OBJECT

public:
    // Reads one design file (on the thread pool); throws the user's sentence, or Cancelled once
    // `stop` is requested.
    using Reader = std::function<Document(const QString& path, std::stop_token stop)>;

    static DesignReads& of(AppModel& model);
    ~DesignReads() override;

    // The core's reading; tests replace it to hold a read.
    Reader reader;

    // UI thread: a read of the file named `name` begins; its key, for `stopToken` and `end`.
    std::uint64_t begin(const QString& name);
    std::stop_token stopToken(std::uint64_t key) const;
    // UI thread: the read has ended, however it ended.
    void end(std::uint64_t key);

    // Reads begun and not yet ended.
    int running() const { return int(reads_.size()); }

    // UI thread: stops every running read; the console says so. Nothing happens when none runs.
    void cancel();

private:
    explicit DesignReads(AppModel& model);

    struct Read {
        QString name;
        std::stop_source stop;
    };
    std::map<std::uint64_t, Read> reads_;
    std::uint64_t lastKey_ = 0;
};

} // namespace kc
