#include "LaserCore/base/WorkerThreads.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/photo/BurnPreviews.h"
#include "app/model/photo/PhotoEditing.h"
#include "app/model/photo/PictureTracing.h"
#include "tests/model/photo/PhotoFixture.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <memory>

namespace kc {
namespace {

using test::HeldCalls;
using test::PhotoFixture;
using test::photoItem;
using test::photoPNG;

// A trace, a photo job and a preview are still running when their model is destroyed: when they
// end, nothing is applied anywhere (another model made since stays as it was) and nothing of the
// old one is touched, which the sanitizers would report.
TEST(PictureJobsModelGone, JobsThatEndAfterTheirModelApplyNothing)
{
    HeldCalls<QByteArray> traces;
    HeldCalls<QByteArray> enhancements;
    HeldCalls<PreviewRequest> renders;
    const QByteArray data = photoPNG(200, 100);
    const JobItem photo = photoItem(data, 10, 20, 40, 20);

    auto gone = std::make_unique<PhotoFixture>();
    PictureWorkers& workers = gone->workers();
    workers.trace = [&traces](QByteArray picture, bool) {
        return runWorker([&traces, picture] {
            traces.enter(picture);
            return std::vector<Polyline>{Polyline({{0, 0}, {1, 0}, {1, 0.5}}, true)};
        });
    };
    workers.enhance = [&enhancements](const QByteArray& picture) -> std::optional<QByteArray> {
        enhancements.enter(picture);
        return picture;
    };
    workers.renderPreview = [&renders](const PreviewRequest& request) -> std::optional<QImage> {
        renders.enter(request);
        QImage image(10, 10, QImage::Format_Grayscale8);
        image.fill(0);
        return image;
    };
    gone->selectOnly(photo);
    PictureTracing(gone->app).traceSelectedPhoto(false);
    PhotoEditing(gone->app).setLaserReady(true);
    EXPECT_EQ(BurnPreviewCache(gone->app).burnPreview(photo), std::nullopt);
    ASSERT_TRUE(traces.waitForCalls(1));
    ASSERT_TRUE(enhancements.waitForCalls(1));
    ASSERT_TRUE(renders.waitForCalls(1));

    gone.reset();
    PhotoFixture other;
    other.selectOnly(photo);
    const Document before = other.app.document();

    traces.releaseAll();
    enhancements.releaseAll();
    renders.releaseAll();
    WorkerThreads::pool().waitForDone();
    PictureJobs::previewPool().waitForDone();
    test::pumpPosted();

    EXPECT_EQ(other.app.document(), before);
    EXPECT_TRUE(other.app.traceJobs().empty());
    EXPECT_TRUE(other.app.burnPreviews().isEmpty());
    EXPECT_TRUE(other.app.photoEdits().isEmpty());
    EXPECT_FALSE(other.app.enhancingPhoto());
}

} // namespace
} // namespace kc
