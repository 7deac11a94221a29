/*
 * Switches a photo between its original, a cut-out and an enhanced version, and crops it together
 * with those versions. A record per item keeps the original, the versions made so far and the two
 * switches. Setting a switch updates the record and starts a coroutine job, which computes what is
 * missing on workers; `settle` then merges the results into the current record and `applyRecord`
 * puts the chosen picture into the design. Jobs overlap with user edits, so each compares the
 * item's crop count with the one at its start and begins again if it differs.
 */
#include "app/model/photo/PhotoEditing.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/geometry/Rect.h"
#include "LaserCore/imaging/GrayBitmap.h"
#include "LaserCore/imaging/ImageCrop.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/ErrorSentence.h"
#include "app/model/core/Tasks.h"
#include "app/model/core/TasksAwait.h"
#include "app/model/editing/Selection.h"
#include "app/model/photo/PictureJobs.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <variant>

namespace kc {

namespace {

// What one job computed, to be added to the record as it is when the job ends.
struct Computed {
    // Stays empty when no cut-out was wanted, the record already had one or making it failed.
    std::optional<QByteArray> cutout;
    std::optional<std::pair<bool, QByteArray>> enhanced; // made from the cut-out?, picture
    bool backgroundFailed = false; // both removers failed: the switch goes off
    bool enhancementFailed = false; // the enhancement gave nothing: the switch goes off
};

// The item `id` showing the picture and name that `record` chooses, in one step. Nothing when
// the item is gone or no longer a picture, or when the record lacks the variant its flags
// choose (the job computing it writes when it ends).
void applyRecord(AppModel& model, const QUuid& id, const PhotoEdits& record)
{
    const std::optional<QByteArray> picture = record.shownPicture();
    if (!picture)
        return;
    Document design = model.documentToEdit();
    const auto item = std::find_if(design.items.begin(), design.items.end(),
                                   [&](const JobItem& candidate) { return candidate.id == id; });
    if (item == design.items.end())
        return;
    auto* image = std::get_if<ImageContent>(&item->content);
    if (!image)
        return;

    image->data = *picture;
    // The width stays and the height follows the pixels: an item 80 mm wide with a 400 × 300
    // picture becomes 60 mm high. If the size cannot be read, the old height stays.
    if (const std::optional<QSizeF> pixels = GrayBitmap::pixelSize(*picture); pixels && pixels->width() > 0) {
        item->height = item->width * pixels->height() / pixels->width();
        // Uses the new height, so it must follow the line above. With a work height of 400 and an
        // item 60 high, y is at most 340; an item higher than the work area gets at most 0.
        item->y = std::min(item->y, std::max(0.0, model.profile().workHeight - item->height));
    }
    item->name = record.shownName();
    model.setDocument(std::move(design));
}

// Ends a job on the UI thread: adds what it computed to the item's record as it is now, turns
// off a switch whose variant could not be made, and brings the item in line with the record.
// A job whose photo was cropped since it began starts again instead, from the cropped picture.
void settle(AppModel& model, const QUuid& id, const Computed& computed, std::uint64_t cropsAtStart)
{
    // Tested before anything is merged: a version made from the uncropped photo would not match
    // the cropped original in the record.
    if (PictureJobs::of(model).crops(id) != cropsAtStart) {
        model.tasks().startCommand(PhotoEditing::runBackgroundRemoval(QPointer<AppModel>(&model), id));
        return;
    }
    const auto found = model.photoEdits().constFind(id);
    if (found == model.photoEdits().constEnd())
        return;
    PhotoEdits record = *found;
    // Only gaps are filled, so a version that another job stored in the meantime is kept.
    if (computed.cutout && !record.cutout)
        record.cutout = computed.cutout;
    if (computed.enhanced && !record.enhanced.count(computed.enhanced->first))
        record.enhanced.emplace(computed.enhanced->first, computed.enhanced->second);
    // Only the switch that failed is turned off; the other keeps the value it has now, which may
    // have changed while the job ran.
    if (computed.backgroundFailed)
        record.backgroundRemoved = false;
    if (computed.enhancementFailed)
        record.laserReady = false;

    const AppModel::Batch batch(model);
    PhotoEditsByItem records = model.photoEdits();
    records.insert(id, record);
    model.setPhotoEdits(std::move(records));
    applyRecord(model, id, record);
}

} // namespace

PhotoEditing::PhotoEditing(AppModel& model) : model_(model) {}

// An item without a record has never been switched and counts as off.
bool PhotoEditing::isBackgroundRemoved(const AppModel& model, const QUuid& item)
{
    const auto found = model.photoEdits().constFind(item);
    return found != model.photoEdits().constEnd() && found->backgroundRemoved;
}

bool PhotoEditing::isLaserReady(const AppModel& model, const QUuid& item)
{
    const auto found = model.photoEdits().constFind(item);
    return found != model.photoEdits().constEnd() && found->laserReady;
}

void PhotoEditing::setBackgroundRemoved(bool removed)
{
    switchSelected(&PhotoEdits::backgroundRemoved, removed);
}

void PhotoEditing::setLaserReady(bool ready)
{
    switchSelected(&PhotoEdits::laserReady, ready);
}

// Both switches share this path, with `flag` naming the member to set. A job is started for
// switching off too: it may find nothing to compute, but its `settle` is what brings the matching
// picture back into the item.
void PhotoEditing::switchSelected(bool PhotoEdits::*flag, bool on)
{
    const std::optional<JobItem> item = Selection::selectedItem(model_);
    if (!item)
        return;
    const auto* image = std::get_if<ImageContent>(&item->content);
    if (!image)
        return;
    PhotoEditsByItem records = model_.photoEdits();
    auto record = records.find(item->id);
    // The first switch creates the record from the picture the item shows now, which thereby
    // becomes the original that later versions are made from.
    if (record == records.end())
        record = records.insert(item->id, PhotoEdits::startingFrom(image->data, item->name));
    (*record).*flag = on;
    model_.setPhotoEdits(std::move(records));
    model_.tasks().startCommand(runBackgroundRemoval(QPointer<AppModel>(&model_), item->id));
}

// Makes the cut-out first and the enhancement second, since the enhancement works on the cut-out
// when both switches are on. Versions already in the record are reused. After each wait the model
// may be gone, so the pointer is tested before the next access.
QCoro::Task<void> PhotoEditing::runBackgroundRemoval(QPointer<AppModel> model, QUuid id)
{
    if (!model)
        co_return;
    const auto found = model->photoEdits().constFind(id);
    if (found == model->photoEdits().constEnd())
        co_return;
    // The job's own copies: the record and flags as they are now, and the workers.
    const PhotoEdits start = *found;
    PictureJobs& jobs = PictureJobs::of(*model);
    const PictureWorkers workers = jobs.workers;
    const std::uint64_t cropsAtStart = jobs.crops(id);

    Computed computed;
    // The picture the enhancement will start from; replaced by the cut-out when the background is
    // to be removed.
    QByteArray base = start.original;
    if (start.backgroundRemoved) {
        if (start.cutout) {
            base = *start.cutout;
        } else {
            model->setRemovingBackground(true);
            // With no network configured there is nothing to download: the built-in remover
            // does the cut-out, and nothing claims a download was tried.
            const bool downloadable = workers.remover->isConfigured();
            if (downloadable && !workers.remover->isModelCached())
                model->setBackgroundStatus(downloadingRemover);
            std::optional<QByteArray> cutout;
            std::exception_ptr downloaded;
            if (downloadable) {
                try {
                    auto cutting = workers.remover->cutOut(start.original, removerProgress(*model));
                    cutout = co_await std::move(cutting);
                } catch (...) {
                    // Kept rather than reported at once, because the built-in remover may still
                    // deliver; the message is composed after that.
                    downloaded = std::current_exception();
                }
                if (!model)
                    co_return;
            }
            // Reached without a cut-out when no network is configured, when it threw or when it
            // returned nothing.
            if (!cutout) {
                std::exception_ptr builtIn;
                try {
                    auto cutting = runWorker([remove = workers.builtInRemoval, picture = start.original] {
                        return remove(picture);
                    });
                    cutout = co_await std::move(cutting);
                } catch (...) {
                    builtIn = std::current_exception();
                }
                if (!model)
                    co_return;
                const AppModel::Batch batch(*model);
                model->setBackgroundStatus(std::nullopt);
                model->setRemovingBackground(false);
                if (!cutout) {
                    // After a crop `settle` starts the job again, so the failure is not final and
                    // the user is not told of it yet.
                    if (PictureJobs::of(*model).crops(id) == cropsAtStart)
                        model->report(builtIn);
                    computed.backgroundFailed = true;
                    settle(*model, id, computed, cropsAtStart);
                    co_return;
                }
                PictureJobs& ended = PictureJobs::of(*model);
                if (downloadable) {
                    // A configured network that failed is a problem worth an alert every time.
                    if (ended.crops(id) == cropsAtStart)
                        model->setLastError(errorSentence(downloaded) + builtInRemoverUsed);
                } else if (!ended.builtInRemoverNoted) {
                    // The flag sits in `PictureJobs`, which outlasts this job, so later cut-outs
                    // do not log the note again.
                    ended.builtInRemoverNoted = true;
                    model->log(builtInRemoverNote);
                }
            }
            // Needed when the configured remover made the cut-out; the built-in branch has already
            // cleared both.
            model->setBackgroundStatus(std::nullopt);
            model->setRemovingBackground(false);
            computed.cutout = cutout;
            base = *cutout;
        }
    }

    if (start.laserReady) {
        // Enhanced versions are kept separately for the original (false) and the cut-out (true),
        // so changing the background switch does not show an enhancement of the wrong one.
        const auto made = start.enhanced.find(start.backgroundRemoved);
        if (made != start.enhanced.end()) {
            base = made->second;
        } else {
            model->setEnhancingPhoto(true);
            std::optional<QByteArray> enhanced;
            try {
                auto enhancing = runWorker([enhance = workers.enhance, picture = base] { return enhance(picture); });
                enhanced = co_await std::move(enhancing);
            } catch (...) {
                // A failure counts as no picture: the user is told the same either way.
                enhanced.reset();
            }
            if (!model)
                co_return;
            const AppModel::Batch batch(*model);
            model->setEnhancingPhoto(false);
            if (!enhanced) {
                // Held back after a crop for the same reason as above: the job runs again.
                if (PictureJobs::of(*model).crops(id) == cropsAtStart)
                    model->setLastError(enhancementFailed);
                computed.enhancementFailed = true;
                settle(*model, id, computed, cropsAtStart);
                co_return;
            }
            // Filed under the switch as it was at the start, which decided what `base` was, not as
            // it may be now.
            computed.enhanced.emplace(start.backgroundRemoved, *enhanced);
        }
    }
    // Also reached when nothing had to be computed; the item is then simply brought in line with
    // its record.
    settle(*model, id, computed, cropsAtStart);
}

// The callback may run on a thread other than the model's, so it holds only the hand-back and the
// update is made on the model that the hand-back supplies.
BackgroundRemover::Progress PhotoEditing::removerProgress(const AppModel& model)
{
    return [handBack = model.tasks().handBackFromAnyThread()](double fraction) {
        handBack([fraction](AppModel& model) { PhotoEditing(model).updateRemoverDownloadStatus(fraction); });
    };
}

void PhotoEditing::updateRemoverDownloadStatus(double fraction)
{
    // A report that arrives after the removal ended must not bring the text back.
    if (!model_.removingBackground() || std::isnan(fraction))
        return;
    if (fraction >= 1) {
        model_.setBackgroundStatus(QStringLiteral("Removing the background…"));
        return;
    }
    // A negative fraction counts as 0, and the percentage is cut off, not rounded: 0.426 shows
    // 42%.
    const int percent = checkedTruncate<int>(std::max(0.0, fraction) * 100).value_or(0);
    model_.setBackgroundStatus(QStringLiteral("Downloading the background remover… ") + QString::number(percent) +
                               QStringLiteral("%"));
}

void PhotoEditing::cropSelectedPhoto(double x, double y, double width, double height)
{
    const std::optional<JobItem> item = Selection::selectedItem(model_);
    if (!item)
        return;
    const auto* image = std::get_if<ImageContent>(&item->content);
    if (!image)
        return;
    const Rect rectangle(x, y, width, height);
    // The shown picture is cropped before anything is changed, so a failure here leaves the item
    // and its record untouched.
    const std::optional<QByteArray> picture = ImageCrop::crop(image->data, rectangle);
    if (!picture) {
        model_.setLastError(cropFailed);
        return;
    }
    JobItem made = cropped(*item, rectangle);
    // The adjustments are carried over, so the cropped picture keeps its brightness, inversion and
    // the like.
    made.content = ImageContent{*picture, image->adjustments};

    const AppModel::Batch batch(model_);
    PhotoEditsByItem records = model_.photoEdits();
    if (const auto record = records.find(item->id); record != records.end()) {
        PhotoEdits& edits = *record;
        edits.original = ImageCrop::crop(edits.original, rectangle).value_or(edits.original);
        // A cut-out that cannot be cropped is dropped, and a later job makes it again from the
        // original. The enhanced versions below are treated the same way.
        if (edits.cutout)
            edits.cutout = ImageCrop::crop(*edits.cutout, rectangle);
        for (auto variant = edits.enhanced.begin(); variant != edits.enhanced.end();) {
            if (std::optional<QByteArray> croppedVariant = ImageCrop::crop(variant->second, rectangle)) {
                variant->second = std::move(*croppedVariant);
                ++variant;
            } else {
                variant = edits.enhanced.erase(variant);
            }
        }
        model_.setPhotoEdits(std::move(records));
        // Changes the count that running jobs compare, so one that began before the crop discards
        // its result. Without a record there is no such job to tell.
        PictureJobs::of(model_).cropped(item->id);
    }
    Selection(model_).setSelectedItem(made);
}

// Sets the inversion on the pictures of one layer in a single document change, passing over other
// items and pictures that already have the value.
void PhotoEditing::setPicturesInverted(bool inverted, const QUuid& layer)
{
    Document design = model_.documentToEdit();
    bool changed = false;
    for (JobItem& item : design.items) {
        auto* image = std::get_if<ImageContent>(&item.content);
        if (item.layerID != layer || !image || image->adjustments.invert == inverted)
            continue;
        image->adjustments.invert = inverted;
        changed = true;
    }
    // If no picture differed, the edited copy is discarded and the model's document is not set
    // again.
    if (changed)
        model_.setDocument(std::move(design));
}

} // namespace kc
