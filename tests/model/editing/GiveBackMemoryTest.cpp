// Memory given back after a stop: what the stop left over is dropped, and the memory handed back,
// on a worker thread of its own once one is free, never on the thread that asks for it.
#include "app/model/editing/GiveBackMemory.h"

#include "LaserCore/base/WorkerThreads.h"
#include "tests/support/PoolHold.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace kc {
namespace {

// Notes the thread it is destroyed on.
struct DroppedOn {
    std::shared_ptr<std::atomic<QThread*>> where;
    explicit DroppedOn(std::shared_ptr<std::atomic<QThread*>> noted) : where(std::move(noted)) {}
    DroppedOn(DroppedOn&& other) noexcept : where(std::move(other.where)) {}
    DroppedOn& operator=(DroppedOn&&) = delete;
    ~DroppedOn()
    {
        if (where)
            where->store(QThread::currentThread());
    }
};

TEST(GiveBackMemoryLater, DropsTheLeftoversOnAWorkerOnceOneIsFree)
{
    auto where = std::make_shared<std::atomic<QThread*>>(nullptr);
    auto alsoWhere = std::make_shared<std::atomic<QThread*>>(nullptr);
    {
        test::PoolHold hold(WorkerThreads::pool());
        giveBackMemoryLater(DroppedOn(where), std::optional<DroppedOn>(std::in_place, alsoWhere),
                            std::vector<double>(1 << 20, 1.0));
        EXPECT_EQ(where->load(), nullptr) << "dropped by the thread that handed it over";
        EXPECT_EQ(alsoWhere->load(), nullptr);
        EXPECT_GE(WorkerThreads::running(), 1) << "counted, so that the end of the process waits for it";
    }
    ASSERT_TRUE(WorkerThreads::waitUntilIdle(std::chrono::minutes(1)));
    EXPECT_NE(where->load(), nullptr);
    EXPECT_NE(where->load(), QThread::currentThread());
    EXPECT_NE(alsoWhere->load(), QThread::currentThread());
}

} // namespace
} // namespace kc
