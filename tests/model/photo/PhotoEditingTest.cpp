/*
 * Drives the background and laser-ready switches and the crop of a photo with workers that the
 * cases hold and release by hand. A switch either applies a variant already stored in the photo's
 * record or starts a job, whose result is handed back to the model's thread, stored in the record
 * and then shown if the switches still ask for it. Holding the workers lets a case put a second
 * switch, a crop or a deletion between the start and the end of a job. Results arrive only while
 * events are pumped, so a check without a pump before it shows that the work was done at once.
 */
#include "LaserCore/imaging/BackgroundRemoval.h"
#include "LaserCore/imaging/GrayBitmap.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/photo/PhotoEditing.h"
#include "tests/model/photo/PhotoFixture.h"

#include <QFuture>
#include <QPromise>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace kc {
namespace {

using test::HeldCalls;
using test::PhotoFixture;
using test::photoItem;
using test::photoPNG;

// The four variants of one photo, told apart by their bytes; the cut-outs are square.
const QByteArray original = photoPNG(200, 100, Qt::black);
// Half as wide as the original in pixels, so applying it to a 40 × 20 item must change the height
// to 40.
const QByteArray cutout = photoPNG(100, 100, Qt::darkGray);
const QByteArray enhancedPlain = photoPNG(200, 100, Qt::darkBlue);
const QByteArray enhancedCutout = photoPNG(100, 100, Qt::darkRed);

// The downloaded remover: each cut-out held until the case finishes or fails it.
class FakeRemover final : public BackgroundRemover {
public:
    // One request for a cut-out. The promise is shared between this entry and the waiting
    // coroutine, so the case can settle it later.
    struct Call {
        QByteArray picture;
        Progress progress;
        std::shared_ptr<QPromise<QByteArray>> promise;
    };

    // Decides the first status text: with the model on disk no download is announced.
    bool cached = true;
    std::vector<Call> calls;

    bool isModelCached() const override { return cached; }

    // Records the call before it suspends, so a case can look at calls straight after switching.
    // It then waits until finish() or fail() settles the promise for that entry.
    QCoro::Task<QByteArray> cutOut(QByteArray picture, Progress progress) override
    {
        auto promise = std::make_shared<QPromise<QByteArray>>();
        promise->start();
        calls.push_back({picture, std::move(progress), promise});
        auto waiting = awaitResult(promise->future());
        co_return co_await std::move(waiting);
    }

    // A call is settled once, by this or by fail(). An index without a call throws from at()
    // instead of passing unnoticed.
    void finish(std::size_t index, const QByteArray& picture)
    {
        calls.at(index).promise->addResult(picture);
        calls.at(index).promise->finish();
    }

    void fail(std::size_t index, Failure::Kind kind)
    {
        // The exception has to be stored before finish(), since a finished promise takes no more
        // outcomes. The awaiting coroutine then rethrows it.
        calls.at(index).promise->setException(std::make_exception_ptr(Failure(kind)));
        calls.at(index).promise->finish();
    }
};

struct PhotoEditingTest : PhotoFixture, ::testing::Test {
    std::shared_ptr<FakeRemover> remover = std::make_shared<FakeRemover>();
    HeldCalls<QByteArray> builtIn;
    HeldCalls<QByteArray> enhancements;
    // Atomic because the workers read these flags on their own threads while the case sets them.
    std::atomic<bool> builtInFails = false;
    std::atomic<bool> enhancementFails = false;
    JobItem photo = photoItem(original, 10, 20, 40, 20);

    PhotoEditingTest()
    {
        PictureWorkers& set = workers();
        set.remover = remover;
        set.builtInRemoval = [this](const QByteArray& picture) {
            // The call waits here until it is released. The failure flag is read afterwards, so
            // what counts is its value at the release.
            builtIn.enter(picture);
            if (builtInFails)
                throw BackgroundRemoval::Failure(BackgroundRemoval::Failure::Kind::noSubject);
            return cutout;
        };
        set.enhance = [this](const QByteArray& picture) -> std::optional<QByteArray> {
            enhancements.enter(picture);
            if (enhancementFails)
                return std::nullopt;
            // The input decides the variant: the original gives the plain one, and any other
            // picture counts as a cut-out.
            return picture == original ? enhancedPlain : enhancedCutout;
        };
    }

