#pragma once

#include "LaserCore/document/DitherMethod.h"
#include "LaserCore/document/ImageAdjustments.h"
#include "LaserCore/document/JobItem.h"
#include "app/model/photo/PictureJobs.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace kc {

class AppModel;

// Burn previews: each picture item drawn as it will burn, reduced to one pixel per line interval
// of its layer and dithered by the layer's method. The canvas asks on every redraw; the model
// answers from its cache (`burnPreviews`) or starts one render per key off the UI thread and
// answers nothing meanwhile (the canvas draws the plain picture). The cache is kept within
// `PictureJobs::previewBudget`, dropping the least recently asked previews first.
class BurnPreviewCache {
public:
    // `model` must outlive this object.
    explicit BurnPreviewCache(AppModel& model);

    // "<item id>-<picture bytes>-<adjustments hash>-<dither method>-<line interval>-<w×10>x<h×10>":
    // everything that changes the preview, the size to a tenth of a millimetre. Nothing for an
    // item that is not a picture, lies on no layer of the design or has a size that is not a
    // finite number.
    static std::optional<QString> previewKey(const AppModel& model, const JobItem& item);

    // The cached preview of `item`; otherwise nothing, and a render of its key is started unless
    // one is under way. Changes nothing the views observe: the image arrives through
    // `burnPreviews` once rendered.
    std::optional<QImage> burnPreview(const JobItem& item);

    // The picture decoded at one pixel per line interval (at least 0.05 mm) over width × height
    // mm with its adjustments, dithered with `method`, as a gray image of device pixel ratio 1;
    // nothing when the picture does not decode. Any thread.
    static std::optional<QImage> renderBurnPreview(const QByteArray& data, const ImageAdjustments& adjustments,
                                                   DitherMethod method, double width, double height,
                                                   double lineInterval);

    // The task of one render: the worker on the preview pool, then, while the model lives, the
    // key leaves `previewsInFlight` and an image replaces the item's older previews.
    static QCoro::Task<void> awaitBurnPreviewRender(QPointer<AppModel> model, QString key, QUuid item,
                                                    PreviewRequest request,
                                                    decltype(PictureWorkers::renderPreview) render,
                                                    std::uint64_t requestMark);

private:
    AppModel& model_;
};

} // namespace kc
