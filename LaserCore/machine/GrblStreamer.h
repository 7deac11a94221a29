#pragma once

#include "LaserCore/gcode/GCodeLines.h"
#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/GrblStreamMode.h"

#include <QFuture>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string_view>
#include <thread>

namespace kc {

// The waits of a stream; tests shorten them.
struct GrblStreamerTiming {
    // Added to every line's expected motion for its time-out in line-by-line mode.
    double lineMarginSeconds = 20;
    // The longest a waiting stream sleeps when no answer wakes it, so that the stall check runs
    // while the controller is silent.
    double longestNapSeconds = 0.02;
};

// Sends a job's lines to the controller so that it never starves and its receive buffer never
// overflows, and returns only when every line has been answered.
//
// A stream runs in a task of its own, off the UI thread and off the connection's queue: every look
// at the connection (room in the window, failures, queuing a line) is one waiting step on the
// queue, and while the window is full the task sleeps until an answer frees room. Progress is
// reported from the streaming task, never from the queue. One stream at a time per connection.
class GrblStreamer {
public:
    using StreamMode = GrblStreamMode;
    // (done, total): lines written (buffered) or answered (line by line); never for an empty job.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    using Timing = GrblStreamerTiming;

    // Line by line with 3 resends on a network link (bytes get lost there), else buffered.
    static StreamMode defaultMode(const GrblConnection& connection);

    // The job as the controller gets it: each line cut at its first ";", spaces and tabs trimmed,
    // empty lines dropped. Parentheses are not comments.
    static GCodeLines prepared(const GCodeLines& lines);
    static GCodeLines prepared(const QStringList& lines);

    // Streams on the calling thread (never the connection's queue), blocking it until every line
    // was answered. Throws GrblError (after a soft reset, unless the error is `cancelled`), or
    // Cancelled, without sending anything, once `stop` is requested. A job holding a line that is
    // not one plain command fails with GrblError::invalidCommand before anything is sent.
    static void stream(GrblConnection& connection, const GCodeLines& lines, std::optional<StreamMode> mode = {},
                       const Progress& progress = {}, std::stop_token stop = {}, Timing timing = {});

    // Starts streaming `lines` on a thread of its own. `connection` must outlive the streamer.
    GrblStreamer(GrblConnection& connection, GCodeLines lines, std::optional<StreamMode> mode = {},
                 Progress progress = {}, Timing timing = {});
    // Waits for the stream's thread. A stream still running that its owner never cancelled is
    // abandoned: it is stopped and the controller soft-reset, so the lines already in its buffer
    // do not go on burning with nobody following the job.
    ~GrblStreamer();

    GrblStreamer(const GrblStreamer&) = delete;
    GrblStreamer& operator=(const GrblStreamer&) = delete;

    // Finishes when the stream returns; fails with its GrblError or Cancelled.
    QFuture<void> future() const { return future_; }
    // Cancels the task: it stops at the next line or pause and sends nothing more (no reset).
    void cancel();

private:
    class Run;

    GrblConnection& connection_;
    QFuture<void> future_;
    std::atomic<bool> cancelledByOwner_{false};
    std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread_;
};

} // namespace kc
