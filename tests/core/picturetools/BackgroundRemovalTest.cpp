#include "LaserCore/imaging/BackgroundRemoval.h"

#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kc {
namespace {

QImage discOnPlainBackground(int width = 240, int height = 180)
{
    return test::painted(width, height, QColor(225, 228, 215), [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 40, 30));
        p.drawEllipse(QPointF(width / 2.0, height / 2.0), 50, 50);
    });
}

// A finder that keeps the rectangle given, in the picture's pixels.
BackgroundRemoval::SubjectFinder keeping(QRect subject)
{
    return [subject](const QImage& picture) {
        QImage mask(picture.size(), QImage::Format_Grayscale8);
        mask.fill(0);
        QPainter(&mask).fillRect(subject, Qt::white);
        return mask;
    };
}

void expectFailure(const std::function<void()>& run, BackgroundRemoval::Failure::Kind kind, const char* sentence)
{
    try {
        run();
        ADD_FAILURE() << "expected the failure \"" << sentence << "\"";
    } catch (const BackgroundRemoval::Failure& failure) {
        EXPECT_EQ(failure.kind(), kind);
        EXPECT_STREQ(failure.what(), sentence);
    }
}

TEST(BackgroundRemovalTest, DiscIsCutOutOfAPlainBackground)
{
    const QImage result = test::decoded(BackgroundRemoval::removeBackground(test::png(discOnPlainBackground()), false));
    EXPECT_EQ(result.size(), QSize(240, 180));
    for (const QPoint corner : {QPoint(0, 0), QPoint(239, 0), QPoint(0, 179), QPoint(239, 179), QPoint(60, 30)})
        EXPECT_EQ(qAlpha(result.pixel(corner)), 0) << "background at (" << corner.x() << ", " << corner.y() << ")";
    for (const QPoint inside : {QPoint(120, 90), QPoint(90, 90), QPoint(120, 130)}) {
        const QRgb pixel = result.pixel(inside);
        EXPECT_EQ(qAlpha(pixel), 255) << "subject at (" << inside.x() << ", " << inside.y() << ")";
        EXPECT_EQ(qRed(pixel), 150) << "the subject keeps its colour";
    }
}

TEST(BackgroundRemovalTest, BackgroundThatShadesAcrossThePictureIsRemoved)
{
    // A sky-like background darkening from top to bottom, far from its median colour near the
    // top and bottom edges, behind a red block.
    QImage sky(400, 300, QImage::Format_ARGB32);
    for (int y = 0; y < sky.height(); ++y)
        for (int x = 0; x < sky.width(); ++x)
            sky.setPixel(x, y, qRgb(80 + y / 2, 120 + y / 3, 230 - y / 3));
    const QRect block(150, 100, 100, 100);
    QPainter(&sky).fillRect(block, QColor(200, 60, 40));

    const QImage result = test::decoded(BackgroundRemoval::removeBackground(test::png(sky), false));
    ASSERT_EQ(result.size(), sky.size());
    int keptSky = 0, keptBlock = 0;
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x) {
            const bool opaque = qAlpha(result.pixel(x, y)) > 128;
            (block.contains(x, y) ? keptBlock : keptSky) += opaque ? 1 : 0;
        }
    EXPECT_GT(keptBlock, block.width() * block.height() * 98 / 100) << "the block is the subject";
    EXPECT_LT(keptSky, (sky.width() * sky.height() - block.width() * block.height()) / 50)
        << "the shaded sky must drop out, also where it is far from its median colour";
}

TEST(BackgroundRemovalTest, SubjectReachingTheEdgesIsKept)
{
    const struct {
        const char* name;
        QRect subject;
        QPoint nearAnEdge;
    } cases[] = {
        {"reaching the bottom edge", QRect(120, 80, 160, 220), QPoint(200, 290)},
        {"from the top edge to the bottom edge", QRect(150, 0, 100, 300), QPoint(200, 5)},
        {"in a corner", QRect(200, 150, 200, 150), QPoint(390, 290)},
    };
    for (const auto& c : cases) {
        const QImage picture = test::painted(400, 300, QColor(230, 230, 225), [&](QPainter& p) {
            p.fillRect(c.subject, QColor(60, 50, 140));
        });
        const QImage result = test::decoded(BackgroundRemoval::removeBackground(test::png(picture), false));
        ASSERT_EQ(result.size(), picture.size()) << c.name;
        EXPECT_EQ(qAlpha(result.pixel(c.subject.center())), 255) << c.name << ": the subject's middle";
        EXPECT_EQ(qAlpha(result.pixel(c.nearAnEdge)), 255) << c.name << ": the subject near an edge it reaches";
        EXPECT_EQ(qAlpha(result.pixel(40, 150)), 0) << c.name << ": the background beside it";
    }
}

