/*
 * Drives the guard by hand: a fake source fires the activation, a fake clock moves the time, and
 * allows() is asked on both sides of the half-second border. observeActivation() has to run before
 * fire(), because it starts the source.
 */
#include "app/model/core/ActivationGuard.h"
#include "tests/support/FakeActivationSource.h"
#include "tests/support/FakeClock.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

TEST(ActivationGuard, RefusesPressesWithinHalfASecondOfAnActivation)
{
    test::FakeClock clock;
    test::FakeActivationSource source;
    ActivationGuard guard(source, clock);
    guard.observeActivation();

    EXPECT_TRUE(guard.allows()) << "before any activation every press is allowed";
    EXPECT_EQ(guard.lastActivation(), std::nullopt);

    source.fire();
    EXPECT_EQ(guard.lastActivation(), clock.now());
    EXPECT_FALSE(guard.allows());
    clock.advance(std::chrono::milliseconds(490));
    EXPECT_FALSE(guard.allows()) << "0.49 s after the activation";
    // The border itself is already allowed: 490 + 10 ms make exactly 500.
    clock.advance(std::chrono::milliseconds(10));
    EXPECT_TRUE(guard.allows()) << "exactly 0.5 s after the activation";
}

TEST(ActivationGuard, RegistersItsSourceOnce)
{
    test::FakeClock clock;
    test::FakeActivationSource source;
    ActivationGuard guard(source, clock);
    guard.observeActivation();
    guard.observeActivation();
    EXPECT_EQ(source.starts, 1);
}

} // namespace
} // namespace kc