    // The workers capture this fixture, and one still held would never end. Both sets are
    // therefore released first, and events are pumped until the model reports no job running.
    ~PhotoEditingTest() override
    {
        builtIn.releaseAll();
        enhancements.releaseAll();
        // Nothing of the case's may still run when its workers go.
        test::pumpUntil([&] { return !app.removingBackground() && !app.enhancingPhoto(); });
    }

    PhotoEditing editing() { return PhotoEditing(app); }
    // Looked up by the photo's id rather than through the document, so it still works after the
    // item is deleted. Without a record it gives a default one.
    PhotoEdits record() const { return app.photoEdits().value(photo.id); }
    QByteArray shown() const { return std::get<ImageContent>(only().content).data; }
    // Runs what other threads have handed back so far.
    void runHandedBack()
    {
        // The marker is queued behind whatever was handed back before it, so once it has run, the
        // earlier ones have too. A failed ASSERT here returns only from this helper, not from the
        // calling case.
        bool reached = false;
        app.tasks().handBack([&reached](AppModel&) { reached = true; });
        ASSERT_TRUE(test::pumpUntil([&] { return reached; }));
    }
};

TEST_F(PhotoEditingTest, AStoredCutOutIsAppliedAtOnceWithoutStatusText)
{
    selectOnly(photo);
    PhotoEdits edits = PhotoEdits::startingFrom(original, "Dog");
    edits.cutout = cutout;
    app.setPhotoEdits({{photo.id, edits}});
    // Created after the record is set up, so that only changes made by the switch are counted.
    test::ChangeLog changes(app);

    editing().setBackgroundRemoved(true);
    EXPECT_EQ(shown(), cutout);
    EXPECT_EQ(only().name, "Dog (cut out)");
    EXPECT_TRUE(remover->calls.empty());
    EXPECT_EQ(changes.count(AppModel::Field::backgroundStatus), 0);
    EXPECT_EQ(changes.count(AppModel::Field::removingBackground), 0);
    EXPECT_TRUE(PhotoEditing::isBackgroundRemoved(app, photo.id));
    EXPECT_FALSE(PhotoEditing::isLaserReady(app, photo.id));
    // An id without a record counts as switched off.
    EXPECT_FALSE(PhotoEditing::isBackgroundRemoved(app, QUuid::createUuid())) << "never switched";
}

TEST_F(PhotoEditingTest, BothEffectsShowTheEnhancedCutOutAndEachVariantIsMadeOnce)
{
    builtIn.releaseAll();
    enhancements.releaseAll();
    selectOnly(photo);
    editing().setBackgroundRemoved(true);
    ASSERT_EQ(remover->calls.size(), 1u);
    EXPECT_EQ(remover->calls[0].picture, original);
    EXPECT_TRUE(app.removingBackground());
    EXPECT_EQ(app.backgroundStatus(), std::nullopt) << "the remover is on disk";
    // The square cut-out turns the 40 × 20 item into 40 × 40.
    remover->finish(0, cutout);
    ASSERT_TRUE(test::pumpUntil([&] { return shown() == cutout; }));
    EXPECT_FALSE(app.removingBackground());
    EXPECT_NEAR(only().height, 40, 1e-9) << "a square cut-out: the width stays";

    editing().setLaserReady(true);
    ASSERT_TRUE(test::pumpUntil([&] { return shown() == enhancedCutout; }));
    EXPECT_EQ(only().name, "Dog (cut out) (laser-ready)");
    // With both switches on, the enhancement starts from the cut-out and not from the original.
    EXPECT_EQ(enhancements.input(0), cutout);

    editing().setBackgroundRemoved(false);
    ASSERT_TRUE(test::pumpUntil([&] { return shown() == enhancedPlain; }));
    EXPECT_EQ(only().name, "Dog (laser-ready)");
    // The plain enhancement was never made, because laser-ready came on after the cut-out. It is
    // made now, from the original.
    EXPECT_EQ(enhancements.input(1), original);

    // By now both enhancements and the cut-out are stored, so these three switches take effect
    // without any pumping.
    editing().setBackgroundRemoved(true);
    editing().setBackgroundRemoved(false);
    editing().setLaserReady(false);
    EXPECT_EQ(shown(), original) << "reused, nothing computed again";
    EXPECT_EQ(only().name, "Dog");
    EXPECT_EQ(enhancements.count(), 2u);
    EXPECT_EQ(remover->calls.size(), 1u);
}

TEST_F(PhotoEditingTest, DownloadProgressComesFromAnyThread)
{
    remover->cached = false;
    selectOnly(photo);
    editing().setBackgroundRemoved(true);
    EXPECT_EQ(app.backgroundStatus(), "Downloading the background remover (47 MB, once)…");

    struct Case {
        double fraction;
        QString status;
    };
    const Case cases[] = {
        {0.5, QStringLiteral("Downloading the background remover… 50%")},
        {0.999, QStringLiteral("Downloading the background remover… 99%")},
        {1.0, QStringLiteral("Removing the background…")},
    };
    for (const Case& c : cases) {
        // The report comes from a foreign thread that has ended before the check. The status still
        // changes only once events are pumped, hence the wait. 0.999 shows as 99% because the
        // percentage is cut off, not rounded; 1.0 moves on to the next step.
        std::thread([progress = remover->calls.at(0).progress, fraction = c.fraction] { progress(fraction); }).join();
        ASSERT_TRUE(test::pumpUntil([&] { return app.backgroundStatus() == c.status; })) << c.fraction;
    }
    remover->finish(0, cutout);
    ASSERT_TRUE(test::pumpUntil([&] { return shown() == cutout; }));
    EXPECT_EQ(app.backgroundStatus(), std::nullopt);

    // A report that arrives after the removal ended leaves the status empty.
    std::thread([progress = remover->calls.at(0).progress] { progress(1.0); }).join();
    runHandedBack();
    EXPECT_EQ(app.backgroundStatus(), std::nullopt);
}

TEST_F(PhotoEditingTest, TheBuiltInRemoverStepsInWhenTheDownloadedOneFails)
{
    builtIn.releaseAll();
    selectOnly(photo);
    editing().setBackgroundRemoved(true);
    remover->fail(0, BackgroundRemover::Failure::Kind::download);
    ASSERT_TRUE(test::pumpUntil([&] { return shown() == cutout; }));
    EXPECT_EQ(builtIn.input(0), original);
    // The reason for the failure and the note about the replacement come as one message, although
    // the photo does get its cut-out.
    EXPECT_EQ(app.lastError(), "Couldn't download the background remover. Check the internet connection and try "
                               "again. Used the built-in background remover this time.");
    EXPECT_EQ(only().name, "Dog (cut out)");
    // The built-in result is stored like a downloaded one, so switching off and on again can reuse
    // it.
    EXPECT_EQ(record().cutout, cutout);
    EXPECT_FALSE(app.removingBackground());
}

TEST_F(PhotoEditingTest, AnEffectThatCannotBeMadeIsSwitchedOffAndThePictureKept)
{
    struct Case {
        const char* name;
        bool background; // else laser-ready
        QString error;
    };
    const Case cases[] = {
        {"both removers fail", true, QStringLiteral("Couldn't find a clear subject in this photo.")},
        {"the enhancement fails", false, QStringLiteral("Couldn't clean up that picture.")},
    };
    builtInFails = true;
    enhancementFails = true;
    builtIn.releaseAll();
    enhancements.releaseAll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous pass left behind. The wait below ends as soon as an error is
        // set, so an old one would end it too early.
        app.setLastError(std::nullopt);
        app.setPhotoEdits({});
        selectOnly(photo);
        const Document before = app.document();
        if (c.background) {
            editing().setBackgroundRemoved(true);
            // The downloaded remover fails first, which hands the photo to the built-in one; that
            // fails as well, and its missing subject is what the user reads.
            remover->fail(remover->calls.size() - 1, BackgroundRemover::Failure::Kind::render);
        } else {
            editing().setLaserReady(true);
        }
        // Nothing is pumped after this wait, so the error, the switches and the busy flags have to
        // settle in the same step.
        ASSERT_TRUE(test::pumpUntil([&] { return app.lastError().has_value(); }));
        EXPECT_EQ(app.lastError(), c.error);
        EXPECT_EQ(app.document(), before);
        EXPECT_FALSE(record().backgroundRemoved);
        EXPECT_FALSE(record().laserReady);
        EXPECT_FALSE(app.removingBackground());
        EXPECT_FALSE(app.enhancingPhoto());
        EXPECT_EQ(app.backgroundStatus(), std::nullopt);
    }
}