TEST(BackgroundRemovalTest, CroppedToSubjectIsOnlyAsLargeAsTheSubject)
{
    const QImage result = test::decoded(BackgroundRemoval::removeBackground(test::jpeg(discOnPlainBackground()), true));
    EXPECT_NEAR(result.width(), 100, 4);
    EXPECT_NEAR(result.height(), 100, 4);
    EXPECT_EQ(qAlpha(result.pixel(result.width() / 2, result.height() / 2)), 255);
    EXPECT_EQ(qAlpha(result.pixel(0, 0)), 0);
}

TEST(BackgroundRemovalTest, LargePhotoIsCutOutAtTheDecodeSize)
{
    const QByteArray photo = test::jpeg(test::painted(4000, 3000, Qt::darkGreen));
    const QImage full = test::decoded(BackgroundRemoval::removeBackground(photo, false, keeping(QRect(1000, 500, 600, 400))));
    EXPECT_EQ(full.size(), QSize(3000, 2250));
    EXPECT_EQ(qAlpha(full.pixel(10, 10)), 0);
    EXPECT_EQ(qAlpha(full.pixel(1200, 700)), 255);
    const QImage cropped = test::decoded(BackgroundRemoval::removeBackground(photo, true, keeping(QRect(1000, 500, 600, 400))));
    EXPECT_EQ(cropped.size(), QSize(600, 400));
}

TEST(BackgroundRemovalTest, FailuresCarryTheirSentences)
{
    using Kind = BackgroundRemoval::Failure::Kind;
    expectFailure([] { BackgroundRemoval::removeBackground(test::notAPicture, false); }, Kind::unreadable,
                  "Couldn't read the image.");
    expectFailure([] { BackgroundRemoval::removeBackground(test::png(test::painted(200, 150, QColor(200, 190, 180))), false); },
                  Kind::noSubject, "Couldn't find a clear subject in this photo.");
    expectFailure([] { BackgroundRemoval::removeBackground(test::png(discOnPlainBackground()), false, keeping(QRect())); },
                  Kind::noSubject, "Couldn't find a clear subject in this photo.");
    expectFailure([] {
        BackgroundRemoval::removeBackground(test::png(discOnPlainBackground()), false, [](const QImage&) { return QImage(); });
    }, Kind::renderFailed, "Couldn't create the cut-out.");
}

TEST(BackgroundRemovalTest, FindingTheSubjectIsRetriedOnce)
{
    const QByteArray picture = test::png(discOnPlainBackground());
    int attempts = 0;
    auto failingOnce = [&](const QImage& image) {
        if (++attempts == 1)
            throw std::runtime_error("first attempt failed");
        return keeping(QRect(10, 10, 20, 20))(image);
    };
    EXPECT_NO_THROW(BackgroundRemoval::removeBackground(picture, false, failingOnce));
    EXPECT_EQ(attempts, 2);

    attempts = 0;
    auto failingAlways = [&](const QImage&) -> QImage {
        throw std::runtime_error(++attempts == 1 ? "first attempt failed" : "second attempt failed");
    };
    try {
        BackgroundRemoval::removeBackground(picture, false, failingAlways);
        ADD_FAILURE() << "a finder that always fails must fail the cut-out";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "second attempt failed") << "the second attempt's error is the one passed on";
    }
    EXPECT_EQ(attempts, 2);
}

TEST(BackgroundRemovalTest, SubjectMaskIsTheSameEveryTime)
{
    const QImage picture = discOnPlainBackground();
    EXPECT_EQ(BackgroundRemoval::subjectMask(picture), BackgroundRemoval::subjectMask(picture));
}

} // namespace
} // namespace kc
