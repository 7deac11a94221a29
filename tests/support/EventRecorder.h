#pragma once

#include "LaserCore/machine/GrblEvent.h"

#include <QStringList>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace kc::test {

// Collects a connection's events from its thread, for a test to look at from its own.
class EventRecorder {
public:
    std::function<void(const GrblEvent&)> handler()
    {
        return [this](const GrblEvent& event) {
            {
                std::lock_guard lock(mutex_);
                events_.push_back(event);
            }
            changed_.notify_all();
        };
    }

    std::vector<GrblEvent> events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

    template <typename Kind>
    std::vector<Kind> all() const
    {
        std::vector<Kind> found;
        for (const GrblEvent& event : events()) {
            if (const auto* kind = std::get_if<Kind>(&event))
                found.push_back(*kind);
        }
        return found;
    }

    template <typename Kind>
    int count() const { return static_cast<int>(all<Kind>().size()); }

    QStringList messages() const
    {
        QStringList texts;
        for (const auto& message : all<GrblEvents::Message>())
            texts.append(message.text);
        return texts;
    }

    // Waits until at least `atLeast` events of that kind arrived; false after `seconds`.
    template <typename Kind>
    bool waitFor(int atLeast = 1, double seconds = 5.0) const
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
            int found = 0;
            for (const GrblEvent& event : events_)
                found += std::holds_alternative<Kind>(event) ? 1 : 0;
            return found >= atLeast;
        });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<GrblEvent> events_;
};

} // namespace kc::test
