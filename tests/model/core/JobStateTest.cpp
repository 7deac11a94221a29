/*
 * Drives a model through job states and checks what follows from each change: the busy flag, the
 * activity that keeps the computer awake, and the remembered rotary position. The first test walks
 * one model through a sequence, so its steps depend on each other. The second gives each state a
 * fresh model.
 */
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::ModelFixture;

// One activity is held from the moment a job runs until it is idle or framing again.
TEST(JobState, BusyFlagAndKeepAwakeFollowTheJob)
{
    // The begins and ends are running totals since the fixture was made, not changes per step.
    // Framing after a pause raises ends from 1 to 2 although the job is still busy.
    struct Step {
        JobState state;
        bool busy;
        int begins;
        int ends;
    };
    const Step steps[] = {
        {JobState::framing(), true, 0, 0},
        {JobState::running(0, 10), true, 1, 0},
        {JobState::running(0, 10), true, 1, 0}, // equal assignment: the hook runs, nothing changes
        {JobState::paused(), true, 1, 0},
        {JobState::running(4, 10), true, 1, 0},
        {JobState::idle(), false, 1, 1},
        {JobState::idle(), false, 1, 1}, // nothing held, nothing ended
        {JobState::paused(), true, 2, 1},
        {JobState::framing(), true, 2, 2},
    };
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    int index = 0;
    for (const Step& step : steps) {
        model.setJobState(step.state);
        EXPECT_EQ(model.isBusy(), step.busy) << "step " << index;
        EXPECT_EQ(fixture.keepAwake.begins(), step.begins) << "step " << index;
        EXPECT_EQ(fixture.keepAwake.ends, step.ends) << "step " << index;
        // The model must hold its activity exactly while the fixture counts one as held.
        EXPECT_EQ(model.awake().has_value(), !fixture.keepAwake.held.isEmpty()) << "step " << index;
        ++index;
    }
    EXPECT_EQ(fixture.keepAwake.reasons.front(), "Burning");
}

TEST(JobState, AnIdleJobForgetsTheParkedRotaryHead)
{
    struct Case {
        JobState state;
        bool kept;
    };
    const Case cases[] = {
        {JobState::running(1, 2), true},
        {JobState::framing(), true},
        {JobState::paused(), true},
        {JobState::idle(), false},
    };
    for (const Case& c : cases) {
        ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        // Parked before the state changes, so a missing position afterwards can only come from
        // setJobState.
        model.setRotaryParkedAt(Point2(10, 20));
        model.setJobState(c.state);
        EXPECT_EQ(model.rotaryParkedAt().has_value(), c.kept) << int(c.state.kind);
    }
}

} // namespace
} // namespace kc
