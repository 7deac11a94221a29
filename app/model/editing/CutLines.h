#pragma once

#include "LaserCore/geometry/Polyline.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <vector>

namespace kc {

// Traces a picture off the UI thread: the silhouette of its subject (no holes, white not taken
// as background) or the outlines of its dark shapes at detail 0.5. The outlines are in the
// tracer's own picture units; placing them on the bed is the caller's work. A tracing failure
// reaches the awaiting caller unchanged. Touches no model state.
QCoro::Task<std::vector<Polyline>> tracePicture(QByteArray data, bool silhouette);

} // namespace kc
