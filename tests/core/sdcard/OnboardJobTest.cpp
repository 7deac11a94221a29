#include "LaserCore/base/NetworkError.h"
#include "LaserCore/machine/OnboardJob.h"
#include "tests/support/FakeLaserFileServer.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>


#include <functional>

using namespace kc;
using kc::test::FakeLaserFileServer;
using kc::test::LoopbackHttpServer;

namespace {

// Runs one upload or verification to its end and returns the sentence it failed with, or an
// empty text when it succeeded.
QString outcomeOf(QCoro::Task<void> task)
{
    try {
        kc::test::runTask(std::move(task));
        return {};
    } catch (const UserError& error) {
        return error.sentence();
    }
}

QByteArray listing(const QJsonArray& files)
{
    return QJsonDocument(QJsonObject{{"files", files}}).toJson(QJsonDocument::Compact);
}

} // namespace

TEST(OnboardJob, FileContentsEndEveryLineWithALineFeed)
{
    EXPECT_EQ(OnboardJob::fileContents({"G21", "M5"}), QByteArray("G21\nM5\n"));
    EXPECT_EQ(OnboardJob::fileContents({}), QByteArray("\n"));
    EXPECT_EQ(OnboardJob::fileContents({"; Ünïcode"}).size(), 12);
}

TEST(OnboardJob, ReadsListedSizes)
{
    struct Case { const char* text; std::optional<double> bytes; };
    const Case cases[] = {
        {"2.5 KB", 2560}, {"812 B", 812}, {"812", 812}, {"1.2 mb", 1.2 * 1048576}, {"  3  GB  x", 3},
        {"n/a", std::nullopt}, {"", std::nullopt}, {"12kB", std::nullopt}, {"7 kb", 7168},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnboardJob::sizeInBytes(QString::fromUtf8(c.text)), c.bytes) << c.text;
}

TEST(OnboardJob, UploadSendsTheMultipartBodyByteForByteThenVerifies)
{
    FakeLaserFileServer laser;
    QNetworkAccessManager session;
    const QStringList lines{"G21", "G90", "M5"};

    EXPECT_EQ(outcomeOf(OnboardJob::upload(laser.host(), lines, OnboardJob::defaultFileName, session)), QString());

    ASSERT_EQ(laser.requests().size(), 2);
    const auto& upload = laser.requests()[0];
    EXPECT_EQ(upload.method, "POST");
    EXPECT_EQ(upload.target, "/upload");
    const QByteArray contentType = upload.header("Content-Type");
    ASSERT_TRUE(contentType.startsWith("multipart/form-data; boundary=Kestrelcut-")) << contentType.constData();
    const QByteArray boundary = contentType.mid(QByteArray("multipart/form-data; boundary=").size());
    EXPECT_EQ(boundary.size(), 11 + 36);
    EXPECT_EQ(boundary.mid(11), boundary.mid(11).toUpper());

    const QByteArray expected = "--" + boundary + "\r\n"
        "Content-Disposition: form-data; name=\"path\"\r\n\r\n/\r\n"
        "--" + boundary + "\r\n"
        "Content-Disposition: form-data; name=\"/kestrelcut.gcodeS\"\r\n\r\n11\r\n"
        "--" + boundary + "\r\n"
        "Content-Disposition: form-data; name=\"myfile[]\"; filename=\"/kestrelcut.gcode\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\n"
        "G21\nG90\nM5\n"
        "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(upload.body, expected);
    EXPECT_EQ(laser.storedContents(), QByteArray("G21\nG90\nM5\n"));

    EXPECT_EQ(laser.requests()[1].method, "GET");
    EXPECT_EQ(laser.requests()[1].target, "/upload?path=/");
}

