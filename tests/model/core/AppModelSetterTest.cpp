/*
 * Checks which assignments to an AppModel send its changed signal, how often and in what order.
 * Each test builds a model through a fixture and attaches a ChangeLog before the assignments it
 * counts, so the log holds what those assignments sent. Equal values stay silent for ordinary
 * fields, action fields send even when the value is the same, plain fields send nothing, and a
 * batch holds its fields back until its scope closes.
 */
#include "tests/support/ModelFixture.h"
#include "tests/model/core/RecordingHooks.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using Field = AppModel::Field;
using test::ChangeLog;
using test::ModelFixture;

TEST(AppModelSetters, AnEqualAssignmentNotifiesNothingButItsHookRuns)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    int restencils = 0;
    model.setHooks(std::make_unique<test::RecordingHooks>(restencils));
    ChangeLog changes(model);

    // The key must be absent here, or the 0.25 read back below could have been there before and
    // would not show that the hook ran.
    ASSERT_FALSE(fixture.defaults.contains("faintPower"));
    model.setFaintPower(model.faintPower());
    EXPECT_EQ(changes.count(Field::faintPower), 0);
    EXPECT_EQ(fixture.defaults.numberObject("faintPower"), 0.25) << "the hook wrote the missing key";

    model.setStencilWidth(model.stencilWidth());
    EXPECT_EQ(changes.count(Field::stencilWidth), 0);
    EXPECT_EQ(restencils, 1);

    // This needs a width other than the one the model starts with. The two counters then part:
    // after the equal assignment they stand at 0 notifications and 1 restencil, after this one at
    // 1 and 2.
    model.setStencilWidth(2);
    EXPECT_EQ(changes.count(Field::stencilWidth), 1);
    EXPECT_EQ(restencils, 2);
}

TEST(AppModelSetters, EqualityFollowsEachType)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    ChangeLog changes(model);

    // Tasks compare by pointer: assigning this one twice counts once, while a second default-made
    // task counts as a change although nothing in it was set differently.
    const auto first = std::make_shared<JobTask>();
    model.setJobTask(first);
    model.setJobTask(first);
    EXPECT_EQ(changes.count(Field::jobTask), 1) << "the same task twice";
    model.setJobTask(std::make_shared<JobTask>());
    EXPECT_EQ(changes.count(Field::jobTask), 2) << "another task";

    // Each failure is built separately, so the silent second assignment shows a comparison by
    // content, text included.
    model.setConnectionState(ConnectionState::failed("No answer."));
    model.setConnectionState(ConnectionState::failed("No answer."));
    EXPECT_EQ(changes.count(Field::connectionState), 1) << "the same failure twice";
    model.setConnectionState(ConnectionState::failed("Port busy."));
    EXPECT_EQ(changes.count(Field::connectionState), 2) << "a failure with another text";

    model.setJobState(JobState::running(5, 100));
    model.setJobState(JobState::running(5, 100));
    EXPECT_EQ(changes.count(Field::jobState), 1);
    model.setJobState(JobState::running(6, 100));
    EXPECT_EQ(changes.count(Field::jobState), 2) << "every progress step is a change";
}

TEST(AppModelSetters, ActionsAlwaysNotify)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    ChangeLog changes(model);

    // The same empty value is sent twice and counted twice; an equality check in this setter would
    // leave the count at 1.
    model.setConfirmInfrared({});
    model.setConfirmInfrared({});
    EXPECT_EQ(changes.count(Field::confirmInfrared), 2);
    model.setConfirmLaserOn(std::nullopt);
    model.setConfirmLaserOn(LaserOnRequest{"Turn the laser on?", [] {}});
    EXPECT_EQ(changes.count(Field::confirmLaserOn), 2);
}

TEST(AppModelSetters, PlainFieldsNeverNotify)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    ChangeLog changes(model);

    model.setKeepExtraSelection(true);
    model.setEditHover(Point2(1, 2));
    model.setPausedProgress(JobState::running(1, 2));
    // The whole list is examined instead of one field's count, so a notification under any field
    // fails the test.
    EXPECT_TRUE(changes.fields.empty());
    EXPECT_TRUE(model.keepExtraSelection());
}

TEST(AppModelSetters, ViewsHearOfAChangeOnlyWhenHooksHaveRun)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    std::vector<bool> busyWhenJobChanged;
    // The slot runs inside the signal, so it records what a view would read from the model at that
    // very moment.
    QObject::connect(&model, &AppModel::changed, &model, [&](Field field) {
        if (field == Field::jobState)
            busyWhenJobChanged.push_back(model.isBusy());
    });
    ChangeLog changes(model);

    model.setJobState(JobState::running(0, 10));
    // Field::isBusy is sent second, yet isBusy() already answers true while jobState is being
    // delivered: dependent values must be settled before the first signal goes out.
    EXPECT_EQ(busyWhenJobChanged, std::vector<bool>{true});
    EXPECT_EQ(changes.fields, (std::vector<Field>{Field::jobState, Field::isBusy}));

    model.setJobState(JobState::idle());
    EXPECT_EQ(busyWhenJobChanged, (std::vector<bool>{true, false}));
}

TEST(AppModelSetters, ABatchSendsEachChangedFieldOnceAtItsEnd)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    ChangeLog changes(model);
    {
        // The batch sends from its destructor, so the inner braces decide when the fields go out;
        // the final check has to stand after them.
        const AppModel::Batch batch(model);
        model.setHoming(true);
        model.setAskClear(true);
        // Homing ends where it began but is still sent, once, and in the place of its first
        // change: homing, then askClear.
        model.setHoming(false);
        EXPECT_TRUE(changes.fields.empty()) << "nothing is sent while the batch is open";
    }
    EXPECT_EQ(changes.fields, (std::vector<Field>{Field::homing, Field::askClear}));
}

} // namespace
} // namespace kc
