/*
 * Exercises the path from a photo to its cut-out PNG: the input tensor, the inference callback,
 * the mask made from its output, and the mask applied as opacity. Most cases pass a small function
 * in place of a real network, so the expected pixels can be worked out by hand. The fixture at the
 * end adds the download step in front of rendering, served by a local HTTP server whose bytes,
 * size and digest agree. Failures are compared by kind, except where the message itself must
 * survive.
 */
#include "LaserCore/imaging/ISNetBackgroundCutOut.h"
#include "LaserCore/imaging/ISNetBackgroundFailure.h"
#include "LaserCore/imaging/ISNetBackgroundRender.h"
#include "ISNetTestPictures.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RunTask.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace kc {
namespace {

using ISNetBackground::Failure;
using ISNetBackground::planeSize;
using ISNetBackground::side;

using test::halves;
using test::pngOf;

// Gives the kind of the Failure that `run` throws, or nullopt when it returns normally. An
// exception of a type not caught here passes through and fails the test.
std::optional<Failure::Kind> failureOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const Failure& failure) {
        return failure.kind();
    }
    return std::nullopt;
}

TEST(ISNetMask, StretchesTheOutputRangeAndRampsBetweenATenthAndSixTenths)
{
    // The lowest value is 0 and the highest 1, so the range stretch changes nothing and the ramp
    // shows alone: (value - 0.1) / 0.5, clamped, times 255. 0.2 gives 0.2 * 255 = 51, and 0.35
    // gives 127.5, which is cut to 127, not rounded up.
    const std::vector<float> values = {0.0f, 0.05f, 0.1f, 0.2f, 0.35f, 0.5f, 0.6f, 1.0f};
    const std::vector<std::uint8_t> expected = {0, 0, 0, 51, 127, 204, 255, 255};
    EXPECT_EQ(ISNetBackground::maskFromOutput(values), expected);

    // Any range: the same fractions of another range give the same mask.
    std::vector<float> shifted;
    // Moves the range from 0..1 to -3..5. The float arithmetic can land just beside a whole level,
    // hence the tolerance of one below.
    for (float value : values)
        shifted.push_back(value * 8.0f - 3.0f);
    const std::vector<std::uint8_t> mask = ISNetBackground::maskFromOutput(shifted);
    for (std::size_t i = 0; i < mask.size(); ++i)
        EXPECT_NEAR(mask[i], expected[i], 1) << i;
}

TEST(ISNetMask, FlatUnboundedAndNonNumberOutputsRemoveThePixels)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<float> values;
        std::vector<std::uint8_t> expected;
    };
    // A range that is zero or infinite has no usable fractions, so the whole mask is 0. A NaN in a
    // later place costs only its own pixel, while a NaN in first place clears everything.
    const std::vector<Case> cases = {
        {"flat", {0.7f, 0.7f, 0.7f}, {0, 0, 0}},
        {"infinite top", {0.0f, 1.0f, inf}, {0, 0, 0}},
        {"infinite bottom", {-inf, 0.0f, 1.0f}, {0, 0, 0}},
        {"a value not a number", {0.0f, nan, 1.0f}, {0, 0, 255}},
        {"the first not a number", {nan, 0.0f, 1.0f}, {0, 0, 0}},
    };
    for (const Case& item : cases)
        EXPECT_EQ(ISNetBackground::maskFromOutput(item.values), item.expected) << item.name;
}

TEST(ISNetInput, StretchesThePhotoOntoWhiteAsPlanarCentredValues)
{
    // Each photo pixel spreads over a large block of the network's square, so the checks read the
    // square's corners, away from the blending between neighbours.
    QImage photo(4, 2, QImage::Format_ARGB32);
    photo.fill(Qt::transparent);
    photo.setPixel(0, 0, qRgba(255, 0, 0, 255));
    photo.setPixel(0, 1, qRgba(0, 0, 0, 255));
    const std::vector<float> input = ISNetBackground::inputTensor(photo);
    ASSERT_EQ(input.size(), 3 * planeSize);
    // Top-left: red; bottom-left: black; right: transparent counts as white.
    EXPECT_FLOAT_EQ(input[0], 0.5f);
    // The planes follow one another, so the same pixel's green and blue lie one and two planeSize
    // further on. A level becomes level / 255 - 0.5: 255 gives 0.5 and 0 gives -0.5.
    EXPECT_FLOAT_EQ(input[planeSize], -0.5f);
    EXPECT_FLOAT_EQ(input[2 * planeSize], -0.5f);
    // Rows run top-down, so this is the first cell of the last row.
    const std::size_t bottomLeft = std::size_t(side - 1) * side;
    EXPECT_FLOAT_EQ(input[bottomLeft], -0.5f);
    const std::size_t right = side - 1;
    for (int plane = 0; plane < 3; ++plane)
        EXPECT_FLOAT_EQ(input[plane * planeSize + right], 0.5f);
}