// At y 20 the new height of 40 ends at 60 and fits. At y 290 it would end at 330, so the item
// moves up to 300 - 40 = 260. A height of 350 would need 300 - 350 = -50, which is held at 0.
TEST_F(PhotoEditingTest, ATallerPictureGrowsDownwardsFromTheFarEdgeButNeverPastZero)
{
    struct Case {
        double y;
        double width;
        double expectedY;
    };
    // Work height 300; the square cut-out makes the height equal the width.
    const Case cases[] = {{20, 40, 20}, {290, 40, 260}, {100, 350, 0}};
    PhotoEdits edits = PhotoEdits::startingFrom(original, "Dog");
    edits.cutout = cutout;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        photo.y = c.y;
        photo.width = c.width;
        selectOnly(photo);
        // Setting the record again also turns the switch back off, which the previous pass left
        // on.
        app.setPhotoEdits({{photo.id, edits}});
        editing().setBackgroundRemoved(true);
        EXPECT_NEAR(only().width, c.width, 1e-9);
        EXPECT_NEAR(only().height, c.width, 1e-9);
        EXPECT_NEAR(only().y, c.expectedY, 1e-9);
    }
}

TEST_F(PhotoEditingTest, RenamingKeepsNoNameOnceAnEffectIsSwitched)
{
    builtIn.releaseAll();
    selectOnly(photo);
    PhotoEdits edits = PhotoEdits::startingFrom(original, "Dog");
    edits.cutout = cutout;
    app.setPhotoEdits({{photo.id, edits}});
    editing().setBackgroundRemoved(true);
    JobItem renamed = only();
    renamed.name = "Rex";
    Selection(app).setSelectedItem(renamed);
    // The name is built from the one stored in the record plus the suffixes of the active effects,
    // so "Rex" is replaced by the stored "Dog".
    editing().setBackgroundRemoved(false);
    EXPECT_EQ(only().name, "Dog");
}

