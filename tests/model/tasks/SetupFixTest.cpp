#include "LaserCore/machine/ProfileFitting.h"
#include "app/model/core/Tasks.h"
#include "tests/model/core/LaserLink.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/EventLoop.h"
#include "tests/support/RunTask.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::FakeGrbl;
using test::pumpUntil;

// A controller with laser mode off and no full-power value: two setup problems.
class SetupFix : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake.setSettings({{"22", "1"}, {"30", "0"}, {"32", "0"}, {"130", "410"}, {"131", "390"}});
        connection = test::openPtyLink(fake);
        model.setConnection(connection);
        model.setLaserSettings(GrblSettings({{"32", "0"}}));
        model.setSetupWarnings({{QStringLiteral("old warning"), QStringLiteral("$32=1")}});
    }

    FakeGrbl fake;
    test::ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    std::shared_ptr<GrblConnection> connection;
};

TEST_F(SetupFix, SendsTheFixReadsTheSettingsAndStoresWhatTheyImply)
{
    const MachineProfile before = model.profile();
    model.tasks().fixSetupProblem(QStringLiteral("$32=1"));
    ASSERT_TRUE(pumpUntil([&] { return !model.console().empty(); }));

    EXPECT_EQ(fake.snapshot().lines, QStringList({"$32=1", "$$"}));
    ASSERT_TRUE(model.laserSettings());
    EXPECT_EQ(model.laserSettings()->raw.value("32"), "1");
    EXPECT_EQ(model.laserSettings()->raw.value("130"), "410");
    EXPECT_EQ(model.profile(), ProfileFitting::applying(before, *model.laserSettings()));
    EXPECT_EQ(model.profile().workWidth, 410);
    // Laser mode is fixed; the zero full-power value is still there.
    ASSERT_EQ(model.setupWarnings().size(), 1);
    EXPECT_EQ(model.setupWarnings().front().fix, QStringLiteral("$30=1000"));
    EXPECT_EQ(model.console().back().text, QStringLiteral("Fixed: $32=1"));
    EXPECT_FALSE(model.lastError());
}

TEST_F(SetupFix, ASilentLaserGivesTheTimeOutSentenceAndChangesNothing)
{
    fake.setSilent(true);
    const auto settings = model.laserSettings();
    const auto warnings = model.setupWarnings();
    const MachineProfile profile = model.profile();

    model.tasks().fixSetupProblem(QStringLiteral("$32=1"), 0.2);
    ASSERT_TRUE(pumpUntil([&] { return model.lastError().has_value(); }));

    EXPECT_EQ(*model.lastError(), QStringLiteral("The laser didn't answer $32=1."));
    EXPECT_EQ(model.laserSettings(), settings);
    EXPECT_EQ(model.setupWarnings(), warnings);
    EXPECT_EQ(model.profile(), profile);
    EXPECT_TRUE(model.console().empty());
}

TEST_F(SetupFix, WithoutALinkOrWithoutAFixNothingIsSent)
{
    model.tasks().fixSetupProblem(std::nullopt);
    model.setConnection(nullptr);
    model.tasks().fixSetupProblem(QStringLiteral("$32=1"));

    EXPECT_TRUE(test::linesReceived(fake, *connection).isEmpty());
    test::pumpPosted();
    EXPECT_TRUE(model.console().empty());
    EXPECT_FALSE(model.lastError());
}

// The user reconnected (perhaps to another laser) while the fix waited for its answers: the old
// laser's settings must not become the new one's.
TEST_F(SetupFix, AReconnectDuringTheFixAppliesNothing)
{
    FakeGrbl other;
    const auto settings = model.laserSettings();
    const MachineProfile profile = model.profile();

    auto fix = ModelTasks::applySetupFix(QPointer<AppModel>(&model), connection, QStringLiteral("$32=1"), 5.0);
    model.setConnection(test::openPtyLink(other));
    test::runTask(std::move(fix));

    EXPECT_EQ(fake.snapshot().lines, QStringList({"$32=1", "$$"}));
    EXPECT_EQ(model.laserSettings(), settings);
    EXPECT_EQ(model.profile(), profile);
    EXPECT_EQ(model.setupWarnings().size(), 1);
    EXPECT_TRUE(model.console().empty());
}

} // namespace
} // namespace kc
