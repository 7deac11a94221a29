#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <vector>

namespace kc {

class AppModel;

// Add cut line around design: a cut line that follows the selected item at a distance, around
// a picture's subject rather than its rectangle, turning the item into a sticker or keychain
// piece. The item itself stays as it is.
class CutLines {
public:
    // `model` must outlive this object.
    explicit CutLines(AppModel& model);

    // Adds the cut line (on the first Cut layer, added when missing) at the end of the design and
    // selects it; with `holes`, see-through holes inside are cut out too. A picture's silhouette
    // is traced, and the line drawn, on the worker threads (ShapeJobs): this returns at once and
    // the line comes in one change when the work ends. A picture that cannot be traced gets a
    // line round its rectangle. A line past the work area's edge is still added, and the user is
    // told.
    void addCutLineAround(bool holes, double distance);

private:
    // Puts the finished line round the item named `name` into the design as it is now.
    void place(const QString& name, std::vector<Polyline> cut);

    AppModel& model_;
};

// Traces a picture off the UI thread: the silhouette of its subject (no holes, white not taken
// as background) or the outlines of its dark shapes at detail 0.5. The outlines are in the
// tracer's own picture units; placing them on the bed is the caller's work. A tracing failure
// reaches the awaiting caller unchanged. Touches no model state.
QCoro::Task<std::vector<Polyline>> tracePicture(QByteArray data, bool silhouette);

} // namespace kc