TEST_F(PhotoEditingTest, CroppingCropsEveryVariant)
{
    selectOnly(photo);
    PhotoEdits edits = PhotoEdits::startingFrom(original, "Dog");
    edits.cutout = cutout;
    // The key tells whether the variant was made from the cut-out. The entry under true cannot be
    // decoded, so it cannot be cropped along with the others.
    edits.enhanced = {{false, enhancedPlain}, {true, QByteArray("not a picture")}};
    app.setPhotoEdits({{photo.id, edits}});

    // Keeps the left half at full height: the item goes from 40 to 20 wide with x unchanged, and
    // each variant loses half of its own pixel width, 200 to 100 and 100 to 50.
    editing().cropSelectedPhoto(0, 0, 0.5, 1);
    EXPECT_NEAR(only().width, 20, 1e-9);
    EXPECT_NEAR(only().x, 10, 1e-9);
    // Undecodable data gives an invalid size, which matches none of the expected ones.
    const auto pixels = [](const QByteArray& data) { return GrayBitmap::pixelSize(data).value_or(QSizeF()); };
    EXPECT_EQ(pixels(shown()), QSizeF(100, 100));
    EXPECT_EQ(pixels(record().original), QSizeF(100, 100));
    ASSERT_TRUE(record().cutout);
    EXPECT_EQ(pixels(*record().cutout), QSizeF(50, 100));
    ASSERT_EQ(record().enhanced.size(), 1u) << "a variant that does not crop is dropped";
    EXPECT_EQ(pixels(record().enhanced.at(false)), QSizeF(100, 100));

    // Switching afterwards never brings the uncropped picture back.
    editing().setBackgroundRemoved(true);
    EXPECT_EQ(shown(), *record().cutout);
}

