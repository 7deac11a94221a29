#include "LaserCore/imaging/ISNetBackgroundFailure.h"
#include "LaserCore/imaging/ISNetBackgroundModel.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunTask.h"
#include "tests/support/WaitUntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace kc {
namespace {

using namespace std::chrono_literals;
using ISNetBackground::Failure;
using ISNetBackground::ModelSource;
using test::LoopbackHttpServer;

QByteArray bodyOf(qint64 size)
{
    QByteArray body(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        body[i] = char((i * 7 + i / 251) & 0xff);
    return body;
}

QString digestOf(const QByteArray& bytes)
{
    return ISNetBackground::hexDigest(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

struct Outcome {
    std::optional<Failure::Kind> failure;
    bool otherError = false;
    std::vector<double> progress;
};

class ModelDownload : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QByteArray served = bodyOf(200'000);
    LoopbackHttpServer::Response response;
    LoopbackHttpServer server{[this](const LoopbackHttpServer::Request&) { return response; }};

    ModelSource sourceFor(const QByteArray& model)
    {
        ModelSource source;
        source.address = QStringLiteral("http://%1/kestrelcut/matte.onnx").arg(server.host());
        source.byteSize = model.size();
        source.digest = digestOf(model);
        source.path = folder.filePath(QStringLiteral("models/matte-v1.onnx"));
        source.stallLimit = 10s;
        return source;
    }

    Outcome ensure(const ModelSource& source)
    {
        Outcome outcome;
        try {
            test::runTask(ISNetBackground::ensureModel(source, [&](double fraction) { outcome.progress.push_back(fraction); }));
        } catch (const Failure& failure) {
            outcome.failure = failure.kind();
        } catch (const std::exception&) {
            outcome.otherError = true;
        }
        return outcome;
    }
};

TEST_F(ModelDownload, ACachedVerifiedModelNeedsNoRequestAndNoProgress)
{
    response.body = served;
    const ModelSource source = sourceFor(served);
    ASSERT_FALSE(ensure(source).failure);
    ASSERT_EQ(server.requests().size(), 1);

    const Outcome again = ensure(source);
    EXPECT_FALSE(again.failure);
    EXPECT_TRUE(again.progress.empty());
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(readFile(source.path), served);
}

TEST_F(ModelDownload, APresentFileIsCheckedOnceAgainstTheDigestAndReplacedWhenItDiffers)
{
    ModelSource source = sourceFor(served);
    QByteArray wrong = served;
    wrong[100] = char(wrong[100] + 1);
    writeFile(source.path, wrong);
    ASSERT_TRUE(ISNetBackground::isModelCached(source)); // the quick test sees only the size

    response.body = served;
    const Outcome outcome = ensure(source);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(readFile(source.path), served);

    // A right file found on disk is hashed, not fetched.
    ModelSource elsewhere = source;
    elsewhere.path = folder.filePath(QStringLiteral("other/matte-v1.onnx"));
    writeFile(elsewhere.path, served);
    EXPECT_FALSE(ensure(elsewhere).failure);
    EXPECT_EQ(server.requests().size(), 1);
}

struct NetworkCase {
    const char* name;
    int status;
    QByteArray body;
    qint64 announced;
    bool stall;
    std::optional<Failure::Kind> failure;
};

TEST_F(ModelDownload, FailuresLeaveNoPartialFileAndKeepAnOldWrongSizedModel)
{
    const QByteArray model = bodyOf(100'000);
    QByteArray wrongDigest = model;
    wrongDigest[70'000] = char(~wrongDigest[70'000]);
    const std::vector<NetworkCase> cases = {
        {"not found", 404, QByteArray("gone"), -1, false, Failure::Kind::download},
        {"server error", 500, QByteArray(), -1, false, Failure::Kind::download},
        {"wrong digest", 200, wrongDigest, -1, false, Failure::Kind::damaged},
        {"dropped mid-body", 200, model.left(70'000), model.size(), false, Failure::Kind::download},
        {"oversized", 200, model + bodyOf(70'000), -1, false, Failure::Kind::damaged},
        {"stalled", 200, model.left(10'000), model.size(), true, Failure::Kind::download},
    };
    for (const NetworkCase& item : cases) {
        SCOPED_TRACE(item.name);
        QTemporaryDir own;
        ModelSource source = sourceFor(model);
        source.path = own.filePath(QStringLiteral("models/matte-v1.onnx"));
        source.stallLimit = 300ms;
        const QByteArray old = bodyOf(99);
        writeFile(source.path, old);
        response = {};
        response.status = item.status;
        response.body = item.body;
        response.announcedLength = item.announced;
        response.stallAfterBody = item.stall;

        const Outcome outcome = ensure(source);
        EXPECT_EQ(outcome.failure, item.failure);
        EXPECT_FALSE(QFileInfo::exists(source.partialPath()));
        EXPECT_EQ(readFile(source.path), old);
        EXPECT_FALSE(ISNetBackground::isModelCached(source));
    }
}

TEST_F(ModelDownload, ADownloadThatTricklesPastItsDeadlineFails)
{
    // A byte every 20 ms never trips the stall limit; only the whole deadline ends it.
    struct Case {
        const char* name;
        qint64 size;
        std::chrono::milliseconds floor;
        std::optional<Failure::Kind> failure;
    };
    const Case cases[] = {
        {"past the deadline", 40, 300ms, Failure::Kind::download},
        {"within it", 5, 20s, std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        QTemporaryDir own;
        const QByteArray model = bodyOf(item.size);
        ModelSource source = sourceFor(model);
        source.path = own.filePath(QStringLiteral("models/matte-v1.onnx"));
        source.stallLimit = 10s;
        source.deadlineFloor = item.floor;
        response = {};
        response.body = model;
        response.trickleMs = 20;

        const Outcome outcome = ensure(source);
        EXPECT_EQ(outcome.failure, item.failure);
        EXPECT_FALSE(QFileInfo::exists(source.partialPath()));
        EXPECT_EQ(QFileInfo::exists(source.path), !item.failure);
    }
}

TEST_F(ModelDownload, TheDeadlineGrowsWithTheModelsSizeFromItsFloor)
{
    ModelSource source;
    source.byteSize = 46'717'806;
    // About thirteen minutes for the model this was made against.
    EXPECT_EQ(source.deadline(), 60s + 712857ms);
    source.byteSize = 64 * 1024;
    EXPECT_EQ(source.deadline(), 61s);
    source.byteSize = 0;
    EXPECT_EQ(source.deadline(), 60s);
}

TEST_F(ModelDownload, FailureSentences)
{
    EXPECT_EQ(Failure(Failure::Kind::download).sentence(),
              "Couldn't download the background remover. Check the internet connection and try again.");
    EXPECT_EQ(Failure(Failure::Kind::damaged).sentence(),
              "The background remover didn't download correctly. Please try again.");
    EXPECT_EQ(Failure(Failure::Kind::unreadable).sentence(), "Couldn't read that picture.");
    EXPECT_EQ(Failure(Failure::Kind::render).sentence(), "Couldn't create the cut-out.");
}

TEST_F(ModelDownload, ASmallBodyReportsOnlyTheFinalWhole)
{
    const QByteArray model = bodyOf(65'535);
    response.body = model;
    const ModelSource source = sourceFor(model);
    const Outcome outcome = ensure(source);
    ASSERT_FALSE(outcome.failure);
    EXPECT_EQ(outcome.progress, std::vector<double>{1.0});
    EXPECT_EQ(readFile(source.path), model);
    EXPECT_FALSE(QFileInfo::exists(source.partialPath()));
}

TEST_F(ModelDownload, TheFullSizedModelReportsGrowingStepsThenTheWhole)
{
    const QByteArray model = bodyOf(46'717'806);
    response.body = model;
    const ModelSource source = sourceFor(model);
    const Outcome outcome = ensure(source);
    ASSERT_FALSE(outcome.failure);
    ASSERT_GE(outcome.progress.size(), 2u);
    EXPECT_LE(outcome.progress.size(), 101u);
    EXPECT_GE(outcome.progress.front(), 0.01);
    for (std::size_t i = 1; i + 1 < outcome.progress.size(); ++i)
        EXPECT_GE(outcome.progress[i] - outcome.progress[i - 1], 0.01);
    EXPECT_EQ(outcome.progress.back(), 1.0);
    EXPECT_TRUE(ISNetBackground::isModelCached(source));
}

TEST_F(ModelDownload, AFailingFinalMoveKeepsThePartialFileForTheNextTryToDelete)
{
    response.body = served;
    const ModelSource source = sourceFor(served);
    // A folder that is not empty cannot be replaced by a file.
    QDir().mkpath(source.path + QStringLiteral("/inside"));

    const Outcome outcome = ensure(source);
    EXPECT_TRUE(outcome.otherError);
    EXPECT_FALSE(outcome.failure);
    EXPECT_EQ(readFile(source.partialPath()), served);

    QDir(source.path).removeRecursively();
    const Outcome again = ensure(source);
    EXPECT_FALSE(again.failure);
    EXPECT_FALSE(again.otherError);
    EXPECT_FALSE(QFileInfo::exists(source.partialPath()));
    EXPECT_EQ(readFile(source.path), served);
}

TEST_F(ModelDownload, TwoConcurrentCallsMakeOneRequest)
{
    response.body = served;
    const ModelSource source = sourceFor(served);
    server.setHolding(true);
    int finished = 0;
    int failed = 0;
    auto call = [&]() -> QCoro::Task<void> {
        try {
            QCoro::Task<void> ensuring = ISNetBackground::ensureModel(source, {});
            co_await std::move(ensuring);
        } catch (...) {
            ++failed;
        }
        ++finished;
    };
    auto first = call();
    auto second = call();
    ASSERT_TRUE(test::waitUntil([&] { return server.heldCount() == 1; }));
    server.release();
    ASSERT_TRUE(test::waitUntil([&] { return finished == 2; }));
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(readFile(source.path), served);
}

TEST_F(ModelDownload, NothingIsFetchedWhileTheSourceIsNotConfigured)
{
    response.body = served;
    const ModelSource complete = sourceFor(served);
    std::vector<ModelSource> incomplete(5, complete);
    incomplete[0].address.clear();
    incomplete[1].byteSize = 0;
    incomplete[2].digest.clear();
    incomplete[3].digest = complete.digest.left(63);
    incomplete[4].address = QStringLiteral("file:///etc/passwd");
    for (const ModelSource& source : incomplete) {
        EXPECT_EQ(ensure(source).failure, Failure::Kind::download);
        EXPECT_FALSE(ISNetBackground::isModelCached(source));
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(ModelDigest, KeepsLeadingZerosInLowerCase)
{
    QByteArray digest(32, '\0');
    digest[0] = 10;
    digest[1] = char(0xAB);
    const QString text = ISNetBackground::hexDigest(digest);
    EXPECT_EQ(text.size(), 64);
    EXPECT_TRUE(text.startsWith(QStringLiteral("0aab00")));
    EXPECT_EQ(text, text.toLower());
}

} // namespace
} // namespace kc