TEST(OnboardJob, AGeneratedJobsTextIsUploadedAsItIs)
{
    // Large enough that the body is read in many pieces across its head, text and tail.
    GCodeLines lines;
    for (int index = 0; index < 200'000; ++index)
        lines.append("G1 X" + std::to_string(index % 997) + " Y" + std::to_string(index));
    FakeLaserFileServer laser;
    QNetworkAccessManager session;

    EXPECT_EQ(outcomeOf(OnboardJob::upload(laser.host(), lines, OnboardJob::defaultFileName, session)), QString());

    EXPECT_EQ(laser.storedContents(), lines.text());
    ASSERT_EQ(laser.requests().size(), 2);
    const QByteArray& body = laser.requests()[0].body;
    EXPECT_EQ(laser.requests()[0].header("Content-Length"), QByteArray::number(body.size()));
    EXPECT_TRUE(body.contains("name=\"/kestrelcut.gcodeS\"\r\n\r\n" + QByteArray::number(lines.text().size()) + "\r\n"));
}

TEST(OnboardJob, EachServerFaultGivesItsSentence)
{
    using Fault = FakeLaserFileServer::Fault;
    struct Case { Fault fault; QString sentence; };
    const Case cases[] = {
        {Fault::uploadStatus500EmptyBody, "Couldn't send the job to the laser's SD card: HTTP 500"},
        {Fault::uploadBodySaysError, "Couldn't send the job to the laser's SD card: HTTP 200 Upload Error: card full"},
        {Fault::fileMissing, "The job didn't arrive on the laser complete: the file isn't on the card"},
        {Fault::listNotJson, "The job didn't arrive on the laser complete: couldn't read the SD card's file list"},
        {Fault::sizeNotText, ""},
    };
    for (const Case& c : cases) {
        FakeLaserFileServer laser;
        laser.setFault(c.fault);
        QNetworkAccessManager session;
        EXPECT_EQ(outcomeOf(OnboardJob::upload(laser.host(), QStringList{"G21", "M5"}, OnboardJob::defaultFileName, session)),
                  c.sentence);
    }

    FakeLaserFileServer laser;
    laser.setFault(Fault::wrongSize);
    QNetworkAccessManager session;
    const QStringList lines(2000, QStringLiteral("G1 X10.5 Y20.25"));
    const QString sentence = outcomeOf(OnboardJob::upload(laser.host(), lines, OnboardJob::defaultFileName, session));
    EXPECT_TRUE(sentence.startsWith("The job didn't arrive on the laser complete: size on card ")) << sentence.toStdString();
    EXPECT_TRUE(sentence.endsWith(", expected 32000 bytes")) << sentence.toStdString();
}

TEST(OnboardJob, VerificationMatchesNamesAndAllowsTheSizeTolerance)
{
    struct Case { QJsonArray files; std::int64_t expected; QString sentence; };
    const QString missing = "The job didn't arrive on the laser complete: the file isn't on the card";
    const Case cases[] = {
        {{QJsonObject{{"name", "kestrelcut.gcode"}, {"size", "9.8 KB"}}}, 10000, ""},
        {{QJsonObject{{"name", "/kestrelcut.gcode"}, {"size", "8.7 KB"}}}, 10000,
         "The job didn't arrive on the laser complete: size on card 8.7 KB, expected 10000 bytes"},
        {{QJsonObject{{"name", "/kestrelcut.gcode"}, {"size", "196000"}}}, 200000, ""},
        {{QJsonObject{{"name", "/kestrelcut.gcode"}, {"size", "195999"}}}, 200000,
         "The job didn't arrive on the laser complete: size on card 195999, expected 200000 bytes"},
        {{QJsonObject{{"name", "/KESTRELCUT.GCODE"}, {"size", "10 KB"}}}, 10240, missing},
        {{QJsonObject{{"name", "kestrelcut.gcode"}, {"size", "1 %2 %1"}}}, 10240,
         "The job didn't arrive on the laser complete: size on card 1 %2 %1, expected 10240 bytes"},
        {{QJsonObject{{"size", "10 KB"}}, QJsonObject{{"name", "kestrelcut.gcode"}, {"size", "n/a"}}}, 10240, ""},
        {{}, 10, missing},
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Response{200, listing(c.files), "application/json"};
        });
        QNetworkAccessManager session;
        EXPECT_EQ(outcomeOf(OnboardJob::verify(server.host(), OnboardJob::defaultFileName, c.expected, session)),
                  c.sentence)
            << QJsonDocument(c.files).toJson(QJsonDocument::Compact).constData();
    }
}

TEST(OnboardJob, AFileListOfAnotherShapeIsUnreadable)
{
    const QString unreadable = "The job didn't arrive on the laser complete: couldn't read the SD card's file list";
    for (const QByteArray& body : {QByteArray("{}"), QByteArray("[]"), QByteArray("{\"files\":{}}"),
                                  QByteArray("{\"files\":[1]}"), QByteArray("not json")}) {
        LoopbackHttpServer server([&](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Response{200, body, "application/json"};
        });
        QNetworkAccessManager session;
        EXPECT_EQ(outcomeOf(OnboardJob::verify(server.host(), OnboardJob::defaultFileName, 10, session)), unreadable)
            << body.constData();
    }
}

TEST(OnboardJob, ARefusedConnectionIsTheClientsOwnError)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();

    QNetworkAccessManager session;
    bool networkError = false;
    try {
        kc::test::runTask(OnboardJob::upload(QStringLiteral("127.0.0.1:%1").arg(closedPort), QStringList{"M5"},
                                          OnboardJob::defaultFileName, session));
    } catch (const OnboardJob::Failure&) {
        ADD_FAILURE() << "a refused connection must not read as a refused upload";
    } catch (const NetworkError&) {
        networkError = true;
    }
    EXPECT_TRUE(networkError);
}

TEST(OnboardJob, AHostTextCannotChangeThePath)
{
    QNetworkAccessManager session;
    EXPECT_FALSE(outcomeOf(OnboardJob::verify(QStringLiteral("laser.local/evil?x="), OnboardJob::defaultFileName, 1,
                                              session))
                     .isEmpty());
}
