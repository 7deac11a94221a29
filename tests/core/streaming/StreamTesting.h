#pragma once

#include "LaserCore/machine/GrblStreamer.h"
#include "tests/core/machine/ConnectionTesting.h"

#include <mutex>
#include <utility>
#include <vector>

namespace kc::test {

// Collects the progress calls of a stream from its thread.
class ProgressRecorder {
public:
    GrblStreamer::Progress callback()
    {
        return [this](qint64 done, qint64 total) {
            std::lock_guard lock(mutex_);
            calls_.emplace_back(done, total);
        };
    }

    std::vector<std::pair<qint64, qint64>> calls() const
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    qint64 done() const
    {
        std::lock_guard lock(mutex_);
        return calls_.empty() ? 0 : calls_.back().first;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<qint64, qint64>> calls_;
};

// Lines "G1 X1", "G1 X2", …
inline GCodeLines numberedLines(int count)
{
    GCodeLines lines;
    for (int i = 1; i <= count; ++i)
        lines.append("G1 X" + std::to_string(i));
    return lines;
}

inline QStringList toStrings(const GCodeLines& lines)
{
    QStringList strings;
    for (const std::string_view line : lines)
        strings.append(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    return strings;
}

// How a stream ended: nothing, a GrblError, or the task's cancellation.
struct StreamOutcome {
    bool finished = false;
    std::optional<GrblError> error;
    bool cancelled = false;
};

inline StreamOutcome outcomeOf(const QFuture<void>& future, double seconds = 20.0)
{
    StreamOutcome outcome;
    outcome.finished = finishes(future, seconds);
    if (!outcome.finished)
        return outcome;
    try {
        QFuture<void>(future).waitForFinished();
    } catch (const GrblError& error) {
        outcome.error = error;
    } catch (const Cancelled&) {
        outcome.cancelled = true;
    }
    return outcome;
}

} // namespace kc::test