// The red plane of the input as the network's output: red parts are the subject.
std::vector<float> redAsSubject(const std::vector<float>& input)
{
    // Pure red reads 0.5 here and pure blue -0.5. The mask stretches that range to 1 and 0, so red
    // ends at 255 and blue at 0.
    return std::vector<float>(input.begin(), input.begin() + planeSize);
}

TEST(ISNetRender, KeepsThePhotosSizeAndClearsWhatTheNetworkRemoves)
{
    const QByteArray png = ISNetBackground::renderCutOut(pngOf(halves(300, 120)), redAsSubject);
    QImage cutOut;
    ASSERT_TRUE(cutOut.loadFromData(png, "PNG"));
    EXPECT_EQ(cutOut.size(), QSize(300, 120));
    // The colours meet at x = 150. Both samples lie well away from it, where the stretched mask is
    // no longer a blend.
    EXPECT_EQ(qAlpha(cutOut.pixel(20, 60)), 255);
    EXPECT_EQ(qRed(cutOut.pixel(20, 60)), 255);
    EXPECT_EQ(qAlpha(cutOut.pixel(280, 60)), 0);
}

TEST(ISNetRender, ALargePhotoIsCutOutAtMost4096PixelsLong)
{
    const QByteArray png = ISNetBackground::renderCutOut(pngOf(halves(5000, 100)), redAsSubject);
    QImage cutOut;
    ASSERT_TRUE(cutOut.loadFromData(png, "PNG"));
    EXPECT_EQ(cutOut.width(), 4096);
}

// Seeded network outputs of every shade, so that the mask takes every value.
std::vector<float> noiseOutput(const std::vector<float>&)
{
    // Made once and returned unchanged for every call, so the mask computed in the test is the
    // same one renderCutOut applies.
    static const std::vector<float> output = [] {
        QRandomGenerator random(11);
        std::vector<float> made(planeSize);
        for (float& value : made)
            value = float(random.generateDouble());
        return made;
    }();
    return output;
}

QImage decodedPng(const QByteArray& png)
{
    QImage image;
    if (!image.loadFromData(png, "PNG"))
        return {};
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(ISNetRender, TheMaskIsStretchedToThePhotoAsQtSmoothlyScalesIt)
{
    const std::vector<float> output = noiseOutput({});
    const std::vector<std::uint8_t> maskBytes = ISNetBackground::maskFromOutput(output);
    // This image only borrows the bytes of maskBytes, which must therefore outlive it. The
    // explicit stride of `side` says that the rows are packed without padding.
    const QImage mask(maskBytes.data(), side, side, side, QImage::Format_Grayscale8);
    // Growing both ways, growing one way only, shrinking one way, shrinking both ways.
    const std::vector<QSize> sizes = {{1030, 1027}, {1024, 1031}, {1033, 1024}, {1100, 600}, {300, 120}};
    for (const QSize size : sizes) {
        QImage photo(size, QImage::Format_RGB32);
        // An opaque photo, so the alpha of the cut-out is the stretched mask alone.
        photo.fill(qRgb(90, 140, 200));
        const QImage cutOut = decodedPng(ISNetBackground::renderCutOut(pngOf(photo), noiseOutput));
        ASSERT_EQ(cutOut.size(), size);
        // Smooth scaling may return another pixel format; converting back gives one byte per pixel
        // to compare with.
        const QImage expected = mask.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_Grayscale8);
        // Mismatches are counted and checked once per size, since the first size alone has over a
        // million pixels.
        int wrong = 0;
        for (int y = 0; y < size.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(cutOut.constScanLine(y));
            for (int x = 0; x < size.width(); ++x)
                wrong += qAlpha(row[x]) != expected.constScanLine(y)[x];
        }
        EXPECT_EQ(wrong, 0) << size.width() << " x " << size.height();
    }
}

TEST(ISNetRender, EachColourIsWrittenAsItsPremultipliedFormAtItsOpacity)
{
    // Every level in every channel at every opacity, on rows whose length is no multiple of a
    // vector's.
    QImage photo(259, 256, QImage::Format_ARGB32);
    // The row number is the opacity. The 256 levels run along x, offset by 85 in green and
    // reversed in blue, so that swapped channels would show.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgba(x % 256, (x + 85) % 256, 255 - x % 256, y));
    // The whole mask kept but for one corner.
    const auto keepAll = [](const std::vector<float>&) {
        std::vector<float> output(planeSize, 1.0f);
        // An output of nothing but ones would be flat, and a flat output removes every pixel. One
        // zero gives the range 0..1 and costs only the area around the top-left corner.
        output[0] = 0.0f;
        return output;
    };
    const QImage cutOut = decodedPng(ISNetBackground::renderCutOut(pngOf(photo), keepAll));
    ASSERT_EQ(cutOut.size(), photo.size());
    QImage expected(photo.size(), QImage::Format_ARGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const QRgb source = photo.pixel(x, y);
            // The opacity comes from the cut-out itself, so this comparison is about colour only.
            expected.setPixel(x, y, qRgba(qRed(source), qGreen(source), qBlue(source), qAlpha(cutOut.pixel(x, y))));
        }
    // The round trip loses precision at low opacity, and the cut-out must show the same loss.
    // Level 200 at opacity 10 is stored as 8 and comes back as 204; at opacity 0 the colour is
    // gone.
    expected = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied).convertToFormat(QImage::Format_ARGB32);
    int wrong = 0;
    int kept = 0;
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            wrong += cutOut.pixel(x, y) != expected.pixel(x, y);
            // Guards the comparison above, which would also pass if the cut-out were wholly
            // transparent. At least nine tenths of the pixels must keep the photo's own opacity.
            kept += qAlpha(cutOut.pixel(x, y)) == y;
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(kept, photo.width() * photo.height() * 9 / 10);
}

