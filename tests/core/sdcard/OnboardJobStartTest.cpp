// Upload, verification and the start of the job on the card, against the fake file server and
// the fake controller.
#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/machine/OnboardJob.h"
#include "tests/support/FakeGrbl.h"
#include "tests/support/FakeLaserFileServer.h"
#include "tests/support/RunTask.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

using namespace kc;
using kc::test::FakeGrbl;
using kc::test::FakeLaserFileServer;

namespace {

const QString runCommand = QStringLiteral("$SD/Run=/kestrelcut.gcode");

class OnboardJobStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = std::make_unique<GrblConnection>(GrblConnection::Network{QStringLiteral("127.0.0.1"), fake.listenTcp()});
        connection->open();
    }

    // The sentence the start failed with; empty when it went ahead.
    QString startOutcome(double answerWait = OnboardJob::startAnswerWait)
    {
        try {
            kc::test::runTask(OnboardJob::start(*connection, OnboardJob::defaultFileName, answerWait));
            return {};
        } catch (const UserError& error) {
            return error.sentence();
        }
    }

    FakeGrbl fake;
    std::unique_ptr<GrblConnection> connection;
};

} // namespace

TEST_F(OnboardJobStart, UploadsVerifiesThenRunsTheFileFromTheCard)
{
    FakeLaserFileServer laser;
    QNetworkAccessManager session;
    const QStringList lines{"G21", "G90", "M4 S0", "G1 X10 Y10 F1200 S500", "M5 S0"};
    kc::test::runTask(OnboardJob::upload(laser.host(), lines, OnboardJob::defaultFileName, session));
    EXPECT_EQ(laser.storedName(), OnboardJob::defaultFileName);
    EXPECT_EQ(laser.storedContents(), OnboardJob::fileContents(lines));
    ASSERT_EQ(laser.requests().size(), 2);

    EXPECT_EQ(startOutcome(), QString());
    EXPECT_EQ(fake.snapshot().lines, QStringList{runCommand});
}

TEST_F(OnboardJobStart, AnErrorAnswerFailsTheStartAndSilenceDoesNot)
{
    fake.script(runCommand, FakeGrbl::Action::error(60));
    const QString sentence = startOutcome();
    EXPECT_TRUE(sentence.startsWith("The laser couldn't start the job on its SD card: ")) << sentence.toStdString();
    EXPECT_TRUE(sentence.endsWith("(" + runCommand + ")")) << sentence.toStdString();

    // A controller that answers only when the file is done: the start goes ahead.
    fake.script(runCommand, FakeGrbl::Action::dropAnswer());
    EXPECT_EQ(startOutcome(0.2), QString());
    EXPECT_EQ(fake.snapshot().lines, (QStringList{runCommand, runCommand}));
}

TEST_F(OnboardJobStart, ALinkThatIsDownFailsTheStart)
{
    connection->close();
    EXPECT_EQ(startOutcome(), GrblError::notConnected().sentence());
}
