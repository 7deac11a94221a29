#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace kc {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a closed terminal, Ctrl+C) into a notice on the
// event loop, so that they end the application the way Quit does, without asking anything. The
// signal handler only writes the signal's number to a pipe: nothing else is safe inside one. A
// thread of this object's own waits on that pipe, so a signal is taken even while the window's
// thread is busy; it posts the notice to the window's thread.
//
// With `endProcessWhenHeld`, a signal also ends the process when the window's thread has not
// ended it within `windowGrace`: the thread first calls the given laser stop (which must be safe on
// any thread and bounded by itself), waiting at most `stopGrace` for it, then ends the process at
// once. Without it (the tests that run the application inside their own process), only the
// notice is posted.
//
// One instance at a time; it puts the earlier handlers back when it goes.
class TerminationSignals final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds windowGrace{350};
    static constexpr std::chrono::milliseconds stopGrace{450};

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

    // Arms the end of the process for a signal the window's thread does not take in time (see
    // above). `stopLaser` runs on another thread than the window's; it may be replaced later.
    void endProcessWhenHeld(std::function<void()> stopLaser);
    void setLaserStop(std::function<void()> stopLaser);

signals:
    void received(int signalNumber);

private:
    struct Watch;
    std::shared_ptr<Watch> watch_;
};

} // namespace kc