TEST(ISNetRender, Failures)
{
    const QByteArray photo = pngOf(halves(40, 40));
    EXPECT_EQ(failureOf([] { ISNetBackground::renderCutOut("not a picture", redAsSubject); }),
              Failure::Kind::unreadable);
    EXPECT_EQ(failureOf([&] {
                  // One value short of a full plane: the output's size is checked before it is
                  // used as a mask.
                  ISNetBackground::renderCutOut(photo, [](const std::vector<float>&) {
                      return std::vector<float>(planeSize - 1, 0.5f);
                  });
              }),
              Failure::Kind::render);
    EXPECT_EQ(failureOf([&] { ISNetBackground::renderCutOut(photo, {}); }), Failure::Kind::render);
    // The runtime's own message reaches the user unchanged.
    try {
        ISNetBackground::renderCutOut(photo, [](const std::vector<float>&) -> std::vector<float> {
            throw UserError(QStringLiteral("Load model from matte-v1.onnx failed: protobuf parsing failed."));
        });
        // Reached only if nothing was thrown.
        FAIL();
    } catch (const UserError& error) {
        EXPECT_EQ(error.sentence(), "Load model from matte-v1.onnx failed: protobuf parsing failed.");
    }
}

class ISNetCutOut : public ::testing::Test {
protected:
    QTemporaryDir folder;
    // Not a real network. The inference is passed in by each test, so only the length and digest
    // of these bytes matter.
    QByteArray model = QByteArray(5000, 'm');
    test::LoopbackHttpServer server{[this](const test::LoopbackHttpServer::Request&) {
        test::LoopbackHttpServer::Response response;
        response.body = model;
        return response;
    }};

    ISNetBackground::ModelSource source() const
    {
        ISNetBackground::ModelSource made;
        made.address = QStringLiteral("http://%1/matte.onnx").arg(server.host());
        made.byteSize = model.size();
        // Taken from the bytes the server sends, so a download matches unless a test changes the
        // source.
        made.digest = ISNetBackground::hexDigest(QCryptographicHash::hash(model, QCryptographicHash::Sha256));
        made.path = folder.filePath(QStringLiteral("models/matte-v1.onnx"));
        return made;
    }

    QByteArray cut(const ISNetBackground::ModelSource& from, ISNetBackground::Inference inference,
                   std::vector<double>* progress = nullptr)
    {
        QByteArray result;
        // The coroutine reaches its captures through this lambda object, so it is kept in a named
        // variable that outlives the task.
        auto run = [&]() -> QCoro::Task<void> {
            QCoro::Task<QByteArray> cutting = ISNetBackground::cutOut(
                from, pngOf(halves(64, 32)),
                [progress](double fraction) {
                    if (progress)
                        progress->push_back(fraction);
                },
                std::move(inference));
            result = co_await std::move(cutting);
        };
        test::runTask(run());
        return result;
    }
};

TEST_F(ISNetCutOut, DownloadsTheModelThenRendersOffTheUiThread)
{
    std::vector<double> progress;
    // Starts as true, so the test also fails if the inference is never called.
    std::atomic<bool> onUiThread = true;
    QThread* const ui = QThread::currentThread();
    const QByteArray png = cut(
        source(),
        [&](const std::vector<float>& input) {
            onUiThread = QThread::currentThread() == ui;
            return redAsSubject(input);
        },
        &progress);
    EXPECT_FALSE(onUiThread);
    QImage cutOut;
    ASSERT_TRUE(cutOut.loadFromData(png, "PNG"));
    EXPECT_EQ(cutOut.size(), QSize(64, 32));
    EXPECT_EQ(progress, std::vector<double>{1.0});
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(ISNetCutOut, WithoutARuntimeOrAConfigurationNothingIsDownloaded)
{
    // The source is valid here and only the inference is empty, so the failure is one of rendering
    // and must come before any request.
    EXPECT_EQ(failureOf([&] { cut(source(), {}); }), Failure::Kind::render);
    ISNetBackground::ModelSource unconfigured = source();
    unconfigured.digest.clear();
    EXPECT_EQ(failureOf([&] { cut(unconfigured, redAsSubject); }), Failure::Kind::download);
    // Covers both calls above.
    EXPECT_TRUE(server.requests().isEmpty());
}

} // namespace
} // namespace kc
