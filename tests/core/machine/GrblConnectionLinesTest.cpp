// How received bytes become lines and answers, over the in-process link.
#include "ConnectionTesting.h"

using namespace kc;
using namespace kc::test;

namespace {

class GrblConnectionLines : public ::testing::Test {
protected:
    void SetUp() override
    {
        connection = connectionTo(fake, LinkKind::inProcess);
        connection->setEventHandler(events.handler());
        connection->open();
        // The controller answers nothing by itself (sendRaw still writes): each test writes the
        // answer bytes.
        fake.setSilent(true);
    }

    // Sends a command and writes `chunks` as the controller's reply, one write each.
    QFuture<QStringList> commandAnsweredWith(std::initializer_list<QByteArray> chunks)
    {
        auto reply = connection->send(QStringLiteral("G0 X1"), 5.0);
        EXPECT_TRUE(fake.waitForLines(++sent));
        for (const QByteArray& chunk : chunks)
            fake.sendRaw(chunk);
        return reply;
    }

    FakeGrbl fake;
    EventRecorder events;
    std::unique_ptr<GrblConnection> connection;
    int sent = 0;
};

} // namespace

TEST_F(GrblConnectionLines, AnswersSurviveSplitsNoiseAndGluedReports)
{
    struct Case {
        const char* name;
        std::initializer_list<QByteArray> chunks;
        QStringList lines;
    };
    const Case cases[] = {
        {"split after its first letter", {"o", "k\r\n"}, {}},
        {"a control byte inside", {QByteArray("o\x01k\n")}, {}},
        {"an invalid UTF-8 byte inside", {QByteArray("o\xffk\n")}, {}},
        {"reply lines before the ok", {"[GC:G0 G54 G17]\r\n", "ok\r\n"}, {"[GC:G0 G54 G17]"}},
        {"ok glued before a report", {"ok<Idle|MPos:1.000,2.000,0.000|FS:0,0>\r\n"}, {}},
        {"a report glued before the ok", {"<Run|MPos:3,4,0|FS:100,0> ok\r\n"}, {}},
    };
    for (const Case& c : cases) {
        auto reply = commandAnsweredWith(c.chunks);
        ASSERT_TRUE(finishes(reply)) << c.name;
        EXPECT_EQ(reply.result(), c.lines) << c.name;
    }
    const auto reports = events.all<GrblEvents::Status>();
    ASSERT_EQ(reports.size(), 2u) << "both glued reports must be recognised";
    EXPECT_EQ(reports[0].report.machineX, 1);
    EXPECT_EQ(reports[1].report.state, GrblStatus::State::run);
}

TEST_F(GrblConnectionLines, UnreadableCodesBecomeMinusOne)
{
    struct Case { QByteArray reply; GrblError error; };
    const Case cases[] = {
        {"error:abc\r\n", GrblError::machineError(-1, "G0 X1")},
        {"error:\r\n", GrblError::machineError(-1, "G0 X1")},
        {"error: 5\r\n", GrblError::machineError(-1, "G0 X1")},
        {"error:22\r\n", GrblError::machineError(22, "G0 X1")},
        {"ALARM:\r\n", GrblError::alarm(-1)},
    };
    for (const Case& c : cases) {
        const auto error = errorOf(commandAnsweredWith({c.reply}));
        ASSERT_TRUE(error) << c.reply.constData();
        EXPECT_EQ(*error, c.error) << c.reply.constData();
    }
    ASSERT_TRUE(events.waitFor<GrblEvents::Alarm>());
    EXPECT_EQ(events.all<GrblEvents::Alarm>().front().code, -1);
}

TEST_F(GrblConnectionLines, EmptyLinesAndUnclaimedAnswersChangeNothing)
{
    fake.sendRaw("\r\n\r\nok\r\n[MSG:Pgm End]\r\n");
    ASSERT_TRUE(events.waitFor<GrblEvents::Message>());
    QStringList received;
    for (const auto& line : events.all<GrblEvents::Console>())
        received.append(line.text);
    EXPECT_EQ(received, (QStringList{"ok", "[MSG:Pgm End]"}));

    auto reply = commandAnsweredWith({"ok\r\n"});
    EXPECT_EQ(resultOf(reply), QStringList()) << "the earlier ok must not have been kept for this command";
}

TEST_F(GrblConnectionLines, AnEndlessLineIsDroppedWithoutHarm)
{
    auto reply = commandAnsweredWith({QByteArray(200 * 1024, 'x'), "tail\n", "ok\n"});
    EXPECT_EQ(resultOf(reply), QStringList()) << "no part of the over-long line may reach the command";
    for (const auto& line : events.all<GrblEvents::Console>())
        EXPECT_LT(line.text.size(), 100) << "an over-long line reached the console";
}

TEST_F(GrblConnectionLines, CommandsThatAreNotOneLineAreRefused)
{
    for (const char* text : {"G0 X1\nG0 X2", "G0\r", "$H?", "M3 S1000!", "~", "G0 X1\x18", "G0 ;×", "G0\x85"}) {
        const auto error = errorOf(connection->send(QString::fromUtf8(text), 1.0));
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error->kind(), GrblError::Kind::invalidCommand) << text;
        EXPECT_THROW(connection->sendWithoutWaiting(QString::fromUtf8(text)), GrblError) << text;
    }
    EXPECT_TRUE(GrblConnection::isSendable(u"$J=G91 G21 Z-0.1 F300"));
    EXPECT_TRUE(GrblConnection::isSendable(u""));
    connection->requestStatus(); // a round trip through the queue before looking
    EXPECT_TRUE(eventually([&] { return fake.snapshot().statusRequests == 1; }));
    EXPECT_TRUE(fake.snapshot().lines.isEmpty()) << "a refused command reached the controller";
}

TEST(GrblConnectionEndpoint, EndpointTextChoosesTheLink)
{
    struct Case { const char* endpoint; bool network; const char* path; };
    const Case cases[] = {
        {"192.168.4.1:23", true, "192.168.4.1:23"},
        {"192.168.4.1:+8080", true, "192.168.4.1:8080"},
        {":8080", true, ":8080"},
        {"/dev/ttyUSB0", false, "/dev/ttyUSB0"},
        {"/dev/odd:23", false, "/dev/odd:23"},
        {"laser:", false, "laser:"},
        {"laser:65536", false, "laser:65536"},
        {"ttyACM0", false, "ttyACM0"},
    };
    for (const Case& c : cases) {
        const auto connection = GrblConnection::forEndpoint(QString::fromUtf8(c.endpoint), 115200);
        EXPECT_EQ(connection->isNetwork(), c.network) << c.endpoint;
        EXPECT_EQ(connection->path(), c.path) << c.endpoint;
    }
}
