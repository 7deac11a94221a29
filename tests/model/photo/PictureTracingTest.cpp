#include "LaserCore/imaging/Trace.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/photo/PictureTracing.h"
#include "tests/model/photo/PhotoFixture.h"

#include <QFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kc {
namespace {

using test::PhotoFixture;
using test::photoItem;
using test::photoPNG;
using Outlines = std::vector<Polyline>;

// Traces held until the case finishes or fails them, one promise per trace started.
struct HeldTraces {
    struct Call {
        QByteArray data;
        bool silhouette;
        std::shared_ptr<QPromise<Outlines>> promise;
    };
    std::vector<Call> calls;
    int ended = 0; // traces whose task has taken their outcome

    static QCoro::Task<Outlines> awaiting(QFuture<Outlines> future, int* ended)
    {
        // Counted as the outcome leaves this frame; the trace's task then runs to its end at once.
        struct Count {
            int* ended;
            ~Count() { ++*ended; }
        } count{ended};
        co_return co_await awaitResult(future);
    }

    void install(PictureWorkers& workers)
    {
        workers.trace = [this](QByteArray data, bool silhouette) {
            auto promise = std::make_shared<QPromise<Outlines>>();
            promise->start();
            calls.push_back({data, silhouette, promise});
            return awaiting(promise->future(), &ended);
        };
    }

    void finish(std::size_t index, const Outlines& outlines)
    {
        calls.at(index).promise->addResult(outlines);
        calls.at(index).promise->finish();
    }

    void fail(std::size_t index, Trace::Failure::Kind kind)
    {
        calls.at(index).promise->setException(std::make_exception_ptr(Trace::Failure(kind)));
        calls.at(index).promise->finish();
    }
};

// The tracer's unit rectangle of a picture of aspect 0.5: it fills the picture's frame.
const Outlines wholeFrame{Polyline({{0, 0}, {1, 0}, {1, 0.5}, {0, 0.5}}, true)};

struct PictureTracingTest : PhotoFixture, ::testing::Test {
    HeldTraces traces;
    QByteArray data = photoPNG(200, 100);
    JobItem picture = photoItem(data, 10, 20, 40, 20);

    PictureTracingTest() { traces.install(workers()); }

    PictureTracing tracing() { return PictureTracing(app); }

    // Runs the UI thread until no trace is listed any more.
    void settle() { ASSERT_TRUE(test::pumpUntil([&] { return app.traceJobs().empty(); })); }

    std::optional<JobItem> traced() const
    {
        const std::vector<JobItem>& items = app.document().items;
        if (items.size() < 2)
            return std::nullopt;
        return items.back();
    }
};

TEST_F(PictureTracingTest, ATraceBecomesANewSelectedItemOnTheFrameThePictureHad)
{
    selectOnly(picture);
    tracing().traceSelectedPhoto(false);
    ASSERT_EQ(app.traceJobs().size(), 1u);
    EXPECT_EQ(app.traceJobs()[0].name, "Dog");
    EXPECT_EQ(app.traceJobs()[0].started, clock.now());
    ASSERT_EQ(traces.calls.size(), 1u);
    EXPECT_EQ(traces.calls[0].data, data);
    EXPECT_FALSE(traces.calls[0].silhouette);

    // Moved meanwhile: the result lands where the picture was when the trace began.
    JobItem moved = only();
    moved.x = 200;
    Selection(app).setSelectedItem(moved);
    const std::size_t steps = undoSteps();
    clock.advanceSeconds(1);

    traces.finish(0, wholeFrame);
    settle();
    const std::optional<JobItem> item = traced();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, "Dog traced");
    EXPECT_NEAR(item->x, 10, 1e-9);
    EXPECT_NEAR(item->y, 20, 1e-9);
    EXPECT_NEAR(item->width, 40, 1e-9);
    EXPECT_NEAR(item->height, 20, 1e-9);
    EXPECT_TRUE(std::holds_alternative<ShapeContent>(item->content));
    EXPECT_EQ(app.document().layer(item->layerID)->mode, LayerMode::fill);
    EXPECT_EQ(app.selection(), item->id);
    EXPECT_EQ(undoSteps(), steps + 1) << "one step";
    EXPECT_TRUE(app.console().empty());
}

TEST_F(PictureTracingTest, OnlyTracesLongerThanFiveSecondsAreLogged)
{
    struct Case {
        double seconds;
        std::optional<QString> line;
    };
    const Case cases[] = {
        {5.0, std::nullopt},
        {5.001, QStringLiteral("Traced Dog in 5 s.")},
        {12.0, QStringLiteral("Traced Dog in 12 s.")},
        {125.0, QStringLiteral("Traced Dog in 2 min 5 s.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        app.setConsole({});
        selectOnly(picture);
        traces.calls.clear();
        tracing().traceSelectedPhoto(false);
        clock.advanceSeconds(c.seconds);
        traces.finish(0, wholeFrame);
        settle();
        if (c.line) {
            ASSERT_EQ(app.console().size(), 1u);
            EXPECT_EQ(app.console().back().text, *c.line);
            EXPECT_FALSE(app.console().back().sent);
        } else {
            EXPECT_TRUE(app.console().empty());
        }
    }
}

TEST_F(PictureTracingTest, ACancelledTraceIsDroppedWhateverItBrings)
{
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds);
        app.setConsole({});
        app.setLastError(std::nullopt);
        selectOnly(picture);
        traces.calls.clear();
        traces.ended = 0;
        tracing().traceSelectedPhoto(false);
        const Document before = app.document();

        tracing().cancelTrace(app.traceJobs().at(0).id);
        EXPECT_TRUE(app.traceJobs().empty()) << "off the banner at once";
        ASSERT_EQ(app.console().size(), 1u);
        EXPECT_EQ(app.console().back().text, "Stopped tracing Dog.");

        if (succeeds)
            traces.finish(0, wholeFrame);
        else
            traces.fail(0, Trace::Failure::Kind::nothingFound);
        ASSERT_TRUE(test::pumpUntil([&] { return traces.ended == 1; }));
        EXPECT_EQ(app.document(), before);
        EXPECT_EQ(app.lastError(), std::nullopt);
        EXPECT_EQ(app.console().size(), 1u);
    }
}

