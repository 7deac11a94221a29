// The laser's web server as a hostile or broken peer: answers that never end, trickle, announce
// too much, never come, break off or point elsewhere, against the upload's and the file list's
// bounds and the user's Stop.
#include "LaserCore/base/NetworkError.h"
#include "LaserCore/machine/OnboardJob.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeLaserFileServer.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/WaitUntil.h"

#include <QNetworkAccessManager>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stop_token>
#include <string>

using namespace kc;
using namespace std::chrono_literals;
using kc::test::FakeLaserFileServer;
using kc::test::LoopbackHttpServer;
using Fault = FakeLaserFileServer::Fault;

namespace {

const QString refused = QStringLiteral("Couldn't send the job to the laser's SD card: ");
const QString unreadable =
    QStringLiteral("The job didn't arrive on the laser complete: couldn't read the SD card's file list");
// An answer to the upload past the cap says so: its status (200) would tell nothing.
const QString tooLong = refused + "the laser's answer was longer than ";
const QStringList job{QStringLiteral("G21"), QStringLiteral("M5")};

// A deadline short enough for a test on the request under test, the other request's long
// enough that a busy machine never reaches it, and a quiet-line limit that only a hang reaches.
OnboardJob::Limits shortDeadline(Fault fault)
{
    const bool list = fault == Fault::listEndless || fault == Fault::listTrickles
        || fault == Fault::listAnnouncesAGigabyte || fault == Fault::listNeverAnswered;
    OnboardJob::Limits limits;
    limits.quietLimit = 1h;
    limits.uploadFloor = list ? 20s : 250ms;
    limits.fileListDeadline = list ? 250ms : 20s;
    return limits;
}

// One upload or verification under way: the test acts while it waits.
class Running {
public:
    explicit Running(QCoro::Task<void> task)
        : watching_(watch(std::move(task)))
    {
    }

    bool done() const { return done_; }

    // The sentence it failed with, "Cancelled" for a cancellation, or empty when it succeeded.
    QString outcome() const
    {
        if (!failure_)
            return {};
        try {
            std::rethrow_exception(failure_);
        } catch (const UserError& error) {
            return error.sentence();
        } catch (const Cancelled&) {
            return QStringLiteral("Cancelled");
        } catch (...) {
            return QStringLiteral("another exception");
        }
    }

    // Runs the event loop until the task has ended, within a bound that only a hang reaches.
    QString finish()
    {
        EXPECT_TRUE(test::waitUntil([this] { return done_; }, 20s)) << "the request never ended";
        return outcome();
    }

private:
    QCoro::Task<void> watch(QCoro::Task<void> task)
    {
        try {
            co_await std::move(task);
        } catch (...) {
            failure_ = std::current_exception();
        }
        done_ = true;
    }

    bool done_ = false;
    std::exception_ptr failure_;
    QCoro::Task<void> watching_;
};

} // namespace

