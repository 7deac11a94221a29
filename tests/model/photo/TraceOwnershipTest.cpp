#include "LaserCore/base/WorkerThreads.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/photo/PhotoEditing.h"
#include "app/model/photo/PictureTracing.h"
#include "tests/model/photo/PhotoFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kc {
namespace {

using test::PhotoFixture;
using test::photoItem;
using test::photoPNG;

// The picture jobs with their real workers on a real picture: each result goes into the design
// and the history, is undone and redone, and then the model goes while the case still holds the
// picture's bytes. Every holder of those bytes must own a reference of its own; the sanitizers
// check that as the design, its history and the case's copy are freed (a second owner made from
// one reference frees the bytes while the design still holds them, and the process aborts when it
// quits).
struct PictureJobsOwnership : ::testing::Test {
    QByteArray data = photoPNG(300, 200);
    std::unique_ptr<PhotoFixture> fixture;

    AppModel& app() { return fixture->app; }

    void start(const QByteArray& picture)
    {
        fixture = std::make_unique<PhotoFixture>();
        fixture->selectOnly(photoItem(picture, 10, 20, 60, 40));
    }

    bool jobsEnded()
    {
        // The real workers take seconds on a loaded machine under the sanitizers: the bound is
        // generous, for a broken case only.
        return test::pumpUntil(
            [&] { return app().traceJobs().empty() && !app().removingBackground() && !app().enhancingPhoto(); },
            120);
    }

    // The model goes, and every worker it started ends.
    void gone()
    {
        fixture.reset();
        WorkerThreads::pool().waitForDone();
        test::pumpPosted();
    }
};

TEST_F(PictureJobsOwnership, AJobsResultThroughUndoAndRedoIsFreedOnce)
{
    struct Case {
        const char* name;
        std::function<void(AppModel&)> run;
        std::size_t items; // in the design once the job ended
    };
    const Case cases[] = {
        {"trace", [](AppModel& app) { PictureTracing(app).traceSelectedPhoto(false); }, 2},
        {"silhouette", [](AppModel& app) { PictureTracing(app).traceSelectedPhoto(true); }, 2},
        {"two traces at once",
         [](AppModel& app) {
             PictureTracing(app).traceSelectedPhoto(false);
             PictureTracing(app).traceSelectedPhoto(true);
         },
         3},
        {"stopped trace",
         [](AppModel& app) {
             PictureTracing(app).traceSelectedPhoto(false);
             PictureTracing(app).cancelTrace(app.traceJobs().at(0).id);
         },
         1},
        {"picture deleted while traced",
         [](AppModel& app) {
             PictureTracing(app).traceSelectedPhoto(false);
             ClearAndHistory(app).deleteSelection();
         },
         1},
        {"background removed", [](AppModel& app) { PhotoEditing(app).setBackgroundRemoved(true); }, 1},
        {"laser-ready", [](AppModel& app) { PhotoEditing(app).setLaserReady(true); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(data);
        c.run(app());
        ASSERT_TRUE(jobsEnded());
        EXPECT_EQ(app().document().items.size(), c.items) << app().lastError().value_or(QString()).toStdString();
        const Document done = app().document();
        ClearAndHistory(app()).undo();
        ClearAndHistory(app()).redo();
        EXPECT_EQ(app().document(), done);
        gone();
    }
}

TEST_F(PictureJobsOwnership, AFailedTraceLeavesThePictureWithItsOwners)
{
    start(photoPNG(300, 200, Qt::white)); // nothing to trace
    const Document before = app().document();
    PictureTracing(app()).traceSelectedPhoto(false);
    ASSERT_TRUE(jobsEnded());
    EXPECT_EQ(app().lastError(), "Couldn't find any shapes to trace in this image.");
    EXPECT_EQ(app().document(), before);
    gone();
}

TEST_F(PictureJobsOwnership, QuittingMidTraceFreesThePictureOnce)
{
    start(data);
    PictureTracing(app()).traceSelectedPhoto(false);
    PictureTracing(app()).traceSelectedPhoto(true);
    gone();
    EXPECT_EQ(data, photoPNG(300, 200)) << "the case's own copy is whole";
}

} // namespace
} // namespace kc
