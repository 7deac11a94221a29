#pragma once

#include "LaserCore/document/DitherMethod.h"
#include "LaserCore/document/ImageAdjustments.h"

#include <QUuid>

#include <functional>
#include <optional>

namespace kc {

class AppModel;

// The selected picture's brightness, contrast, gamma and sharpening, its layer's threshold and
// dithering style, as the adjustment sliders and the style menu change them.
class PhotoAdjustments {
public:
    using Setter = std::function<void(ImageAdjustments& adjustments, double value)>;

    // `model` must outlive this object.
    explicit PhotoAdjustments(AppModel& model) : model_(model) {}

    // The selected item's adjustments when it holds a picture.
    static std::optional<ImageAdjustments> selectedAdjustments(const AppModel& model);
    // The dithering of the selected picture's layer; nothing when the item is no picture or its
    // layer is gone.
    static std::optional<DitherMethod> selectedPictureDither(const AppModel& model);

    // Writes `value` into the selected picture's adjustments through `apply` (one undo step for
    // a quick run of changes, as the design's setter merges them).
    void setSelectedAdjustment(double value, const Setter& apply);
    // Brightness, contrast and sharpening back to 0 and gamma to 1; the inversion stays.
    void resetSelectedAdjustments();
    // The layer's threshold, the value truncated toward zero.
    void setLayerThreshold(double value, const QUuid& layerID);
    // The dithering of the selected item's layer.
    void setSelectedPictureDither(DitherMethod method);

private:
    void writeAdjustments(const std::function<void(ImageAdjustments&)>& change);

    AppModel& model_;
};

} // namespace kc
