/*
 * Checks how burn previews of photos are asked for, rendered in the background and kept. A request
 * returns the stored picture for the item's key, or nothing while a render for that key is started
 * or under way. When the render ends, its result moves from the in-flight set to the app's store,
 * and the next request finds it. Most cases swap in a renderer whose calls are held until
 * released, so the test decides when a render ends. The event loop has to be pumped for results to
 * arrive.
 */
#include "LaserCore/base/UuidText.h"
#include "app/model/photo/BurnPreviews.h"
#include "tests/model/photo/PhotoFixture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace kc {
namespace {

using test::HeldCalls;
using test::PhotoFixture;
using test::photoItem;
using test::photoPNG;

// A gray square of `side` pixels: `side` × `side` bytes of preview.
QImage square(int side)
{
    // QImage pads each row to four bytes, so the byte count is exactly side × side for sides
    // divisible by four, such as the 100 used here.
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(128);
    return image;
}

struct BurnPreviewsTest : PhotoFixture, ::testing::Test {
    QByteArray data = photoPNG(40, 24);
    HeldCalls<PreviewRequest> renders;
    // Atomic because the test sets it while a render may read it on a worker thread.
    std::atomic<bool> renderGivesNothing = false;

    // Renders held until released, each a 100-pixel square (10 000 bytes).
    void holdRenders()
    {
        workers().renderPreview = [this](const PreviewRequest& request) -> std::optional<QImage> {
            // The call is recorded and held before the flag is read, so a change made during the
            // hold still counts.
            renders.enter(request);
            if (renderGivesNothing)
                return std::nullopt;
            return square(100);
        };
    }

    // A new cache object for each request: the stored pictures and the in-flight set live in the
    // app, so they outlast it.
    BurnPreviewCache previews() { return BurnPreviewCache(app); }

    // Asks for `item`'s preview until it comes; the renders are let through.
    std::optional<QImage> rendered(const JobItem& item)
    {
        std::optional<QImage> image;
        // The condition itself asks again each time it is checked. With renders still held it
        // can't come true, so they have to be released before.
        test::pumpUntil([&] { return bool(image = previews().burnPreview(item)); });
        return image;
    }

    ~BurnPreviewsTest() override
    {
        // Held renders have to be let go first, or the wait below could not see the in-flight set
        // become empty.
        renders.releaseAll();
        // No render may outlive the case's workers.
        test::pumpUntil([&] { return app.previewsInFlight().isEmpty(); });
    }
};

TEST_F(BurnPreviewsTest, TwoRequestsBeforeTheRenderEndsStartOneRender)
{
    holdRenders();
    const JobItem item = photoItem(data, 10, 10, 50, 30);
    design({item});
    EXPECT_EQ(previews().burnPreview(item), std::nullopt);
    // The second request finds the key in flight and must not start another render.
    EXPECT_EQ(previews().burnPreview(item), std::nullopt);
    ASSERT_TRUE(renders.waitForCalls(1));
    EXPECT_EQ(app.previewsInFlight().size(), 1);

    // Made after the requests, so it counts just the change caused by the finished render.
    test::ChangeLog changes(app);
    renders.release(0);
    ASSERT_TRUE(test::pumpUntil([&] { return !app.burnPreviews().isEmpty(); }));
    EXPECT_EQ(renders.count(), 1u);
    EXPECT_TRUE(app.previewsInFlight().isEmpty());
    EXPECT_EQ(changes.count(AppModel::Field::burnPreviews), 1);
    const std::optional<QImage> image = previews().burnPreview(item);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(100, 100));
    EXPECT_EQ(image->devicePixelRatio(), 1.0);
}

TEST_F(BurnPreviewsTest, TheKeyHoldsWhatChangesThePreviewAndTheSizeToATenthOfAMillimetre)
{
    JobItem item = photoItem(data, 10, 10, 50, 30);
    design({item});
    const Layer& layer = app.document().layers.at(2);
    ASSERT_EQ(layer.dither, DitherMethod::stucki);
    ASSERT_EQ(layer.lineInterval, 0.1);
    // The hash is printed as a signed number, so the expected key needs the same cast.
    const QString hash = QString::number(static_cast<qint64>(qHash(ImageAdjustments{})));
    EXPECT_EQ(BurnPreviewCache::previewKey(app, item),
              UuidText::canonical(item.id) + "-" + QString::number(data.size()) + "-" + hash + "-stucki-0.1-500x300");

    // Sizes enter the key in tenths of a millimetre: 50.04 gives 500 as 50 does, while 50.1 gives
    // 501 and so a new preview.
    const QString at50 = *BurnPreviewCache::previewKey(app, item);
    item.width = 50.04;
    EXPECT_EQ(BurnPreviewCache::previewKey(app, item), at50);
    item.x = 200;
    item.rotation = 30;
    EXPECT_EQ(BurnPreviewCache::previewKey(app, item), at50) << "moving and turning keep the preview";
    item.width = 50.1;
    EXPECT_TRUE(BurnPreviewCache::previewKey(app, item)->endsWith("-501x300"));

    ImageAdjustments negativeZero;
    // -0.0 and 0.0 compare equal, so they must hash alike, or equal adjustments would get
    // different keys.
    negativeZero.brightness = -0.0;
    EXPECT_EQ(qHash(negativeZero), qHash(ImageAdjustments{}));

    // An infinite size can't be written in tenths, so there is no key.
    item.width = std::numeric_limits<double>::infinity();
    EXPECT_EQ(BurnPreviewCache::previewKey(app, item), std::nullopt);
}

