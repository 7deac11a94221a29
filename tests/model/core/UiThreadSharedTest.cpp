/*
 * Checks on which thread an object held by uiThreadShared is destroyed. The probe records the
 * thread in its destructor, and the test's main thread acts as the UI thread.
 */
#include "app/model/core/UiThreadShared.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace kc {
namespace {

struct Probe {
    // Writes through a reference, as the result must outlive the probe.
    explicit Probe(QThread*& destroyedOn) : destroyedOn_(destroyedOn) {}
    ~Probe() { destroyedOn_ = QThread::currentThread(); }
    QThread*& destroyedOn_;
};

TEST(UiThreadShared, TheLastReferenceDroppedElsewhereIsDestroyedOnTheUiThread)
{
    QThread* destroyedOn = nullptr;
    auto shared = uiThreadShared(std::make_unique<Probe>(destroyedOn));
    // Moving the pointer makes the thread's copy the last reference.
    std::thread elsewhere([held = std::move(shared)]() mutable { held.reset(); });
    elsewhere.join();
    EXPECT_EQ(destroyedOn, nullptr) << "not destroyed on the other thread";

    // The destruction is queued for this thread, so it happens only while events are processed.
    while (!destroyedOn)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(destroyedOn, QThread::currentThread());
}

TEST(UiThreadShared, DroppedOnTheUiThreadItIsDestroyedAtOnce)
{
    QThread* destroyedOn = nullptr;
    auto shared = uiThreadShared(std::make_unique<Probe>(destroyedOn));
    shared.reset();
    EXPECT_EQ(destroyedOn, QThread::currentThread());
}

} // namespace
} // namespace kc
