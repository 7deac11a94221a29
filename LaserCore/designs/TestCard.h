#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/imaging/GrayBitmap.h"

#include <QByteArray>
#include <QSizeF>

#include <optional>
#include <vector>

// The 70 mm calibration card: artwork (the mascot's outlines or a photo), a ten-step gray strip
// marked "light" and "dark", and five filled swatches at graded powers with their labels.
namespace kc::TestCard {

// The card for one material, its front-left corner at (x, y) in bed mm. `mascot` gives only
// proportions; a `picture` (encoded bytes) replaces it and is burned as a negative with
// `invertPicture`. Fresh identifiers on every call.
Document document(const std::vector<Polyline>& mascot, double basePower, double speed, double photoPower,
                  double photoSpeed, double x, double y, const std::optional<QByteArray>& picture = std::nullopt,
                  bool invertPicture = false);

// The card's width and height in mm for that artwork, exactly as `document` lays it out.
QSizeF size(const std::vector<Polyline>& mascot, const std::optional<QByteArray>& picture = std::nullopt);

// 20 pixels wide, 20 rows per step, light at the top to dark at the bottom, never pure white or
// black. A step count below 0 counts as 0, which gives an empty bitmap.
GrayBitmap grayWedge(int steps);
// The wedge as PNG bytes; empty when it cannot be encoded (no steps).
QByteArray grayWedgePNG(int steps);

} // namespace kc::TestCard