TEST_F(BurnPreviewsTest, ANewSizeReplacesTheItemsOlderPreview)
{
    holdRenders();
    // Released in advance, so each render passes straight through.
    renders.releaseAll();
    JobItem item = photoItem(data, 10, 10, 50, 30);
    design({item});
    ASSERT_TRUE(rendered(item));
    const QString old = app.burnPreviews().keys().front();
    // The new width changes the key, and the entry under the item's old key must go when the new
    // picture is stored.
    item.width = 50.1;
    ASSERT_TRUE(rendered(item));
    EXPECT_EQ(app.burnPreviews().size(), 1);
    EXPECT_FALSE(app.burnPreviews().contains(old));
}

TEST_F(BurnPreviewsTest, RendersOnePixelPerLineIntervalDownTo005Millimetres)
{
    struct Case {
        double interval;
        QSize pixels;
    };
    // 50 mm at 0.1 mm per line gives 500 pixels. An interval of 0.01 mm is raised to 0.05, so it
    // gives 1000 pixels instead of 5000. The real renderer runs here, as nothing replaces it.
    for (const Case c : {Case{0.1, QSize(500, 300)}, Case{0.01, QSize(1000, 600)}}) {
        SCOPED_TRACE(c.interval);
        std::vector<Layer> layers = Document::defaultLayers();
        layers.at(2).lineInterval = c.interval;
        const JobItem item = photoItem(data, 10, 10, 50, 30);
        design({item}, layers);
        const std::optional<QImage> image = rendered(item);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.pixels);
        EXPECT_EQ(image->devicePixelRatio(), 1.0);
        // Dithered: every pixel burns or not.
        for (int y = 0; y < image->height(); y += 7)
            for (int x = 0; x < image->width(); x += 7)
                ASSERT_TRUE(qGray(image->pixel(x, y)) == 0 || qGray(image->pixel(x, y)) == 255);
    }
}

TEST_F(BurnPreviewsTest, NoPreviewWithoutAPictureOrItsLayer)
{
    holdRenders();
    JobItem onNoLayer = photoItem(data, 10, 10, 50, 30);
    // A new id that belongs to no layer in the document.
    onNoLayer.layerID = QUuid::createUuid();
    const JobItem shape = item(0, 0, 10, 10);
    design({onNoLayer, shape});
    EXPECT_EQ(previews().burnPreview(onNoLayer), std::nullopt);
    EXPECT_EQ(previews().burnPreview(shape), std::nullopt);
    // Both requests must end before a render is started, not fail in one.
    EXPECT_TRUE(app.previewsInFlight().isEmpty());
    EXPECT_EQ(renders.count(), 0u);
}

TEST_F(BurnPreviewsTest, ARenderThatGivesNothingIsAskedAgain)
{
    holdRenders();
    renderGivesNothing = true;
    renders.releaseAll();
    const JobItem item = photoItem(data, 10, 10, 50, 30);
    design({item});
    EXPECT_EQ(previews().burnPreview(item), std::nullopt);
    // Waits for the call to be counted and for the in-flight entry to be cleared. If the entry
    // stayed after a failed render, the item could not be asked for again.
    ASSERT_TRUE(test::pumpUntil([&] { return renders.count() == 1 && app.previewsInFlight().isEmpty(); }));
    EXPECT_TRUE(app.burnPreviews().isEmpty());

    renderGivesNothing = false;
    EXPECT_EQ(previews().burnPreview(item), std::nullopt);
    ASSERT_TRUE(rendered(item));
    // One failed and one successful render: the repeated requests inside rendered() added none.
    EXPECT_EQ(renders.count(), 2u);
}

// Three previews of 10 000 bytes in a budget of 25 000.
TEST_F(BurnPreviewsTest, TheBudgetDropsTheLeastRecentlyAskedPreviewNotOneOnScreen)
{
    holdRenders();
    renders.releaseAll();
    // Two previews take 20 000 bytes and fit, a third makes 30 000 and doesn't.
    PictureJobs::of(app).previewBudget = 25'000;
    JobItem a = photoItem(data, 0, 0, 10, 10, "A");
    const JobItem b = photoItem(data, 20, 0, 10, 10, "B");
    const JobItem c = photoItem(data, 40, 0, 10, 10, "C");
    design({a, b, c});
    ASSERT_TRUE(rendered(a));
    ASSERT_TRUE(rendered(b));

    // A is resized, and the redraws from then on show A only; then C comes into view: B, the
    // least recently asked, goes.
    a.width = 10.1;
    // The new picture replaces A's old one, so A and B still fit the budget, and A is now the more
    // recently asked.
    ASSERT_TRUE(rendered(a));
    ASSERT_TRUE(previews().burnPreview(a));
    ASSERT_TRUE(rendered(c));
    EXPECT_EQ(app.burnPreviews().size(), 2);
    EXPECT_EQ(previews().burnPreview(b), std::nullopt) << "rendered again";
    ASSERT_TRUE(rendered(b));
    // A, B, the resized A, C, and B once more. The last one pushed out A, which was asked for
    // before C, so A is the one absent in the redraws below.
    EXPECT_EQ(renders.count(), 5u);

    // Every redraw shows all three, over the budget: the one missing is rendered once and none
    // is dropped for it, or every redraw would render another one again.
    const std::size_t before = renders.count();
    // Each round asks for all three and then lets the renders finish. A budget applied strictly
    // would drop a picture that the next round needs, and the count would rise with each round.
    for (int redraw = 0; redraw < 4; ++redraw) {
        for (const JobItem& item : {a, b, c})
            previews().burnPreview(item);
        ASSERT_TRUE(test::pumpUntil([&] { return app.previewsInFlight().isEmpty(); }));
    }
    EXPECT_EQ(renders.count(), before + 1);
    EXPECT_EQ(app.burnPreviews().size(), 3);
}

} // namespace
} // namespace kc
