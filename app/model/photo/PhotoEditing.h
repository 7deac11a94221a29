#pragma once

#include "LaserCore/document/JobItem.h"
#include "app/model/photo/BackgroundRemover.h"
#include "app/model/photo/PhotoEdits.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

namespace kc {

class AppModel;

// The photo effects of a picture item (its background cut out, the laser-ready enhancement, or
// both), the crop of a photo with every variant it has, and the invert adjustment of a layer's
// pictures. The model keeps one `PhotoEdits` record per switched item, so switching back loses
// nothing and each variant is computed once.
//
// Each switch starts a job that computes what the flags need off the UI thread. Jobs are never
// cancelled and may finish in any order; a finishing job adds what it computed to the record as
// it is then, and writes the item only with the picture the record's current flags choose once
// the record holds it. So the item always shows what its switches and name say, whichever job
// ends last, and the last switch wins. A job whose photo was cropped meanwhile starts again
// from the cropped picture.
class PhotoEditing {
public:
    static inline const QString downloadingRemover = QStringLiteral("Downloading the background remover (47 MB, once)…");
    static inline const QString builtInRemoverUsed = QStringLiteral(" Used the built-in background remover this time.");
    // Said once a run in the console, as information: the built-in remover is the normal case
    // until a network is configured.
    static inline const QString builtInRemoverNote = QStringLiteral(
        "Used the built-in background remover: no background-removal network is configured (see the README).");
    static inline const QString enhancementFailed = QStringLiteral("Couldn't clean up that picture.");
    static inline const QString cropFailed = QStringLiteral("Couldn't crop that picture.");

    // `model` must outlive this object.
    explicit PhotoEditing(AppModel& model);

    // The flags of the item's record; false when it has none.
    static bool isBackgroundRemoved(const AppModel& model, const QUuid& item);
    static bool isLaserReady(const AppModel& model, const QUuid& item);

    // Switch an effect of the selected picture (a record is made on the first switch) and start
    // the job that brings the picture in line. Nothing without a selected picture.
    void setBackgroundRemoved(bool removed);
    void setLaserReady(bool ready);

    // The job of one switch: computes what the item's flags need and applies it. Ends quietly
    // once the model is gone.
    static QCoro::Task<void> runBackgroundRemoval(QPointer<AppModel> model, QUuid item);

    // The progress callback handed to the downloaded remover. Any thread; it only hands the
    // fraction back to the model's UI thread, and does nothing once the model is gone.
    static BackgroundRemover::Progress removerProgress(const AppModel& model);
    // UI thread: the download's progress as `backgroundStatus`, while a cut-out is under way.
    void updateRemoverDownloadStatus(double fraction);

    // Crops the selected picture to a rectangle in its unit coordinates (y up), with every
    // variant its record holds, keeping it where it was on the bed.
    void cropSelectedPhoto(double x, double y, double width, double height);

    // Sets the invert adjustment of every picture on `layer`, in one step.
    void setPicturesInverted(bool inverted, const QUuid& layer);

private:
    void switchSelected(bool PhotoEdits::*flag, bool on);

    AppModel& model_;
};

} // namespace kc