TEST_F(PictureTracingTest, AFailureWhileListedIsShownAndTheDesignKept)
{
    selectOnly(picture);
    tracing().traceSelectedPhoto(false);
    const Document before = app.document();
    traces.fail(0, Trace::Failure::Kind::nothingFound);
    settle();
    EXPECT_EQ(app.lastError(), "Couldn't find any shapes to trace in this image.");
    EXPECT_EQ(app.document(), before);
}

TEST_F(PictureTracingTest, CancellingAnUnlistedTraceDoesNothing)
{
    tracing().cancelTrace(QUuid::createUuid());
    EXPECT_TRUE(app.console().empty());
    EXPECT_TRUE(app.traceJobs().empty());
}

TEST_F(PictureTracingTest, NothingStartsWithoutASelectedPicture)
{
    design({item(0, 0, 10, 10), picture});
    tracing().traceSelectedPhoto(false);
    app.setSelection(idAt(0));
    tracing().traceSelectedPhoto(false);
    EXPECT_TRUE(app.traceJobs().empty());
    EXPECT_TRUE(traces.calls.empty());
}

TEST_F(PictureTracingTest, TheTracedItemKeepsThePicturesGroupAndPlaceButNotItsTurnRadiusOrClip)
{
    const QUuid group = QUuid::createUuid();
    picture.rotation = 90;
    picture.groupID = group;
    picture.hidden = true;
    picture.sheet = 2;
    picture.cornerRadius = 3;
    picture.clip = std::vector<Polyline>{Polyline({{0, 0}, {0.5, 0}, {0.5, 0.5}}, true)};
    // No fill layer: the trace adds one.
    std::vector<Layer> layers = Document::defaultLayers();
    layers.erase(layers.begin());
    selectOnly(picture, layers);

    tracing().traceSelectedPhoto(false);
    traces.finish(0, wholeFrame);
    settle();
    const std::optional<JobItem> item = traced();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->rotation, 0) << "the turn is in the outlines";
    EXPECT_FALSE(item->flipX);
    EXPECT_FALSE(item->flipY);
    // Turned a quarter about its centre (30, 30), the 40 × 20 frame stands 20 × 40.
    EXPECT_NEAR(item->x, 20, 1e-9);
    EXPECT_NEAR(item->y, 10, 1e-9);
    EXPECT_NEAR(item->width, 20, 1e-9);
    EXPECT_NEAR(item->height, 40, 1e-9);
    EXPECT_EQ(item->groupID, group);
    EXPECT_TRUE(item->hidden);
    EXPECT_EQ(item->sheet, 2);
    EXPECT_EQ(item->cornerRadius, std::nullopt);
    EXPECT_EQ(item->clip, std::nullopt);
    ASSERT_EQ(app.document().layers.size(), 3u);
    EXPECT_EQ(app.document().layer(item->layerID)->mode, LayerMode::fill);
}

TEST_F(PictureTracingTest, ASilhouetteBecomesACutLine)
{
    selectOnly(picture);
    tracing().traceSelectedPhoto(true);
    ASSERT_EQ(traces.calls.size(), 1u);
    EXPECT_TRUE(traces.calls[0].silhouette);
    traces.finish(0, wholeFrame);
    settle();
    const std::optional<JobItem> item = traced();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name, "Dog cut line");
    EXPECT_EQ(app.document().layer(item->layerID)->mode, LayerMode::line);
}

TEST_F(PictureTracingTest, TwoTracesRunSideBySide)
{
    const JobItem cat = photoItem(data, 100, 100, 40, 20, QStringLiteral("Cat"));
    design({picture, cat});
    app.setSelection(picture.id);
    tracing().traceSelectedPhoto(false);
    app.setSelection(cat.id);
    tracing().traceSelectedPhoto(false);
    ASSERT_EQ(app.traceJobs().size(), 2u);

    traces.finish(1, wholeFrame);
    ASSERT_TRUE(test::pumpUntil([&] { return app.traceJobs().size() == 1; }));
    EXPECT_EQ(app.traceJobs()[0].name, "Dog");
    EXPECT_EQ(app.document().items.back().name, "Cat traced");

    traces.finish(0, wholeFrame);
    settle();
    EXPECT_EQ(app.document().items.back().name, "Dog traced");
    EXPECT_EQ(app.document().items.size(), 4u);
}

TEST_F(PictureTracingTest, OutlinesWithoutAPointAddNothing)
{
    selectOnly(picture);
    tracing().traceSelectedPhoto(false);
    const Document before = app.document();
    traces.finish(0, {});
    settle();
    EXPECT_EQ(app.document(), before);
    EXPECT_EQ(app.lastError(), "Couldn't find any shapes to trace in this image.");
}

} // namespace
} // namespace kc
