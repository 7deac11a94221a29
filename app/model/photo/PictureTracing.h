#pragma once

#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Polyline.h"
#include "app/model/photo/PictureJobs.h"
#include "app/model/photo/TraceJob.h"

#include <QByteArray>
#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <vector>

namespace kc {

class AppModel;

// Tracing the selected picture into vector shapes in the background, while the user goes on
// working. Every running trace is listed in the model's `traceJobs` (shown by the trace banner);
// being listed is what makes its result welcome. A trace is never interrupted: cancelling only
// takes it off the list, and whatever it later brings is dropped.
class PictureTracing {
public:
    // Traces quicker than this (seconds) finish without a console line.
    static constexpr double quietTraceSeconds = 5.0;

    // `model` must outlive this object.
    explicit PictureTracing(AppModel& model);

    // Starts tracing the selected picture: its outlines onto a fill layer, or with `silhouette`
    // its subject's outline onto a cut layer. Nothing when no picture is selected.
    void traceSelectedPhoto(bool silhouette);
    // Stops waiting for the trace `id`: takes it off the list and says so in the console.
    // Nothing for a trace that is not listed.
    void cancelTrace(const QUuid& id);
    // Takes every job with `id` off the list.
    void removeTraceJob(const QUuid& id);

    // The traced outlines (tracer units) laid onto `picture`'s frame as it was when its trace
    // began, as a new selected item on top of the design, in one step. The item takes the
    // picture's group, hidden flag, sheet and text style, but not its corner radius (which
    // would draw any shape as a rounded rectangle) or its clip (in the picture's own units).
    // False, and nothing added, when the outlines hold no point.
    bool placeTrace(const std::vector<Polyline>& outlines, const QByteArray& data, const JobItem& picture,
                    bool silhouette);

    // The task of one trace: awaits the worker, then places the result or reports the failure
    // while the job is still listed, and takes the job off the list in every case. Ends quietly
    // once the model is gone.
    static QCoro::Task<void> awaitTrace(QPointer<AppModel> model, TraceJob job, bool silhouette, QByteArray data,
                                        JobItem picture, decltype(PictureWorkers::trace) worker);

private:
    bool isListed(const QUuid& id) const;

    AppModel& model_;
};

} // namespace kc
