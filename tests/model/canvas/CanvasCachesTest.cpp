// The canvas's caches: decoded pictures keyed by their content, item outlines keyed by shape.
#include "LaserCore/gcode/GCodeGenerator.h"
#include "app/model/canvas/OutlineCache.h"
#include "app/model/canvas/OutlineRenders.h"
#include "app/model/canvas/PictureCache.h"
#include "tests/model/editing/EditingFixture.h"

#include "tests/support/BandedPicture.h"
#include "tests/support/ClaimedPictures.h"
#include "tests/support/EventLoop.h"
#include "tests/support/PoolHold.h"

#include <QPainter>
#include <QPainterPath>
#include <QSemaphore>

#include <cmath>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numbers>

#include <vector>

namespace kc {
namespace {

JobItem pictureItem(const QByteArray& data)
{
    JobItem item = test::shapeAt(Document::defaultLayers()[2].id, 0, 0, 10, 10);
    item.content = ImageContent{data, {}};
    return item;
}

// The item's picture once its decoding is done.
PictureCache::Shown decoded(PictureCache& cache, const JobItem& item)
{
    cache.picture(item);
    cache.waitForDecoding();
    return cache.picture(item);
}

TEST(PictureCache, PicturesOfEqualSizeDifferingAwayFromTheirMiddleShowAsThemselves)
{
    const QByteArray red = test::bandedPicture(Qt::red);
    const QByteArray blue = test::bandedPicture(Qt::blue);
    ASSERT_EQ(red.size(), blue.size());
    const qsizetype middle = red.size() / 2;
    ASSERT_EQ(red.mid(middle, 32), blue.mid(middle, 32)) << "the fixture must differ only away from the middle";

    PictureCache cache;
    const PictureCache::Shown first = decoded(cache, pictureItem(red));
    const PictureCache::Shown second = decoded(cache, pictureItem(blue));
    ASSERT_EQ(first.state, PictureCache::Shown::State::ready);
    ASSERT_EQ(second.state, PictureCache::Shown::State::ready);
    EXPECT_EQ(first.image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(second.image.pixelColor(0, 0), QColor(Qt::blue));
}

TEST(PictureCache, EqualLargePicturesShareOneKeySmallOnesNever)
{
    PictureCache cache;
    const QByteArray picture = test::bandedPicture(Qt::red);
    // The same bytes in a block of their own, as a picture read again from a file would be.
    const QByteArray copy(picture.constData(), picture.size());
    ASSERT_NE(copy.constData(), picture.constData());
    const JobItem a = pictureItem(picture);
    const JobItem b = pictureItem(copy);
    EXPECT_EQ(cache.key(a, std::get<ImageContent>(a.content)), cache.key(b, std::get<ImageContent>(b.content)));

    const QByteArray tiny(40, 'x');
    const JobItem c = pictureItem(tiny);
    const JobItem d = pictureItem(tiny);
    EXPECT_NE(cache.key(c, std::get<ImageContent>(c.content)), cache.key(d, std::get<ImageContent>(d.content)));
    EXPECT_EQ(cache.key(c, std::get<ImageContent>(c.content)),
              c.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("-40"));
}

TEST(PictureCache, BytesThatAreNoPictureGiveNothing)
{
    using State = PictureCache::Shown::State;
    PictureCache cache;
    const JobItem broken = pictureItem(QByteArray(500, '\x7f'));
    EXPECT_EQ(decoded(cache, broken).state, State::unreadable);
    EXPECT_EQ(cache.picture(broken).state, State::unreadable) << "kept, not decoded again";
    EXPECT_EQ(cache.picture(test::shapeAt({}, 0, 0, 1, 1)).state, State::unreadable) << "not a picture";
}

// A 35-byte GIF claiming 16000 × 16000 pixels held the window for seconds while the canvas
// decoded it in its drawing pass.
TEST(PictureCache, PicturesAreDecodedAwayFromTheDrawingPassAndBombsAreRefused)
{
    using State = PictureCache::Shown::State;
    PictureCache cache;
    int arrivals = 0;
    QObject::connect(&cache, &PictureCache::pictureReady, [&] { ++arrivals; });

    const JobItem red = pictureItem(test::bandedPicture(Qt::red));
    {
        // With the decoding threads held, the decoding is certainly still under way on the
        // second call.
        test::PoolHold held(cache.decodingPool());
        EXPECT_EQ(cache.picture(red).state, State::loading) << "the caller never waits for a decoding";
        EXPECT_EQ(cache.picture(red, true).state, State::loading);
    }
    cache.waitForDecoding();
    const PictureCache::Shown plain = cache.picture(red);
    ASSERT_EQ(plain.state, State::ready);
    EXPECT_EQ(plain.image.pixelColor(0, 0), QColor(Qt::red));
    const PictureCache::Shown inverted = cache.picture(red, true);
    ASSERT_EQ(inverted.state, State::ready);
    EXPECT_EQ(inverted.image.pixelColor(0, 0), QColor(Qt::cyan));

    QByteArray gif = QByteArray("GIF89a\x80\x3E\x80\x3E\x00\x00\x00\x2C\x00\x00\x00\x00\x80\x3E\x80\x3E\x00\x08\x0A", 25);
    gif += QByteArray(10, '\x00');
    ASSERT_EQ(gif.size(), 35);
    const JobItem bomb = pictureItem(gif);
    EXPECT_EQ(cache.picture(bomb).state, State::loading);
    const PictureCache::Shown refused = decoded(cache, bomb);
    EXPECT_EQ(refused.state, State::tooLarge);
    EXPECT_EQ(refused.pixelSize, QSize(16000, 16000));
    EXPECT_TRUE(refused.image.isNull());
    EXPECT_LE(cache.decodedBytes(), qsizetype(16 * 16 * 4 * 2 + 1)) << "nothing of the bomb was kept but its size";

    // A phone's 200-megapixel JPEG, more than a picture may hold decoded, is read scaled to the
    // size the canvas shows.
    const PictureCache::Shown phone = decoded(cache, pictureItem(test::flatJpeg({QSize(16320, 12240), 6})));
    ASSERT_EQ(phone.state, State::ready);
    EXPECT_EQ(phone.image.size(), QSize(3072, 4096));
    EXPECT_EQ(phone.image.pixel(1536, 2048), qRgb(128, 128, 128));

    test::pumpPosted();
    EXPECT_GE(arrivals, 1) << "the canvas hears when pictures arrive";
}

// The path every item should show: its outline on the bed, less its corner.
QPainterPath expectedOutline(const JobItem& item)
{
    QPainterPath path;
    for (const Polyline& outline : GCodeGenerator::paths(item)) {
        if (outline.points.empty())
            continue;
        path.moveTo(outline.points.front().x - item.x, outline.points.front().y - item.y);
        for (std::size_t index = 1; index < outline.points.size(); ++index)
            path.lineTo(outline.points[index].x - item.x, outline.points[index].y - item.y);
        if (outline.closed)
            path.closeSubpath();
    }
    return path;
}

void expectSamePath(const QPainterPath& actual, const QPainterPath& expected, const char* what)
{
    ASSERT_EQ(actual.elementCount(), expected.elementCount()) << what;
    for (int index = 0; index < actual.elementCount(); ++index) {
        EXPECT_NEAR(actual.elementAt(index).x, expected.elementAt(index).x, 1e-9) << what << " element " << index;
        EXPECT_NEAR(actual.elementAt(index).y, expected.elementAt(index).y, 1e-9) << what << " element " << index;
    }
}

TEST(OutlineCache, EveryDesignShowsItsItemsCurrentOutlines)
{
    test::EditingFixture f;
    const QUuid layer = Document::defaultLayers()[0].id;
    JobItem square = test::shapeAt(layer, 10, 10, 20, 20);
    JobItem circle = square;
    circle.id = QUuid::createUuid();
    circle.content = ShapeContent{Shapes::ellipse(1, 1, 96)};
    JobItem turned = circle;
    turned.id = QUuid::createUuid();
    turned.rotation = 30;
    turned.flipX = true;

    std::vector<std::vector<JobItem>> designs{{square, circle, turned}};
    std::vector<JobItem> next = designs.back();
    next[0].x = 200; // moved
    designs.push_back(next);
    next[1].width = 40; // resized
    designs.push_back(next);
    std::swap(next[0], next[2]); // reordered
    designs.push_back(next);
    next.erase(next.begin()); // deleted
    designs.push_back(next);
    next[0].cornerRadius = 3;
    designs.push_back(next);
    designs.push_back(designs.front()); // undone to the start

    OutlineCache cache;
    for (std::size_t step = 0; step < designs.size(); ++step) {
        cache.designChanged();
        const std::vector<const QPainterPath*>& paths = cache.outlines(designs[step]);
        ASSERT_EQ(paths.size(), designs[step].size());
        for (std::size_t index = 0; index < paths.size(); ++index)
            expectSamePath(*paths[index], expectedOutline(designs[step][index]),
                           ("design " + std::to_string(step) + ", item " + std::to_string(index)).c_str());
    }
}

// The distance from a point to the nearest segment of a polyline.
double offLine(Point2 point, const std::vector<Point2>& line, bool closed)
{
    double nearest = std::numeric_limits<double>::infinity();
    const std::size_t segments = closed ? line.size() : line.size() - 1;
    for (std::size_t index = 0; index < segments; ++index) {
        const Point2 a = line[index];
        const Point2 b = line[(index + 1) % line.size()];
        const Point2 along = b - a;
        const double length2 = along.x * along.x + along.y * along.y;
        const double t = length2 > 0 ? std::clamp(((point - a).x * along.x + (point - a).y * along.y) / length2, 0.0, 1.0) : 0;
        nearest = std::min(nearest, distance(point, a + along * t));
    }
    return nearest;
}

TEST(OutlineCache, ASimplifiedOutlineStaysWithinItsTolerance)
{
    struct Case {
        const char* what;
        Polyline outline;
        double tolerance;
    };
    Polyline wave{{}, false};
    for (int index = 0; index <= 400; ++index)
        wave.points.push_back({index * 0.05, std::sin(index * 0.05)});
    std::vector<Case> cases{{"a circle", Shapes::ellipse(20, 20, 96).front(), 0.1},
                            {"a wave", wave, 0.01},
                            {"a tiny circle", Shapes::ellipse(0.01, 0.01, 96).front(), 0.1}};
    for (const Case& c : cases) {
        const std::vector<Point2> kept = OutlineCache::simplified(c.outline.points, c.outline.closed, c.tolerance);
        EXPECT_LT(kept.size(), c.outline.points.size()) << c.what;
        EXPECT_EQ(kept.front(), c.outline.points.front()) << c.what;
        if (!c.outline.closed) {
            EXPECT_EQ(kept.back(), c.outline.points.back()) << c.what;
        }
        double worst = 0;
        for (const Point2 point : c.outline.points)
            worst = std::max(worst, offLine(point, kept, c.outline.closed));
        EXPECT_LE(worst, c.tolerance) << c.what;
    }
    const std::vector<Point2> line{{0, 0}, {1, 1}};
    EXPECT_EQ(OutlineCache::simplified(line, false, 5), line) << "two points stay";
}

TEST(OutlineCache, DrawsAtTheDetailAskedForAndAgainWhenTheZoomDoubles)
{
    test::EditingFixture f;
    JobItem text = test::shapeAt(Document::defaultLayers()[0].id, 10, 10, 30, 10);
    text.content = TextContent{QStringLiteral("Kestrel"), QStringLiteral("Helvetica-Bold")};
    const std::vector<JobItem> design{text};
    OutlineCache cache;
    const int every = cache.outlines(design, 0).front()->elementCount();
    const int coarse = cache.outlines(design, 0.1).front()->elementCount();
    const int finer = cache.outlines(design, 0.01).front()->elementCount();
    EXPECT_LT(coarse, finer);
    EXPECT_LT(finer, every);
    EXPECT_EQ(cache.outlines(design, 0).front()->elementCount(), every) << "back to every point";
}

} // namespace
} // namespace kc

namespace kc {
namespace {

// `count` thin bars through the middle of a unit square, each crossing every other.
std::vector<Polyline> crossingBars(int count)
{
    std::vector<Polyline> bars;
    for (int i = 0; i < count; ++i) {
        const double angle = std::numbers::pi * i / count;
        const double dx = std::cos(angle) / 2, dy = std::sin(angle) / 2;
        const double nx = -std::sin(angle) * 0.003, ny = std::cos(angle) * 0.003;
        bars.push_back(Polyline{{{0.5 - dx - nx, 0.5 - dy - ny},
                                 {0.5 + dx - nx, 0.5 + dy - ny},
                                 {0.5 + dx + nx, 0.5 + dy + ny},
                                 {0.5 - dx + nx, 0.5 - dy + ny}},
                                true});
    }
    return bars;
}

// A wavy line of `points` points across a unit square.
std::vector<Polyline> wave(int points)
{
    Polyline line;
    for (int i = 0; i < points; ++i)
        line.points.push_back({double(i) / (points - 1), 0.5 + 0.4 * std::sin(i * 0.01)});
    return {line};
}

} // namespace

// A drawing under way looks between its bands of rows whether the next pass still shows its
// picture: it stops when its item is deleted or the view moves to another scale, and leaves no
// half picture; it runs to its end while its picture is still wanted. The worker is held inside
// the first band while the next pass is made.
TEST(OutlineRenders, ADrawingUnderWayStopsOnceItsPictureIsNoLongerWanted)
{
    enum class NextPass { itemDeleted, otherScale, itemStillShown };
    struct Case {
        const char* name;
        NextPass next;
        bool stops;
    };
    const Case cases[] = {
        {"its item deleted", NextPass::itemDeleted, true},
        {"the view zoomed", NextPass::otherScale, true},
        {"its item still shown", NextPass::itemStillShown, false},
    };
    for (const Case& c : cases) {
        JobItem item = test::shapeAt(Document::defaultLayers()[0].id, 0, 0, 100, 100);
        item.content = ShapeContent{crossingBars(8)};
        OutlineCache outlines;
        outlines.outlines({item});

        QSemaphore started, gate;
        std::atomic<int> bands = 0;
        OutlineRenders::Request request;
        request.shape = outlines.entries().front();
        request.serial = outlines.shapes().front();
        request.scale = 4;
        request.reach = QRect(0, -400, 400, 400);
        request.seen = request.reach;
        request.around = request.reach;
        request.draw = [&](QPainter& painter, const QPainterPath& path) {
            if (bands++ == 0) {
                started.release();
                gate.acquire();
            }
            painter.fillPath(path, Qt::black);
        };
        OutlineRenders::Request zoomed = request;
        zoomed.scale = 8;
        zoomed.reach = QRect(0, -800, 800, 800);
        zoomed.seen = zoomed.around = QRect(0, -800, 400, 400);
        zoomed.draw = [](QPainter& painter, const QPainterPath& path) { painter.fillPath(path, Qt::black); };

        OutlineRenders renders;
        EXPECT_FALSE(renders.shown(request)) << c.name << ": a stand-in while it is drawn";
        renders.endPass();
        started.acquire();

        if (c.next == NextPass::otherScale)
            renders.shown(zoomed);
        else if (c.next == NextPass::itemStillShown)
            renders.shown(request);
        renders.endPass();
        gate.release();
        renders.waitForRendering();

        if (c.stops)
            EXPECT_EQ(bands, 1) << c.name << ": stopped after the band under way";
        else
            EXPECT_GT(bands, 1) << c.name << ": drawn to its end";
        const std::optional<OutlineRenders::Shown> after = renders.shown(request);
        EXPECT_EQ(after.has_value() && after->exact, !c.stops) << c.name << ": only a whole picture is kept";
        gate.release(1000); // a drawing asked for again runs unheld
        renders.waitForRendering();
    }
}

// Which outlines the drawing pass leaves to a worker: those whose fill crosses rows of pixels
// thousands of times, and shapes too large to outline in the pass at all; ordinary outlines,
// even large and zoomed in, stay in the pass.
TEST(OutlineRenders, OnlyCostlyOutlinesAreLeftToAWorker)
{
    struct Case {
        const char* name;
        std::vector<Polyline> shape;
        double sizeMM;
        double pixelsPerMm;
        bool filled;
        bool costly;
    };
    const Case cases[] = {
        {"a circle of 96 points across the bed, zoomed in", Shapes::ellipse(1, 1, 96), 400, 17, true, false},
        {"a text-sized shape of 5 000 points", wave(5'000), 30, 2.15, true, false},
        {"10 crossing bars, filled", crossingBars(10), 300, 2.15, true, false},
        {"200 crossing bars, filled", crossingBars(200), 300, 2.15, true, true},
        {"200 crossing bars, only stroked", crossingBars(200), 300, 2.15, false, false},
        {"a line of 150 000 points", wave(150'000), 300, 2.15, false, true},
    };
    for (const Case& c : cases) {
        JobItem item = test::shapeAt(Document::defaultLayers()[0].id, 0, 0, c.sizeMM, c.sizeMM);
        item.content = ShapeContent{c.shape};
        OutlineCache cache;
        const std::vector<const QPainterPath*>& paths = cache.outlines({item});
        const OutlineCache::Measure& measure = cache.measures().front();
        const double rows = c.sizeMM * c.pixelsPerMm;
        const double work = OutlineRenders::estimatedWork(measure, c.pixelsPerMm, 1, rows, c.filled);
        EXPECT_EQ(work > OutlineRenders::passWork, c.costly) << c.name << ": estimated " << work;
        EXPECT_EQ(measure.deferred, measure.points > OutlineCache::deferredPoints) << c.name;
        if (measure.deferred) {
            EXPECT_TRUE(paths.front()->isEmpty()) << c.name << ": not outlined in the pass";
            const QPainterPath worked = OutlineCache::pathOf(*cache.entries().front(), 0);
            EXPECT_EQ(worked.elementCount(), qsizetype(measure.points)) << c.name << ": outlined on request";
        }
    }
}

// A text is laid out glyph by glyph: a long one is left to a worker whole, never laid out in the
// pass, and its worker gets its outline on request.
TEST(OutlineRenders, ALongTextIsLaidOutByAWorker)
{
    struct Case {
        const char* name;
        qsizetype characters;
        bool deferred;
    };
    const Case cases[] = {
        {"a sign's text", 40, false},
        // Mostly spaces, which have no outline: the length counts, and its outline stays cheap.
        {"a text of 2 100 characters", 2'100, true},
    };
    for (const Case& c : cases) {
        JobItem item = test::shapeAt(Document::defaultLayers()[0].id, 0, 0, 200, 100);
        item.content = TextContent{QStringLiteral("W") + QString(c.characters - 1, u' '), QStringLiteral("Helvetica")};
        OutlineCache cache;
        const std::vector<const QPainterPath*>& paths = cache.outlines({item});
        const OutlineCache::Measure& measure = cache.measures().front();
        EXPECT_EQ(measure.deferred, c.deferred) << c.name;
        EXPECT_EQ(paths.front()->isEmpty(), c.deferred) << c.name;
        EXPECT_TRUE(std::isinf(OutlineRenders::estimatedWork(measure, 2.15, 1, 215, true)) || !c.deferred) << c.name;
        EXPECT_FALSE(OutlineCache::pathOf(*cache.entries().front(), 0).isEmpty()) << c.name << ": outlined on request";
    }
}

} // namespace kc
