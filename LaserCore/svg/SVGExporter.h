#pragma once

#include "LaserCore/document/Document.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>
#include <string>

namespace kc {
struct MachineProfile;
}

// A design as the text of an SVG file at real size: one user unit is one millimetre, the page is
// the work area, one group per burn layer, one path per shape or text item and one embedded image
// per picture. Pure: it reads and writes no files and keeps no state.
namespace kc::SVGExporter {

// The export colours, "#RRGGBB"; the first of each mode: fill 0, line 1, image 2.
const std::array<QString, 20>& palette();

// Every layer's colour: the first layer of each mode gets its mode's colour, the others the
// unused colours in palette order, repeating from the 21st layer on.
QHash<QUuid, QString> layerColors(const Document& document);

// The whole file as UTF-8, one element per line, each line ended by "\n". With `only`, just the
// items whose id is in it are written (an empty set gives no groups). The profile is accepted so
// that exports stay a function of what a burn uses; outlines depend on the items alone.
QByteArray exportSVG(const Document& document, double bedWidth, double bedHeight, const MachineProfile& profile,
                     const std::optional<QSet<QUuid>>& only = std::nullopt);

// Rounded to three decimals (half away from zero) and written without trailing zeros ("12.5",
// "100", "0" for −0.0004). A value that is not finite is written "0"; whole values beyond the
// 64-bit range in full fixed notation.
std::string number(double value);

struct EmbeddedImage {
    QByteArray bytes;
    QByteArray type; // "image/png" or "image/jpeg"
};

// PNG and JPEG bytes as stored; any other picture decoded upright and written as PNG; nothing
// when it cannot be decoded.
std::optional<EmbeddedImage> embeddedImage(const QByteArray& data);

// The picture's `image` element line without its line feed; nothing when the picture cannot be
// embedded or the item holds no picture.
std::optional<QByteArray> imageElement(const JobItem& item, double bedHeight);

// A layer name as a group id: characters XML cannot carry dropped, then "&", '"', "<" and ">"
// replaced by their entities.
QString escapedName(const QString& name);

} // namespace kc::SVGExporter
