/*
 * Two models share the fixture's guard: its source is started once, yet one activation reaches
 * both, because the time of the last one is kept in common.
 */
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

TEST(AppModelActivation, OnlyTheFirstModelRegistersForActivations)
{
    test::ModelFixture fixture;
    fixture.makeModel();
    AppModel second(fixture.defaults, fixture.keepAwake, fixture.guard, fixture.clock);
    EXPECT_EQ(fixture.activationSource.starts, 1);

    EXPECT_EQ(second.lastActivation(), std::nullopt);
    fixture.activationSource.fire();
    EXPECT_EQ(second.lastActivation(), fixture.clock.now());
    EXPECT_EQ(fixture.model->lastActivation(), fixture.clock.now());
}

} // namespace
} // namespace kc
