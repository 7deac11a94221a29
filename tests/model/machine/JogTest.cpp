/*
 * Checks relative jogs at two levels: the text JogLine builds from numbers, and what reaches the
 * controller when the model's machine control is asked to jog. The fixture links a model to a fake
 * GRBL over a pseudo-terminal, so a jog runs through the model and the connection, and the test
 * then compares the lines the fake received. A refusal travels the other way and ends as the
 * model's last error.
 */
#include "LaserCore/machine/GrblError.h"
#include "app/model/machine/JogLine.h"
#include "app/model/machine/MachineControl.h"
#include "tests/model/core/LaserLink.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/EventLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kc {
namespace {

using test::FakeGrbl;

// GRBL reads plain decimals only: no exponent, and never "nan" or "inf".
TEST(JogLine, NumbersAreShortestExactFixedPointWithOneDecimalAtLeast)
{
    struct Case {
        double value;
        std::optional<QString> text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Negative zero loses its sign, and 0.1 + 0.2 keeps 17 digits because fewer would read back as
    // a different double.
    const Case cases[] = {
        {10, "10.0"},
        {-0.1, "-0.1"},
        {1500, "1500.0"},
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {1e-7, "0.0000001"},
        {2.5e-7, "0.00000025"},
        {-12.75, "-12.75"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1000000000000000000000.0"},
        {nan, std::nullopt},
        {inf, std::nullopt},
        {-inf, std::nullopt},
    };
    for (const Case& item : cases)
        EXPECT_EQ(JogLine::number(item.value), item.text) << item.value;

    EXPECT_EQ(JogLine::text(10, 0, 1500), QStringLiteral("$J=G91 G21 X10.0 Y0.0 F1500.0"));
    // One number that cannot be written voids the whole line, whether it is a distance or the
    // feed.
    EXPECT_EQ(JogLine::text(0, nan, 1500), std::nullopt);
    EXPECT_EQ(JogLine::text(0, 1, inf), std::nullopt);
}

// A model linked to the fake over a pseudo-terminal.
class Jog : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = test::openPtyLink(fake);
        model.setConnection(connection);
    }

    // Members are destroyed in reverse order, so the fake outlives the model and the connection
    // that talk to it.
    FakeGrbl fake;
    test::ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    std::shared_ptr<GrblConnection> connection;
};

TEST_F(Jog, TwoQuickJogsSendTwoLines)
{
    model.machine().jog(10, 0, 1500);
    model.machine().jog(0, -0.1, 1500);
    EXPECT_EQ(test::linesReceived(fake, *connection),
              QStringList({"$J=G91 G21 X10.0 Y0.0 F1500.0", "$J=G91 G21 X0.0 Y-0.1 F1500.0"}));
    EXPECT_EQ(model.jobState(), JobState::idle());
}

TEST_F(Jog, NothingIsSentWhileBusyOrForANumberThatIsNot)
{
    model.setJobState(JobState::framing());
    model.machine().jog(10, 0, 1500);
    // Idle again, so the second jog can be refused for its NaN distance alone.
    model.setJobState(JobState::idle());
    model.machine().jog(std::nan(""), 0, 1500);
    EXPECT_TRUE(test::linesReceived(fake, *connection).isEmpty());
    // Lets posted work run first; an error still waiting in the queue would otherwise be missed by
    // the next check.
    test::pumpPosted();
    EXPECT_FALSE(model.lastError());
}

TEST_F(Jog, ARefusedJogReportsTheLasersReason)
{
    const QString line = QStringLiteral("$J=G91 G21 X500.0 Y0.0 F1500.0");
    fake.script(line, FakeGrbl::Action::error(15));
    model.machine().jog(500, 0, 1500);
    ASSERT_TRUE(test::pumpUntil([&] { return model.lastError().has_value(); }));
    EXPECT_EQ(*model.lastError(), GrblError::machineError(15, line).sentence());
}

} // namespace
} // namespace kc