TEST_F(PhotoEditingTest, ACropThatFailsChangesNothing)
{
    // Replaced before the item is put into the document, so the crop meets bytes that are no
    // picture.
    photo.content = ImageContent{QByteArray("not a picture"), {}};
    selectOnly(photo);
    const Document before = app.document();
    editing().cropSelectedPhoto(0, 0, 0.5, 1);
    EXPECT_EQ(app.lastError(), "Couldn't crop that picture.");
    EXPECT_EQ(app.document(), before);
}

// Laser-ready on, then at once off: the enhancement finishes last, yet the item shows what the
// switches say, and what it made is kept.
TEST_F(PhotoEditingTest, TheLastSwitchWinsWhicheverJobEndsLast)
{
    for (const bool enhancementFirst : {false, true}) {
        SCOPED_TRACE(enhancementFirst);
        // Made anew for each pass and captured by reference, so no call may outlast the pass. The
        // wait for enhancingPhoto() to clear takes care of that.
        HeldCalls<QByteArray> held;
        workers().enhance = [&held](const QByteArray& picture) -> std::optional<QByteArray> {
            held.enter(picture);
            return enhancedPlain;
        };
        // Without an empty record the second pass would reuse the stored enhancement, and no call
        // would arrive to be held.
        app.setPhotoEdits({});
        selectOnly(photo);
        editing().setLaserReady(true);
        ASSERT_TRUE(held.waitForCalls(1));
        if (enhancementFirst) {
            held.release(0);
            ASSERT_TRUE(test::pumpUntil([&] { return shown() == enhancedPlain; }));
        }
        // In the first pass the job is still held at this point, so its result arrives when the
        // switch is already off: it is stored but not shown.
        editing().setLaserReady(false);
        held.releaseAll();
        ASSERT_TRUE(test::pumpUntil([&] { return !app.enhancingPhoto(); }));
        EXPECT_EQ(shown(), original);
        EXPECT_EQ(only().name, "Dog");
        EXPECT_EQ(record().enhanced.count(false), 1u);
    }
}

// Laser-ready on (its enhancement held), then background removal on (cut-out, then its own
// enhancement): in either order of the two enhancements both variants are kept, and the item
// ends as both switches say.
TEST_F(PhotoEditingTest, AJobKeepsWhatAnotherStoredMeanwhile)
{
    for (const bool plainFirst : {false, true}) {
        SCOPED_TRACE(plainFirst);
        HeldCalls<QByteArray> held;
        workers().enhance = [&held](const QByteArray& picture) -> std::optional<QByteArray> {
            held.enter(picture);
            return picture == original ? enhancedPlain : enhancedCutout;
        };
        app.setPhotoEdits({});
        // Lets index 0 mean this pass's call again.
        remover->calls.clear();
        selectOnly(photo);
        editing().setLaserReady(true);
        ASSERT_TRUE(held.waitForCalls(1));
        editing().setBackgroundRemoved(true);
        remover->finish(0, cutout);
        ASSERT_TRUE(held.waitForCalls(2));
        EXPECT_EQ(held.input(1), cutout);

        // Call 0 is the enhancement of the original and call 1 that of the cut-out, in the order
        // in which they started.
        held.release(plainFirst ? 0 : 1);
        ASSERT_TRUE(test::pumpUntil([&] { return record().enhanced.size() == 1; }));
        // Both switches are on, so only the enhanced cut-out will do. With the plain enhancement
        // alone the item keeps the original, and it does not show the bare cut-out in between
        // either.
        EXPECT_EQ(shown(), plainFirst ? original : enhancedCutout)
            << "written only once the variant the switches choose is there";
        held.release(plainFirst ? 1 : 0);
        ASSERT_TRUE(test::pumpUntil([&] { return record().enhanced.size() == 2; }));
        EXPECT_EQ(record().cutout, cutout);
        EXPECT_EQ(shown(), enhancedCutout);
        EXPECT_EQ(only().name, "Dog (cut out) (laser-ready)");
        ASSERT_TRUE(test::pumpUntil([&] { return !app.enhancingPhoto(); }));
    }
}