TEST(OnboardJobLimits, AHostileLaserServerIsBoundedInMemoryAndTime)
{
    struct Case {
        const char* name;
        Fault fault;
        QString sentence;
    };
    const Case cases[] = {
        {"endless upload answer", Fault::uploadAnswerEndless, tooLong + "256 KB"},
        {"trickled upload answer", Fault::uploadAnswerTrickles, OnboardJob::timedOut},
        {"upload answer of a gigabyte", Fault::uploadAnswerAnnouncesAGigabyte, tooLong + "256 KB"},
        {"upload never answered", Fault::uploadNeverAnswered, OnboardJob::timedOut},
        {"endless file list", Fault::listEndless, unreadable},
        {"trickled file list", Fault::listTrickles, OnboardJob::timedOut},
        {"file list of a gigabyte", Fault::listAnnouncesAGigabyte, unreadable},
        {"file list never answered", Fault::listNeverAnswered, OnboardJob::timedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLaserFileServer laser;
        laser.setFault(c.fault);
        QNetworkAccessManager session;
        Running upload(
            OnboardJob::upload(laser.host(), job, OnboardJob::defaultFileName, session, shortDeadline(c.fault)));
        EXPECT_EQ(upload.finish().toStdString(), c.sentence.toStdString());
        // An endless answer is read no further than its cap and what the line holds: the server
        // would send 64 MiB to a client that kept reading.
        EXPECT_LT(laser.streamed(), 16 << 20);
    }
}

TEST(OnboardJobLimits, TheDefaultCapStopsAnEndlessAnswer)
{
    for (Fault fault : {Fault::uploadAnswerEndless, Fault::listEndless}) {
        FakeLaserFileServer laser;
        laser.setFault(fault);
        QNetworkAccessManager session;
        Running upload(OnboardJob::upload(laser.host(), job, OnboardJob::defaultFileName, session));
        const QString sentence = fault == Fault::listEndless ? unreadable : tooLong + "256 KB";
        EXPECT_EQ(upload.finish().toStdString(), sentence.toStdString());
        EXPECT_LT(laser.streamed(), 16 << 20);
    }
}

TEST(OnboardJobLimits, AnAnswerUpToTheCapIsReadAndOneByteMoreIsRefused)
{
    constexpr qint64 cap = 1024;
    const QByteArray listing = R"({"files":[{"name":"kestrelcut.gcode","size":"7 B"}]})";
    const auto padded = [](QByteArray json, qint64 size) {
        json.insert(json.size() - 1, QByteArray(size - json.size(), ' '));
        return json;
    };
    struct Case {
        const char* name;
        qint64 answerBytes;
        qint64 listBytes;
        QString sentence;
    };
    const Case cases[] = {
        {"both at the cap", cap, cap, QString()},
        // Refused for the length it announces, before any of it is read.
        {"the upload's answer a byte over", cap + 1, cap, tooLong + "1 KB"},
        {"the list a byte over", cap, cap + 1, unreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer laser([&](const LoopbackHttpServer::Request& request) {
            const qint64 size = request.method == "POST" ? c.answerBytes : c.listBytes;
            return LoopbackHttpServer::Response{200, padded(listing, size), "application/json"};
        });
        OnboardJob::Limits limits;
        limits.replyBytes = cap;
        QNetworkAccessManager session;
        Running upload(OnboardJob::upload(laser.host(), job, OnboardJob::defaultFileName, session, limits));
        EXPECT_EQ(upload.finish().toStdString(), c.sentence.toStdString());
    }
}

TEST(OnboardJobLimits, AQuietLineOrABrokenAnswerIsTheClientsOwnFailure)
{
    {
        SCOPED_TRACE("quiet line");
        FakeLaserFileServer laser;
        laser.setFault(Fault::uploadNeverAnswered);
        OnboardJob::Limits limits;
        limits.quietLimit = 200ms;
        QNetworkAccessManager session;
        Running upload(OnboardJob::upload(laser.host(), job, OnboardJob::defaultFileName, session, limits));
        EXPECT_EQ(upload.finish(), OnboardJob::timedOut);
    }
    {
        // "OK" arrives, then the connection drops with most of the announced answer missing: an
        // answer that broke off is no answer.
        SCOPED_TRACE("answer broken off");
        LoopbackHttpServer laser([](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Response answer{200, "OK"};
            answer.announcedLength = 100;
            return answer;
        });
        QNetworkAccessManager session;
        Running upload(OnboardJob::upload(laser.host(), job, OnboardJob::defaultFileName, session));
        // Named as the upload's failure, and as a broken connection, never as a status of the laser's.
        EXPECT_EQ(upload.finish().toStdString(),
                  (refused + "the connection broke off during the laser's answer").toStdString());
        EXPECT_EQ(laser.requests().size(), 1) << "a broken-off answer must not count as a stored job";
    }
}

TEST(OnboardJobLimits, StopEndsTheWaitAtOnceAndClosesTheConnection)
{
    struct Case {
        const char* name;
        Fault fault;
        // The request under way once this holds.
        std::function<bool(const FakeLaserFileServer&)> underWay;
    };
    const Case cases[] = {
        {"upload never answered", Fault::uploadNeverAnswered,
         [](const FakeLaserFileServer& laser) { return laser.unansweredCount() == 1; }},
        {"upload answer trickling", Fault::uploadAnswerTrickles,
         [](const FakeLaserFileServer& laser) { return laser.requests().size() == 1; }},
        {"file list never answered", Fault::listNeverAnswered,
         [](const FakeLaserFileServer& laser) { return laser.unansweredCount() == 1; }},
        {"file list trickling", Fault::listTrickles,
         [](const FakeLaserFileServer& laser) { return laser.requests().size() == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLaserFileServer laser;
        laser.setFault(c.fault);
        QNetworkAccessManager session;
        std::stop_source stop;
        // The application's own limits: only the stop can end these within the test.
        Running upload(
            OnboardJob::upload(laser.host(), job, OnboardJob::defaultFileName, session, {}, stop.get_token()));
        ASSERT_TRUE(test::waitUntil([&] { return c.underWay(laser); }));
        test::pumpUntil([] { return false; }, 0.05); // the answer has begun to come, or not
        ASSERT_FALSE(upload.done());

        stop.request_stop();
        // The abort is posted by the stop and runs with the next events: no wait on the server.
        test::pumpPosted();
        EXPECT_TRUE(upload.done());
        EXPECT_EQ(upload.finish(), "Cancelled");
        if (laser.unansweredCount() > 0) {
            EXPECT_TRUE(test::waitUntil([&] { return !laser.unansweredOpen(); }))
                << "the stopped request keeps its connection open";
        }
    }
}

TEST(OnboardJobLimits, AStopAlreadyRequestedSendsNothing)
{
    FakeLaserFileServer laser;
    QNetworkAccessManager session;
    std::stop_source stop;
    stop.request_stop();
    Running upload(OnboardJob::upload(laser.host(), job, OnboardJob::defaultFileName, session, {}, stop.get_token()));
    EXPECT_EQ(upload.finish(), "Cancelled");
    Running verify(OnboardJob::verify(laser.host(), OnboardJob::defaultFileName, 7, session, {}, stop.get_token()));
    EXPECT_EQ(verify.finish(), "Cancelled");
    test::pumpUntil([] { return false; }, 0.05);
    EXPECT_TRUE(laser.requests().isEmpty());
}

TEST(OnboardJobLimits, ARedirectFailsWithItsStatusAndNothingGoesElsewhere)
{
    // Another server that would take any job and list it as stored: following the laser's
    // redirect to it would post the job there, or turn the upload into a GET whose answer
    // passes for a stored job, and the card would then run whatever it holds under that name.
    LoopbackHttpServer elsewhere([](const LoopbackHttpServer::Request&) {
        return LoopbackHttpServer::Response{200, R"({"files":[{"name":"/kestrelcut.gcode"}]})", "application/json"};
    });
    const QByteArray location = "http://" + elsewhere.host().toUtf8() + "/upload";
    using Exchange = FakeLaserFileServer::Exchange;
    for (Exchange exchange : {Exchange::upload, Exchange::list}) {
        for (int status : {301, 302, 303, 307, 308}) {
            SCOPED_TRACE((exchange == Exchange::upload ? "upload " : "file list ") + std::to_string(status));
            FakeLaserFileServer laser;
            laser.setRedirect(exchange, status, location);
            QNetworkAccessManager session;
            Running upload(OnboardJob::upload(laser.host(), job, OnboardJob::defaultFileName, session));
            const QString sentence = refused + "the laser's file server answered with a redirect (HTTP "
                + QString::number(status) + "), which Kestrelcut doesn't follow";
            EXPECT_EQ(upload.finish().toStdString(), sentence.toStdString());
            // The list is not asked for after a redirected upload.
            EXPECT_EQ(laser.requests().size(), exchange == Exchange::upload ? 1 : 2);
            EXPECT_EQ(elsewhere.connectionCount(), 0);
        }
    }
}

TEST(OnboardJobLimits, AnUploadThatBreaksBelowHttpNamesTheCardAndWhatHappened)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const QString closedPort = QStringLiteral("127.0.0.1:%1").arg(probe.serverPort());
    probe.close();

    // Many times longer than the cut-off point: the server goes away part-way through it.
    GCodeLines large;
    for (int index = 0; index < 100'000; ++index)
        large.append("G1 X" + std::to_string(index % 400) + ".125 Y" + std::to_string(index % 397) + ".5 S1000");
    ASSERT_GT(large.text().size(), 16 * FakeLaserFileServer::cutOffBytes);

    FakeLaserFileServer cutting;
    cutting.setFault(Fault::uploadCutOff);

    struct Case {
        const char* name;
        QString host;
        QString sentence;
    };
    const Case cases[] = {
        {"nothing listening", closedPort, refused + "the laser's file server refused the connection"},
        {"cut off while sent", cutting.host(), refused + "the connection broke off while the job was being sent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QNetworkAccessManager session;
        Running upload(OnboardJob::upload(c.host, large, OnboardJob::defaultFileName, session));
        EXPECT_EQ(upload.finish().toStdString(), c.sentence.toStdString());
    }
    EXPECT_GT(cutting.droppedCount(), 0);
    EXPECT_TRUE(cutting.storedContents().isEmpty());
}

TEST(OnboardJobLimits, TheUploadDeadlineGrowsWithTheJobFromItsFloor)
{
    const OnboardJob::Limits limits;
    EXPECT_EQ(limits.uploadDeadline(0), 120s);
    EXPECT_EQ(limits.uploadDeadline(16 * 1024), 121s);
    // A 50 MB photo job on weak Wi-Fi: well over fifty minutes.
    EXPECT_EQ(limits.uploadDeadline(50'000'000), 120s + 3051757ms);
    EXPECT_EQ(limits.uploadDeadline(-1), 120s);
}
