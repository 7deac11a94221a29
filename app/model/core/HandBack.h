#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace kc {

class AppModel;

// Carries calls that arise on other threads (the connection's queue, the streaming thread, a
// download) to the model on the UI thread. Calls wait in one queue that a single queued call
// drains, so they arrive in the order they were posted, every one of them, and a stream of
// thousands a second costs one event-loop call per batch rather than one per call. A drain runs
// at most `batchSize` calls and queues itself again for the rest, so a burst never holds the UI
// thread's other events back for long.
//
// The posting thread never touches the model: it only appends under the lock. The model
// detaches the queue in its destructor; from then on posts are dropped, calls still queued never
// run, and the queued drain is discarded with the model's other posted events.
class HandBack : public std::enable_shared_from_this<HandBack> {
public:
    using Call = std::function<void(AppModel&)>;

    static constexpr std::size_t batchSize = 1024;

    // UI thread.
    static std::shared_ptr<HandBack> create(AppModel& model);

    HandBack(const HandBack&) = delete;
    HandBack& operator=(const HandBack&) = delete;

    // Any thread.
    void post(Call call);
    // UI thread. After it returns, nothing queued runs and every post is dropped.
    void detach();

private:
    explicit HandBack(AppModel& model) : model_(&model) {}
    void postDrain();
    void drain();

    std::mutex mutex_;
    // Written only by detach (UI thread, under the lock); read under the lock by posters, which
    // use it only as the queued call's receiver, and freely on the UI thread.
    AppModel* model_;
    std::deque<Call> queued_;
    bool drainPosted_ = false;
};

} // namespace kc