TEST_F(PhotoEditingTest, AJobWhosePhotoWasCroppedMeanwhileRunsAgainFromTheCrop)
{
    selectOnly(photo);
    editing().setBackgroundRemoved(true);
    ASSERT_EQ(remover->calls.size(), 1u);
    // The crop replaces the record's original while the remover is still working on the old one.
    editing().cropSelectedPhoto(0, 0, 0.5, 1);
    const QByteArray croppedOriginal = record().original;
    ASSERT_NE(croppedOriginal, original);

    remover->finish(0, cutout);
    // The finished cut-out belongs to a picture that is no longer the original, so the job starts
    // over by itself with the switch still on.
    ASSERT_TRUE(test::pumpUntil([&] { return remover->calls.size() == 2; }));
    EXPECT_EQ(remover->calls[1].picture, croppedOriginal);
    EXPECT_EQ(record().cutout, std::nullopt) << "the uncropped cut-out is dropped";
    EXPECT_EQ(app.lastError(), std::nullopt);

    const QByteArray croppedCutout = photoPNG(50, 100);
    // The crop left the item 20 wide. A cut-out of 50 × 100 pixels is twice as tall as wide, so
    // the height becomes 40.
    remover->finish(1, croppedCutout);
    ASSERT_TRUE(test::pumpUntil([&] { return shown() == croppedCutout; }));
    EXPECT_EQ(only().name, "Dog (cut out)");
    EXPECT_NEAR(only().width, 20, 1e-9);
    EXPECT_NEAR(only().height, 40, 1e-9);
}

TEST_F(PhotoEditingTest, AJobForADeletedItemUpdatesOnlyTheRecord)
{
    selectOnly(photo);
    editing().setBackgroundRemoved(true);
    // Replaces the whole design, so the photo's item is gone while its removal is still running.
    design({item(0, 0, 10, 10)});
    const Document before = app.document();
    remover->finish(0, cutout);
    ASSERT_TRUE(test::pumpUntil([&] { return record().cutout.has_value(); }));
    EXPECT_EQ(app.document(), before);
}

TEST_F(PhotoEditingTest, InvertingALayerTouchesOnlyItsPicturesInOneStep)
{
    const QUuid photoLayer = Document::defaultLayers().at(2).id;
    JobItem inverted = photoItem(original, 0, 0, 10, 10, "Inverted");
    // This picture starts out inverted and must stay so: the call sets the value and does not
    // toggle it.
    std::get<ImageContent>(inverted.content).adjustments.invert = true;
    JobItem elsewhere = photoItem(original, 0, 0, 10, 10, "Elsewhere");
    elsewhere.layerID = Document::defaultLayers().at(0).id;
    JobItem shape = item(0, 0, 10, 10);
    shape.layerID = photoLayer;
    design({photo, inverted, elsewhere, shape});
    // Counted after the design is in place, so that only the inversion can add a step.
    const std::size_t steps = undoSteps();

    editing().setPicturesInverted(true, photoLayer);
    const auto invert = [&](std::size_t index) {
        return std::get<ImageContent>(itemAt(index).content).adjustments.invert;
    };
    EXPECT_TRUE(invert(0));
    EXPECT_TRUE(invert(1));
    EXPECT_FALSE(invert(2));
    EXPECT_EQ(itemAt(3), shape);
    EXPECT_EQ(undoSteps(), steps + 1);

    // Time moves on so that closeness to the previous edit cannot be what keeps the count the
    // same.
    clock.advanceSeconds(1);
    editing().setPicturesInverted(true, photoLayer);
    EXPECT_EQ(undoSteps(), steps + 1) << "nothing to change";
}

} // namespace
} // namespace kc
