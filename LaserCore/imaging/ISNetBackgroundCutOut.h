#pragma once

#include "LaserCore/imaging/ISNetBackgroundModel.h"
#include "LaserCore/imaging/ISNetBackgroundRender.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

namespace kc::ISNetBackground {

// The photo with its background removed, as PNG data: the model is made ready first (downloaded
// with progress when it is missing), then the render runs on the thread pool. `inference` runs the
// network on the model file; when it is empty the cut-out fails with `render` before anything is
// downloaded. UI thread; throws what ensureModel and renderCutOut throw.
QCoro::Task<QByteArray> cutOut(ModelSource source, QByteArray picture, Progress progress, Inference inference);

} // namespace kc::ISNetBackground
