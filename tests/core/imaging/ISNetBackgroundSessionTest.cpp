#include "LaserCore/imaging/ISNetBackgroundFailure.h"
#include "LaserCore/imaging/ISNetBackgroundRender.h"
#include "LaserCore/imaging/ISNetBackgroundSession.h"
#include "ISNetTestPictures.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <thread>

namespace kc {
namespace {

// The networks of the remover's interface made for these tests (scripts/make-matte-networks).
QString network(const char* name)
{
    return QStringLiteral(KC_TEST_DATA_DIR "/networks/") + QString::fromLatin1(name);
}

using test::halves;
using test::pngOf;

QImage decoded(const QByteArray& png)
{
    QImage image;
    EXPECT_TRUE(image.loadFromData(png, "PNG"));
    return image;
}

// A copy of `source` at a path of its own: sessions are kept per model file for the life of the
// process, so a case that watches a session being made needs a file no other case loaded.
QString freshCopy(const QTemporaryDir& folder, const QString& source, const QString& name)
{
    const QString path = folder.filePath(name);
    EXPECT_TRUE(QFile::copy(source, path));
    return path;
}

TEST(ISNetSession, NetworksOfTheRealInterfaceCutThePhotoOut)
{
    ASSERT_TRUE(ISNetBackground::runtimeAvailable());
    // A photo whose left half is red and right half blue, wider than the square and not square.
    const QByteArray photo = pngOf(halves(300, 120));
    struct Case {
        const char* network;
        const char* why;
    };
    const Case cases[] = {
        // Its output is 1 left of the middle and 0 right of it, whatever the picture.
        {"left-kept.onnx", "the network's own mask, stretched back onto the photo"},
        // Its output is the input's red plane: only a planar, top-down input keeps the red half.
        {"red-kept.onnx", "the photo reaches the network as planar red, green and blue"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.why);
        const QImage cutOut =
            decoded(ISNetBackground::renderCutOut(photo, ISNetBackground::runtimeInference(network(item.network))));
        ASSERT_EQ(cutOut.size(), QSize(300, 120));
        for (const int y : {0, 60, 119}) {
            EXPECT_EQ(qAlpha(cutOut.pixel(0, y)), 255);
            EXPECT_EQ(qAlpha(cutOut.pixel(140, y)), 255);
            EXPECT_EQ(qRed(cutOut.pixel(140, y)), 255);
            EXPECT_EQ(qAlpha(cutOut.pixel(160, y)), 0);
            EXPECT_EQ(qAlpha(cutOut.pixel(299, y)), 0);
        }
    }
}

// The failure of a render as the user reads it, and whether it was the remover's own sentence.
struct Outcome {
    QString sentence;
    bool removerFailure = false;
};

std::optional<Outcome> failureOf(const QByteArray& photo, const QString& model)
{
    try {
        ISNetBackground::renderCutOut(photo, ISNetBackground::runtimeInference(model));
    } catch (const ISNetBackground::Failure& failure) {
        return Outcome{failure.sentence(), true};
    } catch (const UserError& error) {
        return Outcome{error.sentence(), false};
    }
    return std::nullopt;
}

TEST(ISNetSession, OnnxruntimesFailuresReachTheUserWithItsOwnMessage)
{
    QTemporaryDir folder;
    const QString garbage = folder.filePath(QStringLiteral("garbage.onnx"));
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not a network at all");
    }
    const QByteArray photo = pngOf(halves(40, 40));
    struct Case {
        QString model;
        QString wording; // a part of onnxruntime's message
    };
    const Case cases[] = {
        {garbage, garbage},
        {folder.filePath(QStringLiteral("missing.onnx")), folder.filePath(QStringLiteral("missing.onnx"))},
        // Loads, but wants a 512 × 512 picture: the run fails.
        {network("wrong-size.onnx"), QStringLiteral("dimensions")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.model.toStdString());
        const std::optional<Outcome> outcome = failureOf(photo, item.model);
        ASSERT_TRUE(outcome);
        EXPECT_FALSE(outcome->removerFailure);
        EXPECT_TRUE(outcome->sentence.contains(item.wording)) << outcome->sentence.toStdString();
    }
    // Bytes that are no picture fail before any model is loaded.
    const std::size_t made = ISNetBackground::sessionsMade();
    const std::optional<Outcome> unreadable = failureOf("not a picture", network("left-kept.onnx"));
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->sentence, "Couldn't read that picture.");
    EXPECT_EQ(ISNetBackground::sessionsMade(), made);
}

TEST(ISNetSession, AFailedLoadKeepsNothingAndTheNextRenderTriesAgain)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("matte-v1.onnx"));
    const QByteArray photo = pngOf(halves(60, 30));
    const std::optional<Outcome> first = failureOf(photo, path);
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->removerFailure);

    ASSERT_TRUE(QFile::copy(network("left-kept.onnx"), path));
    const QImage cutOut = decoded(ISNetBackground::renderCutOut(photo, ISNetBackground::runtimeInference(path)));
    EXPECT_EQ(qAlpha(cutOut.pixel(5, 15)), 255);
    EXPECT_EQ(qAlpha(cutOut.pixel(55, 15)), 0);
}

TEST(ISNetSession, TwoFirstRendersAtOnceMakeOneSessionAndShareIt)
{
    QTemporaryDir folder;
    const QString path = freshCopy(folder, network("left-kept.onnx"), QStringLiteral("shared.onnx"));
    const QByteArray photo = pngOf(halves(80, 40));
    const ISNetBackground::Inference inference = ISNetBackground::runtimeInference(path);
    const std::size_t before = ISNetBackground::sessionsMade();

    // Both renders are released together, so both ask for the session before either has it.
    std::promise<void> go;
    const std::shared_future<void> started = go.get_future().share();
    auto render = [&] {
        started.wait();
        return ISNetBackground::renderCutOut(photo, inference);
    };
    std::future<QByteArray> one = std::async(std::launch::async, render);
    std::future<QByteArray> other = std::async(std::launch::async, render);
    go.set_value();
    const QImage first = decoded(one.get());
    const QImage second = decoded(other.get());

    EXPECT_EQ(ISNetBackground::sessionsMade(), before + 1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(qAlpha(first.pixel(5, 20)), 255);
    EXPECT_EQ(qAlpha(first.pixel(75, 20)), 0);
    // Later renders use that session: nothing more is made.
    EXPECT_EQ(&ISNetBackground::sharedSession(path), &ISNetBackground::sharedSession(path));
    EXPECT_EQ(ISNetBackground::sessionsMade(), before + 1);
}

} // namespace
} // namespace kc
