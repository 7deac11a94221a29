// The receive-buffer size taken from the build information's "[OPT:" line.
#include "ConnectionTesting.h"

using namespace kc;
using namespace kc::test;

TEST(GrblBuildInfo, ReceiveBufferFromTheOptionsLine)
{
    struct Case {
        const char* reply;
        bool network;
        int rxBufferSize;
    };
    const Case cases[] = {
        {"[VER:1.1h:x]\r\n[OPT:VL,15,128]\r\nok\r\n", false, 128},
        {"[VER:1.1h:x]\r\n[OPT:VL,15,128]\r\nok\r\n", true, 64},
        {"[OPT:V,15,255]\r\nok\r\n", false, 255},
        {"[OPT:V,15,255]\r\nok\r\n", true, 64},
        {"[OPT:V,15,32]\r\nok\r\n", true, 32},
        {"[OPT:V,,15,,200]\r\nok\r\n", false, 200},           // empty fields are dropped
        {"[OPT:V,15]\r\nok\r\n", false, 128},                 // too few fields
        {"[OPT:V,15,lots]\r\nok\r\n", false, 128},            // not a number
        {"[OPT:V,15,300]\r\n[OPT:V,15,99]\r\nok\r\n", false, 300}, // only the first line counts
        {"[OPT:V,15,0]\r\nok\r\n", false, 32},                // clamped: a buffer cannot be empty
        {"[OPT:V,15,1000000]\r\nok\r\n", false, 4096},        // clamped: nothing that large exists
        {"ok\r\n", false, 128},
    };
    for (const Case& c : cases) {
        FakeGrbl fake;
        GrblConnection connection(fake.inProcessTransport(), QStringLiteral("in-process"), c.network);
        connection.open();
        fake.script(QStringLiteral("$I"), FakeGrbl::Action::reply(c.reply));
        resultOf(connection.buildInfo(4.0));
        EXPECT_EQ(connection.rxBufferSize(), c.rxBufferSize) << c.reply << (c.network ? " over a network" : "");
    }
}

TEST(GrblBuildInfo, AFailedRequestChangesNothing)
{
    FakeGrbl fake;
    GrblConnection connection(fake.inProcessTransport(), QStringLiteral("in-process"), false);
    EXPECT_EQ(errorOf(connection.buildInfo(4.0))->kind(), GrblError::Kind::notConnected);
    connection.open();
    fake.script(QStringLiteral("$I"), FakeGrbl::Action::error(20));
    EXPECT_EQ(*errorOf(connection.buildInfo(4.0)), GrblError::machineError(20, QStringLiteral("$I")));
    fake.script(QStringLiteral("$I"), FakeGrbl::Action::dropAnswer());
    EXPECT_EQ(*errorOf(connection.buildInfo(0.1)), GrblError::timeout(QStringLiteral("$I")));
    EXPECT_EQ(connection.rxBufferSize(), 128);
}

TEST(GrblBuildInfo, ANetworkWindowSetByTheOwnerCaps)
{
    FakeGrbl fake;
    fake.setOptions(QStringLiteral("VL,15,256"));
    GrblConnection connection(fake.inProcessTransport(), QStringLiteral("in-process"), true);
    connection.setNetworkWindow(100);
    connection.open();
    resultOf(connection.buildInfo(4.0));
    EXPECT_EQ(connection.rxBufferSize(), 100);
}
