// What the canvas shows, back to front: the bed with its grid and numbers (and the rotary surface),
// the design's items, the pen stroke, the laser head, the selection with its handles and knobs,
// the rotation label, the marquee and the scroll bars.
#include "LaserCore/document/Shapes.h"
#include "app/model/canvas/BedGrid.h"
#include "app/model/canvas/CanvasLabels.h"
#include "app/model/canvas/LayerColors.h"
#include "app/model/editing/DesignBounds.h"
#include "app/model/editing/Selection.h"
#include "app/model/lasers/MaterialPresets.h"
#include "app/ui/canvas/CanvasStyle.h"
#include "app/ui/canvas/CanvasView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <QtMath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kc {

namespace {

// A cosmetic pen (its width in points whatever the painter's scale); a dash pattern in points.
QPen linePen(const QColor& colour, double width, const QList<qreal>& dashInPoints = {})
{
    QPen pen(colour, width);
    pen.setCosmetic(true);
    pen.setJoinStyle(Qt::MiterJoin);
    if (!dashInPoints.isEmpty()) {
        // Qt measures dashes in pen widths.
        QList<qreal> pattern;
        // A 1.5 point pen with the pattern {6, 4} gets {4, 2.67}, which Qt multiplies by the width
        // again, so the dashes come out 6 points long and the gaps 4. A caller that passes dashes
        // must pass a width above zero.
        for (const qreal length : dashInPoints)
            pattern << length / width;
        pen.setDashPattern(pattern);
    }
    return pen;
}

// The burn preview as a light-marking material shows it: its colours multiplied by the
// material's, then inverted, so that burned (dark) dots come out light.
QImage lightMarks(const QImage& preview, const QColor& material)
{
    // The conversion makes a copy with four bytes a pixel and plain (not premultiplied) colours,
    // so the loop can read and write it as QRgb while the caller's preview stays as it was.
    QImage image = preview.convertToFormat(QImage::Format_ARGB32);
    const float red = material.redF(), green = material.greenF(), blue = material.blueF();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // With a material component of 0.5, a white pixel's 255 becomes 255 - 127 = 128 and a
            // black pixel's 0 becomes 255. With a component of 1, white becomes 0, which the
            // Screen mode in drawPicture leaves invisible. Alpha is kept.
            line[x] = qRgba(255 - int(qRed(pixel) * red), 255 - int(qGreen(pixel) * green),
                            255 - int(qBlue(pixel) * blue), qAlpha(pixel));
        }
    }
    return image;
}

bool showsInverted(const JobItem& item)
{
    // get_if gives null when the item holds something other than an image, and the answer is then
    // false.
    const auto* picture = std::get_if<ImageContent>(&item.content);
    return picture && picture->adjustments.invert;
}

// Dashed outlines of axis-aligned frames, given in device pixels, written straight into a
// premultiplied picture: `thickness` pixels wide, dashes of 2 and gaps of 3 thicknesses from
// each corner. The raster engine strokes each rectangle as a path of its own, which at a hundred
// thousand selected items holds the window for tens of milliseconds.
void writeDashedFrames(QImage& image, const std::vector<QRect>& frames, QColor colour, int thickness)
{
    // The pixel is written over what is there, not blended, so it must be premultiplied like the
    // image. Frames that cross or coincide therefore keep one even tint, however many lie on top
    // of each other.
    const QRgb pixel = qPremultiply(colour.rgba());
    const int on = 2 * thickness;
    const int period = 5 * thickness;
    const QRect whole = image.rect();
    // bits() detaches an image that shares its data, so it is called once, before any pixel is
    // written. The offsets below count four bytes a pixel, which the image's format has to match.
    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // Walks along one side. Either dx or dy is 1 and the other 0; the thickness grows along the
    // swapped direction, so a side that runs right thickens downwards and one that runs down
    // thickens to the right.
    const auto run = [&](int x0, int y0, int dx, int dy, int length) {
        for (int along = 0; along < length; ++along) {
            // At thickness 2 a dash takes pixels 0 to 3 and the gap pixels 4 to 9, then the
            // pattern starts again.
            if (along % period >= on)
                continue;
            const int x = x0 + dx * along, y = y0 + dy * along;
            for (int across = 0; across < thickness; ++across) {
                const int px = x + dy * across, py = y + dx * across;
                // Frames may start or end outside the picture. This test is what keeps the write
                // inside the buffer, so it must stay on the final pixel, after the thickness is
                // added.
                if (whole.contains(px, py))
                    reinterpret_cast<QRgb*>(bits + py * stride)[px] = pixel;
            }
        }
    };
    for (const QRect& frame : frames) {
        // A QRect built from two corner pixels counts both: from 10 to 20 is 11 pixels wide. The
        // far sides start `thickness` pixels before the end, so the whole outline stays inside the
        // frame.
        const int width = std::max(frame.width(), 1), height = std::max(frame.height(), 1);
        run(frame.left(), frame.top(), 1, 0, width);
        run(frame.left(), frame.top() + height - thickness, 1, 0, width);
        run(frame.left(), frame.top(), 0, 1, height);
        run(frame.left() + width - thickness, frame.top(), 0, 1, height);
    }
}

// Text centred on a point, laid out once (QStaticText).
void drawCentred(QPainter& painter, const QStaticText& text, QPointF centre)
{
    // drawStaticText wants the top left corner, hence the half size taken off. size() measures the
    // layout made by prepare(), so the painter has to carry the same font already.
    const QSizeF size = text.size();
    painter.drawStaticText(QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2), text);
}

} // namespace

// Looks a text up by font and wording together, since the same number may be wanted in two fonts.
// The result refers to the entry kept in texts_; the callers here finish with one text before they
// ask for the next.
const QStaticText& CanvasView::staticText(const QString& text, const QFont& font)
{
    const QString key = font.key() + QLatin1Char('\n') + text;
    auto found = texts_.find(key);
    if (found == texts_.end()) {
        // Few texts are ever drawn (numbers along the edges, a caption): none is dropped.
        QStaticText made(text);
        // Plain text, so that a character such as < is never read as markup.
        made.setTextFormat(Qt::PlainText);
        made.setPerformanceHint(QStaticText::AggressiveCaching);
        // Laid out now, not at the first drawing, because the callers need size() for centring
        // before they draw.
        made.prepare(QTransform(), font);
        found = texts_.insert(key, made);
    }
    return found.value();
}

// Readies a kept picture for a new drawing and notes what it will be valid for: these are the
// values current() is asked about later. The old pixels survive when the size is unchanged, so the
// caller must overwrite the whole image.
QImage& CanvasView::Picture::renew(const BedMapping& now, QSize nowSize, double nowRatio)
{
    // The image is sized in device pixels: a view of 800 by 600 points at a ratio of 1.5 needs
    // 1200 by 900.
    const QSize pixels = (QSizeF(nowSize) * nowRatio).toSize();
    if (image.size() != pixels)
        image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    // Set on a reused image too, as another size and ratio can come to the same number of pixels.
    // With it set, painters on the image work in view points.
    image.setDevicePixelRatio(nowRatio);
    map = now;
    size = nowSize;
    ratio = nowRatio;
    stale = false;
    return image;
}

// The lowest of the kept pictures. It is drawn again only when current() rejects it, so a change
// to the items alone can leave the bed as it is.
const QImage& CanvasView::bedLayer(const BedMapping& map)
{
    const double ratio = devicePixelRatioF();
    if (bedLayer_.current(map, size(), ratio))
        return bedLayer_.image;
    QImage& image = bedLayer_.renew(map, size(), ratio);
    // Fills the whole image first, since renew() may hand back the previous drawing.
    image.fill(CanvasStyle::underPage(palette()));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    drawBed(painter, map);
    return image;
}

// The bed with the items on it. Overlays such as the selection and the marquee are not in it, so
// they can change from one paint to the next without the items being drawn again.
const QImage& CanvasView::designLayer(const BedMapping& map)
{
    const double ratio = devicePixelRatioF();
    if (layer_.current(map, size(), ratio))
        return layer_.image;
    // Fetched before the design's own picture is renewed; both are made for the same map, size and
    // ratio, so the bed is copied pixel for pixel.
    const QImage& bed = bedLayer(map);
    QImage& image = layer_.renew(map, size(), ratio);
    QPainter painter(&image);
    // Source replaces the pixels instead of blending with them, which also wipes the previous
    // design out of a reused image. The items need the usual mode again.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), bed);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);
    drawItems(painter, map);
    painter.end();
    // Both caches are told that the pass is over once every item has had its turn to ask for a
    // picture. This happens only when the layer is really redrawn, not on a paint that reuses it.
    pictures_.endPass();
    renders_.endPass();
    return image;
}

// The frames of a large selection as one kept picture, laid over the design by drawSelection.
// Small selections go through drawSelectedFrames instead; colour and dash lengths in the two have
// to match, or the look would jump as the selection grows.
const QImage& CanvasView::selectedFramesLayer(const BedMapping& map)
{
    const double ratio = devicePixelRatioF();
    if (selectedFrames_.current(map, size(), ratio))
        return selectedFrames_.image;
    QImage& image = selectedFrames_.renew(map, size(), ratio);
    // Transparent, so that the design shows through between the dashes.
    image.fill(Qt::transparent);
    // The frames run along the pixels: thousands of dashes smoothed one by one would take long.
    const QRectF seen = QRectF(rect()).adjusted(-1, -1, 1, 1);
    const std::vector<std::size_t> selected = Selection::selectedIndices(model_);
    std::vector<QRect> frames;
    frames.reserve(selected.size());
    const std::vector<JobItem>& items = model_.document().items;
    for (const std::size_t index : selected) {
        // normalized() puts left before right and top before bottom, which the comparisons below
        // rely on.
        const QRectF frame = map.viewRect(items[index].bounds()).normalized();
        // The overlap is spelled out because QRectF::intersects() is false for a rectangle without
        // width or height, and the frame of a straight line can be just that. Multiplying by the
        // ratio is needed here since writeDashedFrames bypasses QPainter and its scaling.
        if (frame.right() >= seen.left() && frame.left() <= seen.right() && frame.bottom() >= seen.top()
            && frame.top() <= seen.bottom())
            frames.push_back(QRect(QPoint(qRound(frame.left() * ratio), qRound(frame.top() * ratio)),
                                   QPoint(qRound(frame.right() * ratio), qRound(frame.bottom() * ratio))));
    }
    // The thickness is a whole number of device pixels and at least one: a ratio of 1.25 gives 1,
    // ratios of 1.5 and 2 give 2.
    writeDashedFrames(image, frames, CanvasStyle::faded(CanvasStyle::accent(palette()), 0.7),
                      std::max(1, qRound(ratio)));
    return image;
}

void CanvasView::drawSelectedFrames(QPainter& painter, const BedMapping& map)
{
    // Only the frames that reach into the view, in one call.
    const QRectF seen = QRectF(rect()).adjusted(-1, -1, 1, 1);
    QList<QRectF> frames;
    const std::vector<JobItem>& items = model_.document().items;
    for (const std::size_t index : Selection::selectedIndices(model_)) {
        const QRectF frame = map.viewRect(items[index].bounds()).normalized();
        // The same test as in selectedFramesLayer, and for the same reason: flat frames must count
        // as visible.
        if (frame.right() >= seen.left() && frame.left() <= seen.right() && frame.bottom() >= seen.top()
            && frame.top() <= seen.bottom())
            frames.append(frame);
    }
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(linePen(CanvasStyle::faded(CanvasStyle::accent(palette()), 0.7), 1, {2, 3}));
    painter.drawRects(frames.constData(), int(frames.size()));
    painter.restore();
}

// Puts the kept design picture down and paints the changing parts over it. The order of the calls
// is the order of the layers.
void CanvasView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Laid out once and handed to every part, so that all of them agree on where a point of the
    // bed lies.
    const BedMapping map =
        zoomPan_.layout(size(), model_.profile().workWidth, model_.profile().workHeight);
    painter.drawImage(QPointF(0, 0), designLayer(map));
    painter.setRenderHint(QPainter::Antialiasing);

    // drawPenPath dereferences the model's pen points without a check, so it may run only while a
    // stroke is being drawn. The selection is left out for that time.
    if (penDrawing())
        drawPenPath(painter, map);
    drawHeadMark(painter, map);
    if (!penDrawing())
        drawSelection(painter, map);
    if (rotateLabel_)
        drawRotateLabel(painter);
    if (marquee_)
        drawMarquee(painter);
    if (zoomPan_.zoom() > ZoomPan::minZoom)
        drawScrollBars(painter);
}

void CanvasView::drawBed(QPainter& painter, const BedMapping& map)
{
    const double width = model_.profile().workWidth;
    const double depth = model_.profile().workHeight;
    const QRectF bed = map.viewRect(Rect(0, 0, width, depth));
    const QColor secondary = CanvasStyle::secondary(palette());

    // A material that marks light gets a dark bed in place of the palette's colour.
    const bool marksLight = MaterialPresets::chosenMaterialMarksLight(model_);
    painter.fillRect(bed, marksLight ? QColor::fromRgbF(0.22f, 0.22f, 0.22f) : CanvasStyle::bed(palette()));

    // The grid as one path, only where it can be seen.
    const double step = BedGrid::step(map.scale);
    // Lines outside this rectangle are skipped and the others cut to it, so the path stays short
    // when the bed is zoomed far beyond the view.
    const QRectF seen = bed.intersected(QRectF(rect()));
    QPainterPath grid;
    for (const double x : BedGrid::lines(width, step)) {
        const double at = map.viewPoint({x, 0}).x();
        if (at < seen.left() || at > seen.right())
            continue;
        grid.moveTo(at, seen.top());
        grid.lineTo(at, seen.bottom());
    }
    for (const double y : BedGrid::lines(depth, step)) {
        const double at = map.viewPoint({0, y}).y();
        if (at < seen.top() || at > seen.bottom())
            continue;
        grid.moveTo(seen.left(), at);
        grid.lineTo(seen.right(), at);
    }
    painter.strokePath(grid, linePen(CanvasStyle::faded(secondary, 0.15), 0.5));
    painter.setPen(linePen(CanvasStyle::faded(secondary, 0.6), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(bed);

    const QFont numbers = CanvasStyle::fineCaptionFont(font());
    painter.setFont(numbers);
    painter.setPen(secondary);
    // Bed y grows away from the front while view y grows downwards: adding 10 sets these numbers
    // just below the front edge. The word "front" goes another 10 points down to clear them.
    for (const BedGrid::Label& label : BedGrid::frontLabels(width))
        drawCentred(painter, staticText(label.text, numbers), map.viewPoint({label.at, 0}) + QPointF(0, 10));
    for (const BedGrid::Label& label : BedGrid::leftLabels(depth))
        drawCentred(painter, staticText(label.text, numbers), map.viewPoint({0, label.at}) - QPointF(12, 0));
    painter.setPen(CanvasStyle::tertiary(palette()));
    drawCentred(painter, staticText(QStringLiteral("front"), numbers), map.viewPoint({width / 2, 0}) + QPointF(0, 20));

    // Drawn last, so that its shade also covers the grid. As part of the bed's picture it still
    // lies under the items.
    if (model_.rotaryOn())
        drawRotarySurface(painter, map, rotarySurfaceRect(model_));
}

void CanvasView::drawRotarySurface(QPainter& painter, const BedMapping& map, const Rect& surface)
{
    const double width = model_.profile().workWidth;
    const double depth = model_.profile().workHeight;
    const QRectF area = map.viewRect(surface);
    const QColor orange = CanvasStyle::orange();

    QPainterPath shade;
    // With the odd-even rule a surface inside the bed is enclosed twice and stays clear, while the
    // rest of the bed is enclosed once and is darkened.
    shade.setFillRule(Qt::OddEvenFill);
    shade.addRect(map.viewRect(Rect(0, 0, width, depth)));
    shade.addRect(area);
    painter.fillPath(shade, QColor::fromRgbF(0, 0, 0, 0.35f));

    painter.setBrush(Qt::NoBrush);
    painter.setPen(linePen(CanvasStyle::faded(orange, 0.9), 1.5, {6, 4}));
    painter.drawRect(area);
    painter.setPen(linePen(CanvasStyle::faded(orange, 0.35), 1, {3, 4}));
    painter.drawLine(QPointF(area.left(), area.center().y()), QPointF(area.right(), area.center().y()));
    painter.drawLine(QPointF(area.center().x(), area.bottom()), QPointF(area.center().x(), area.top()));

    // On a panel of its own: orange alone is hard to read over the shaded bed.
    const QFont caption = CanvasStyle::captionFont(font());
    const QStaticText& text = staticText(CanvasLabels::rotaryCaption(surface), caption);
    const QPointF centre(area.center().x(), area.top() - 10);
    // Leaves 6 points free on the left and right of the text and 2 above and below.
    const QSizeF panel = text.size() + QSizeF(12, 4);
    CanvasStyle::drawMaterial(painter, QRectF(centre - QPointF(panel.width() / 2, panel.height() / 2), panel),
                              CanvasStyle::labelRadius, palette());
    painter.setFont(caption);
    painter.setPen(orange);
    drawCentred(painter, text, centre);
}

// Draws in whatever coordinates the painter has been given: the view, a small kept picture or a
// costly outline's picture. The pens are cosmetic, so the line keeps its width in all of them.
void CanvasView::drawOutline(QPainter& painter, const QPainterPath& outline, const OutlineStyle& style)
{
    // Dashed and unfilled, even for a layer in fill mode. strokePath takes the pen as an argument
    // and leaves the painter's own pen and brush alone.
    if (style.kind == OutlineStyle::switchedOff) {
        painter.strokePath(outline, linePen(CanvasStyle::faded(style.colour, 0.8), 1.5, {6, 4}));
        return;
    }
    painter.setPen(linePen(style.colour, 1));
    painter.setBrush(style.kind == OutlineStyle::filled ? QBrush(CanvasStyle::faded(style.colour, 0.35)) : QBrush());
    painter.drawPath(outline);
    painter.setBrush(Qt::NoBrush);
}

// Draws an outline into a small picture and keeps it under its key. `reach` is in device pixels
// about the item's corner and must already include room for the stroke, or the line would be cut
// off at the edges.
const CanvasView::Sprite& CanvasView::makeSprite(const SpriteKey& key, const QPainterPath& outline,
                                                 const QRectF& reach)
{
    auto* sprite = new Sprite;
    const QRect pixels = reach.toAlignedRect();
    // Where the picture's top left pixel lies from the item's corner; drawItems adds it to the
    // corner when placing the sprite.
    sprite->offset = pixels.topLeft();
    sprite->image = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    sprite->image.setDevicePixelRatio(key.ratio);
    sprite->image.fill(Qt::transparent);
    QPainter painter(&sprite->image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Turns bed y upside down and shifts the outline into the image. The shift is in points,
    // because the image's ratio is applied on top: with a left edge of -6 pixels at ratio 2 it
    // moves 3 points right, so the item's corner falls on pixel column 6.
    painter.setTransform(
        QTransform(key.scale, 0, 0, -key.scale, -pixels.left() / key.ratio, -pixels.top() / key.ratio));
    drawOutline(painter, outline, OutlineStyle{QColor::fromRgba(key.colour), OutlineStyle::Kind(key.kind)});
    painter.end();
    const Sprite* stored = sprite;
    // The cache owns the sprite from here on and weighs it by its bytes, at least 1. A sprite of
    // 160 by 160 pixels weighs about 100 KB. A later insert may drop it, so the returned reference
    // is for immediate use.
    sprites_.insert(key, sprite, qMax<qsizetype>(sprite->image.sizeInBytes(), 1));
    return *stored;
}

void CanvasView::drawItems(QPainter& painter, const BedMapping& map)
{
    // A quarter of a device pixel: closer than that, points change nothing one can see.
    constexpr double unseen = 0.25;
    // Items up to this many device pixels across are drawn once and kept as small pictures; an
    // item that moves is then placed, not drawn again. Larger ones are drawn every time.
    constexpr double spriteSide = 160;
    // Room around an outline for its stroke and the smoothing of its edges (device pixels).
    constexpr double strokeRoom = 3;
    // Kept pictures pay once the design is drawn again at the same scale (an item dragged);
    // while the scale changes from pass to pass (a zoom) items are drawn directly.
    const bool keepPictures = map.scale == lastItemsScale_;
    // The scale is compared exactly, so the first pass at a new scale makes no sprites and the
    // second one does.
    lastItemsScale_ = map.scale;

    const double ratio = painter.device()->devicePixelRatioF();
    const Document& design = model_.document();
    // The tolerance is wanted in millimetres. At 4 points a millimetre and a ratio of 2 there are
    // 8 device pixels to the millimetre, so 0.25 of a pixel becomes 0.03125 mm.
    const std::vector<const QPainterPath*>& outlines =
        outlines_.outlines(design.items, unseen / (map.scale * ratio));
    // Runs parallel to design.items, like the outlines and the measures: one index serves all of
    // them.
    const std::vector<quint64>& shapes = outlines_.shapes();
    const QHash<QUuid, QColor> colours = LayerColors::assignLayerColors(design.layers);
    const QColor missingLayer = LayerColors::palette()[1];
    const std::optional<int> sheet = model_.sheetFilter();
    const QTransform bedToView = map.transform();
    // From millimetres about an item's corner to device pixels about the corner's place.
    const QTransform shapeToDevice(map.scale * ratio, 0, 0, -map.scale * ratio, 0, 0);
    const QRectF visible(QPointF(), QSizeF(size()) * ratio);

    for (std::size_t index = 0; index < design.items.size(); ++index) {
        const JobItem& item = design.items[index];
        if (item.hidden)
            continue;
        // Set for every item, so the dimming of one on another sheet does not carry over to the
        // next. Sprites are painted at full strength and dimmed here as they are placed.
        painter.setOpacity(sheet && item.sheet != sheet ? 0.15 : 1);
        const Layer* layer = design.findLayer(item.layerID);
        if (item.isImage()) {
            // Pictures have no outline to cache and take their own way. One whose layer cannot be
            // found counts as switched on.
            drawPicture(painter, map, item, !layer || layer->enabled);
            continue;
        }
        const QPainterPath& outline = *outlines[index];
        const OutlineCache::Measure& measure = outlines_.measures()[index];
        if (outline.isEmpty() && !measure.deferred)
            continue;
        // A deferred outline is known here only by its frame, which it fills.
        const Rect frame = item.bounds();
        const QRectF box = measure.deferred ? QRectF(frame.x - item.x, frame.y - item.y, frame.width, frame.height)
                                            : outline.boundingRect();
        // A box of 10 by 5 mm at 8 device pixels a millimetre becomes 80 by 40, and 86 by 46 with
        // the room for the stroke. mapRect also takes care of the flipped y axis.
        const QRectF reach = shapeToDevice.mapRect(box).adjusted(-strokeRoom, -strokeRoom, strokeRoom, strokeRoom);
        const QPointF corner = map.viewPoint({item.x, item.y}) * ratio;
        const QRectF seen = reach.translated(corner).intersected(visible);
        if (seen.isEmpty())
            continue;

        // A missing layer gives a plain line in the fallback colour. Being switched off is tested
        // before the fill mode, so it wins.
        OutlineStyle style{layer ? colours.value(layer->id, missingLayer) : missingLayer, OutlineStyle::line};
        if (layer && !layer->enabled)
            style.kind = OutlineStyle::switchedOff;
        else if (layer && layer->mode == LayerMode::fill)
            style.kind = OutlineStyle::filled;

        // Between 0 and 1: a reach of 200 by 100 pixels with 100 by 100 of it in view gives 0.5.
        const double seenShare = (seen.width() * seen.height()) / std::max(1.0, reach.width() * reach.height());
        if (renders_.costly(measure, map.scale * ratio, seenShare, seen.height(),
                                   style.kind == OutlineStyle::filled)) {
            drawCostlyOutline(painter, map, item, index, style, reach, corner, visible);
            continue;
        }

        // The key holds what changes the pixels. Position, sheet and opacity are left out on
        // purpose: a moved item finds its old picture again, and items with the same shape number
        // and style share one.
        const SpriteKey key{shapes[index], outlines_.level(), style.colour.rgba(), int(style.kind), map.scale, ratio};
        const Sprite* sprite = sprites_.object(key);
        // A sprite that exists already is used whatever keepPictures says; the flag and the size
        // limit only govern the making of new ones.
        if (!sprite && keepPictures && reach.width() <= spriteSide && reach.height() <= spriteSide)
            sprite = &makeSprite(key, outline, reach);
        if (!sprite) {
            // Qt applies the left transform first: the outline, held about the item's corner, is
            // moved to its place on the bed and then mapped to the view.
            painter.setTransform(QTransform::fromTranslate(item.x, item.y) * bedToView);
            drawOutline(painter, outline, style);
            continue;
        }
        // The item lands on whole device pixels: at most half a pixel from its exact place.
        const QPointF at = QPointF(corner.toPoint() + sprite->offset) / ratio;
        // `at` is in view points, while an item drawn directly before this one may have left its
        // own transform behind.
        painter.resetTransform();
        painter.drawImage(at, sprite->image);
    }
    // Undoes what the loop left set by the last item: its transform, its dimming and its brush.
    painter.resetTransform();
    painter.setOpacity(1);
    painter.setBrush(Qt::NoBrush);
}

// Shows an outline through renders_ instead of stroking it in this pass. The request is phrased
// about the item's corner, so moving the item or panning changes only which parts are seen, not
// the shape, scale or reach.
void CanvasView::drawCostlyOutline(QPainter& painter, const BedMapping& map, const JobItem& item, std::size_t index, const OutlineStyle& style,
                                   const QRectF& reach, QPointF corner, const QRectF& visible)
{
    const double ratio = painter.device()->devicePixelRatioF();
    // Drawn about the view, and half a view around it, so that a pan shows what is drawn already.
    const QRectF around = visible.adjusted(-visible.width() / 2, -visible.height() / 2, visible.width() / 2,
                                           visible.height() / 2);
    const QPoint pixel = corner.toPoint(); // whole device pixels, as the kept small pictures
    const auto aboutCorner = [pixel](const QRectF& rect) { return rect.toAlignedRect().translated(-pixel); };
    OutlineRenders::Request request;
    request.shape = outlines_.entries()[index];
    request.serial = outlines_.shapes()[index];
    // The 32 bits of colour sit above 8 bits of kind, so two styles share a number only if both
    // parts are equal. The cast comes before the shift, or the upper colour bits would be lost.
    request.style = (quint64(style.colour.rgba()) << 8) | quint64(style.kind);
    // The style is captured by value, so the function refers to nothing that belongs to this call.
    request.draw = [style](QPainter& on, const QPainterPath& outline) { drawOutline(on, outline, style); };
    request.scale = map.scale;
    request.ratio = ratio;
    request.tolerance = outlines_.tolerance();
    request.reach = reach.toAlignedRect();
    // Rounding outwards after the translation can overshoot the reach by a pixel, hence the second
    // intersection.
    request.seen = aboutCorner(reach.translated(corner).intersected(visible)).intersected(request.reach);
    // For a view of 1000 by 800 pixels the wider region is 2000 by 1600 around the same centre,
    // cut to the item's reach.
    request.around = aboutCorner(reach.translated(corner).intersected(around)).intersected(request.reach);

    const std::optional<OutlineRenders::Shown> shown = renders_.shown(request);
    // With no picture to show, the item still appears, as a hatched frame.
    if (!shown) {
        drawStandIn(painter, map, item, style);
        return;
    }
    painter.save();
    painter.resetTransform();
    const QRectF target = shown->at.translated(pixel);
    // An exact picture is put down unscaled, pixel for pixel. Any other is stretched to the place
    // it should fill, with smoothing; save() and restore() keep that hint from the items that
    // follow.
    if (shown->exact) {
        painter.drawImage(target.topLeft() / ratio, shown->image);
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(target.topLeft() / ratio, target.size() / ratio), shown->image);
    }
    painter.restore();
}

void CanvasView::drawStandIn(QPainter& painter, const BedMapping& map, const JobItem& item, const OutlineStyle& style)
{
    // The item's frame, hatched in its layer's colour: cheap whatever the outline holds.
    const Rect frame = item.frame();
    // Each corner goes through the item's own transform and then to the view, so the hatched shape
    // follows a turned item, which an upright rectangle could not.
    QPolygonF corners;
    for (const Point2 local : {Point2(frame.x, frame.y), Point2(frame.x + frame.width, frame.y),
                               Point2(frame.x + frame.width, frame.y + frame.height),
                               Point2(frame.x, frame.y + frame.height)})
        corners << map.viewPoint(item.transform(local));
    painter.save();
    // The corners are in view points already; a transform left by an earlier item would move them
    // a second time.
    painter.resetTransform();
    QBrush hatch(CanvasStyle::faded(style.colour, 0.5), Qt::BDiagPattern);
    painter.setBrush(hatch);
    painter.setPen(linePen(style.colour, 1, {4, 3}));
    painter.drawPolygon(corners);
    painter.restore();
}

void CanvasView::drawPicture(QPainter& painter, const BedMapping& map, const JobItem& item, bool layerOn)
{
    // The preview is asked for only when it is switched on, the layer is on and a source is set.
    // The source may still return nothing, and the item's own picture is then used.
    std::optional<QImage> preview;
    if (model_.showBurnPreview() && layerOn && burnPreviews_)
        preview = burnPreviews_(item);
    PictureCache::Shown own;
    if (!preview)
        own = pictures_.picture(item, showsInverted(item));

    painter.save();
    painter.resetTransform(); // the shapes drawn before leave theirs
    // The centre becomes the origin, so that turning and flipping leave the picture in its place.
    const QPointF centre = map.viewPoint({item.x + item.width / 2, item.y + item.height / 2});
    painter.translate(centre);
    // Qt turns clockwise on the screen for positive angles, hence the minus for a bed whose y
    // points up. The flip below is written last and so acts first, along the picture's own axes.
    painter.rotate(-item.rotation);
    painter.scale(item.flipX ? -1 : 1, item.flipY ? -1 : 1);
    const double w = map.points(item.width);
    const double h = map.points(item.height);
    const QRectF box(-w / 2, -h / 2, w, h);

    if (item.clip) {
        QPainterPath clip;
        // An outline inside another one cuts a hole.
        clip.setFillRule(Qt::OddEvenFill);
        for (const Polyline& outline : *item.clip) {
            // Two points or fewer enclose no area.
            if (outline.points.size() <= 2)
                continue;
            // Clip points are fractions of the item's size with y upwards. With w = 200 and h =
            // 100, (0.25, 0.5) lands at (-50, 0), and (0, 0) at the bottom left corner (-100, 50).
            clip.moveTo(-w / 2 + outline.points.front().x * w, h / 2 - outline.points.front().y * h);
            for (std::size_t index = 1; index < outline.points.size(); ++index)
                clip.lineTo(-w / 2 + outline.points[index].x * w, h / 2 - outline.points[index].y * h);
            clip.closeSubpath();
        }
        painter.setClipPath(clip, Qt::IntersectClip);
    }

    if (preview) {
        // The preview's dots over the material: light-marking materials show the burned dots
        // light on a dark backdrop, the rest dark on a warm one.
        if (MaterialPresets::chosenMaterialMarksLight(model_)) {
            painter.fillRect(box, QColor::fromRgbF(0.2f, 0.2f, 0.2f));
            // Screen can only lighten: black parts of the prepared picture leave the backdrop as
            // it is and light dots brighten it.
            painter.setCompositionMode(QPainter::CompositionMode_Screen);
            painter.drawImage(box, lightMarks(*preview, CanvasLabels::materialColor(model_)));
        } else {
            painter.fillRect(box, QColor::fromRgbF(0.93f, 0.85f, 0.7f));
            // Multiply can only darken: white leaves the warm backdrop as it is and black turns it
            // black. The mode is undone by restore() at the end.
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            painter.drawImage(box, *preview);
        }
    } else if (own.state == PictureCache::Shown::State::ready) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, own.image);
    } else {
        drawPicturePlaceholder(painter, box, own, item);
    }
    painter.restore();
}

// Expects the painter as drawPicture sets it up, turned and flipped about the picture's centre.
// Pen, font and scale are changed here without being put back; the caller's restore() does that.
void CanvasView::drawPicturePlaceholder(QPainter& painter, const QRectF& box, const PictureCache::Shown& shown,
                                        const JobItem& item)
{
    const QColor grey = CanvasStyle::secondary(palette());
    QColor wash = grey;
    wash.setAlphaF(0.2f);
    // While the picture loads, this wash is all there is.
    painter.fillRect(box, wash);
    if (shown.state == PictureCache::Shown::State::loading)
        return;
    // Crossed out, with the reason, so that the picture is not taken for an empty frame (or for
    // nothing at all) before the burn refuses it.
    QColor line = grey;
    line.setAlphaF(0.8f);
    painter.setPen(QPen(line, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    painter.drawLine(box.topLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomLeft());
    // The caption reads the right way round on a flipped picture.
    painter.scale(item.flipX ? -1 : 1, item.flipY ? -1 : 1);
    QFont font = painter.font();
    // A 10 point font becomes 8.5. The lower limit matters because setPointSizeF accepts only
    // sizes above zero.
    font.setPointSizeF(std::max(1.0, font.pointSizeF() * 0.85));
    painter.setFont(font);
    const QString caption = shown.state == PictureCache::Shown::State::tooLarge
                                ? CanvasLabels::tooLargePicture(shown.pixelSize)
                                : CanvasLabels::unreadablePicture();
    const QRectF textBox = QFontMetricsF(font).boundingRect(caption).adjusted(-4, -2, 4, 2);
    // boundingRect() is placed about the text's baseline, so only its size is of use; the box is
    // moved to the centre.
    QRectF placed = textBox;
    placed.moveCenter(QPointF(0, 0));
    painter.fillRect(placed, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(placed, Qt::AlignCenter, caption);
}

void CanvasView::drawPenPath(QPainter& painter, const BedMapping& map)
{
    const QColor orange = CanvasStyle::orange();
    const PenPoints& points = *model_.penPoints();
    // A copy, so the pointer's position can be added as a provisional last point: the line reaches
    // to the pointer, while the dots below mark only the points already set.
    PenPoints stroke = points;
    if (penHover_)
        stroke.push_back(*penHover_);
    // A single point makes no line, but its dot is still drawn.
    if (stroke.size() >= 2) {
        const Polyline line = Shapes::penLine(stroke, false, model_.penSmooth());
        QPolygonF view;
        view.reserve(qsizetype(line.points.size()));
        for (const Point2 point : line.points)
            view << map.viewPoint(point);
        painter.setPen(linePen(orange, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(view);
    }
    painter.setPen(linePen(orange, 1.5));
    for (std::size_t index = 0; index < points.size(); ++index) {
        // The start of the stroke stands out: white and of radius 5, where the other dots are
        // orange and of radius 3.5.
        const bool first = index == 0;
        painter.setBrush(first ? QColor(Qt::white) : orange);
        const double radius = first ? 5 : 3.5;
        painter.drawEllipse(map.viewPoint(points[index]), radius, radius);
    }
    painter.setBrush(Qt::NoBrush);
}

void CanvasView::drawHeadMark(QPainter& painter, const BedMapping& map)
{
    // The rotary surface is passed along only while the rotary is on. The position may be unknown,
    // and no mark is drawn then.
    const std::optional<Point2> head = CanvasLabels::headPosition(
        model_, model_.rotaryOn() ? std::optional(rotarySurfaceRect(model_)) : std::nullopt);
    if (!head)
        return;
    const QPointF at = map.viewPoint(*head);
    const QColor red = CanvasStyle::red();
    painter.setPen(linePen(CanvasStyle::faded(red, 0.8), 1));
    // The cross and the ring are measured in view points, so they keep their size at any zoom.
    painter.drawLine(at - QPointF(14, 0), at + QPointF(14, 0));
    painter.drawLine(at - QPointF(0, 14), at + QPointF(0, 14));
    painter.setPen(linePen(red, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(at, 6, 6);
}

void CanvasView::drawSelection(QPainter& painter, const BedMapping& map)
{
    // While an item's points are edited, its nodes stand in for the selection's frame.
    if (const std::optional<PointEditOverlay> overlay = pointOverlay()) {
        overlay->paint(painter, palette());
        return;
    }
    const std::optional<SelectionFrame> frame = selectionFrame();
    if (!frame)
        return;
    const QColor accent = CanvasStyle::accent(palette());
    // With several items selected, each gets its own frame under the common one. Up to
    // framesDrawnEachPass they are stroked on every paint; beyond that the kept picture is
    // cheaper.
    if (frame->multiple) {
        if (Selection::selectedIndices(model_).size() <= framesDrawnEachPass)
            drawSelectedFrames(painter, map);
        else
            painter.drawImage(QPointF(0, 0), selectedFramesLayer(map));
    }
    painter.setBrush(CanvasStyle::faded(accent, 0.04));
    painter.setPen(linePen(accent, 1, {4, 3}));
    // A polygon, not a rectangle, since the frame can be turned.
    painter.drawPolygon(frame->viewPolygon(map));
    drawHandles(painter, *frame, map);
}

void CanvasView::drawKnobSymbol(QPainter& painter, QPointF centre)
{
    // A clockwise circular arrow, bold, open at the top with its head on the left end. Drawn
    // rather than taken from the icon theme: at this size a theme icon turns to a smudge.
    constexpr double radius = 3.4;
    constexpr double startAngle = 60;  // Qt's degrees: anticlockwise from three o'clock
    constexpr double sweep = -285;     // clockwise on the screen
    const QRectF circle(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
    QPainterPath arc;
    // Without this move arcTo would first draw a line from the path's origin to the start of the
    // arc.
    arc.arcMoveTo(circle, startAngle);
    arc.arcTo(circle, startAngle, sweep);
    painter.save();
    QPen pen(CanvasStyle::accent(palette()), 1.6);
    // A flat cap ends the line exactly where the arrow head begins.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arc);

    // The head, pointing along the arc where it ends.
    const QPointF end = arc.currentPosition();
    // 60 - 285 = -225 degrees, the same as 135: the upper left of the circle.
    const double angle = qDegreesToRadians(startAngle + sweep);
    // For -225 degrees this gives about (0.71, -0.71), up and to the right, which is where a
    // clockwise arc is heading at the upper left.
    const QPointF along(std::sin(angle), std::cos(angle)); // clockwise tangent, y down
    const QPointF across(-along.y(), along.x());
    QPolygonF head;
    // The tip lies 2.6 points beyond the end of the arc, and the base is 4.8 points wide across
    // it.
    head << end + along * 2.6 << end + across * 2.4 << end - across * 2.4;
    painter.setPen(Qt::NoPen);
    painter.setBrush(CanvasStyle::accent(palette()));
    painter.drawPolygon(head);
    painter.restore();
}

void CanvasView::drawHandles(QPainter& painter, const SelectionFrame& frame, const BedMapping& map)
{
    const QColor accent = CanvasStyle::accent(palette());
    const double half = SelectionFrame::handleSize / 2;
    for (const SelectionFrame::Handle& handle : frame.handles(map)) {
        painter.save();
        painter.translate(handle.at);
        // The square turns about its own centre, so its sides stay parallel to those of a turned
        // frame.
        painter.rotate(-frame.rotation);
        painter.setPen(linePen(accent, 1.5));
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(-half, -half, SelectionFrame::handleSize, SelectionFrame::handleSize));
        // Restored before the knob is drawn, because the knob's place is given in view points.
        painter.restore();
        if (!handle.knob)
            continue;
        const double radius = SelectionFrame::knobSize / 2;
        const QRectF knob(*handle.knob - QPointF(radius, radius), QSizeF(SelectionFrame::knobSize, SelectionFrame::knobSize));
        // A corner radius of half the side makes the square a disc.
        CanvasStyle::drawMaterial(painter, knob, radius, palette());
        drawKnobSymbol(painter, *handle.knob);
    }
}

void CanvasView::drawRotateLabel(QPainter& painter)
{
    const QFont caption = CanvasStyle::captionFont(font());
    const QStaticText& text = staticText(CanvasLabels::rotationLabel(rotateLabel_->degrees), caption);
    const QSizeF size = text.size() + QSizeF(12, 4);
    // Up and to the right of the given point, so that the label does not cover it.
    const QPointF centre = rotateLabel_->at + QPointF(26, -18);
    const QRectF box(centre - QPointF(size.width() / 2, size.height() / 2), size);
    CanvasStyle::drawMaterial(painter, box, CanvasStyle::labelRadius, palette());
    painter.setFont(caption);
    painter.setPen(palette().color(QPalette::Text));
    drawCentred(painter, text, centre);
}

void CanvasView::drawMarquee(QPainter& painter)
{
    const QColor accent = CanvasStyle::accent(palette());
    painter.setBrush(CanvasStyle::faded(accent, 0.08));
    painter.setPen(linePen(accent, 1, {3, 3}));
    // The rectangle is in view points already. It is dereferenced unchecked, as is rotateLabel_
    // above; paintEvent tests both before calling.
    painter.drawRect(*marquee_);
    painter.setBrush(Qt::NoBrush);
}

void CanvasView::drawScrollBars(QPainter& painter)
{
    const ZoomPan::Thumbs thumbs = zoomPan_.thumbs();
    painter.setPen(Qt::NoPen);
    painter.setBrush(CanvasStyle::faded(CanvasStyle::secondary(palette()), 0.55));
    for (const QRectF& thumb : {thumbs.horizontal, thumbs.vertical}) {
        // Half the shorter side rounds the ends fully: a thumb of 80 by 6 gets a radius of 3. It
        // works the same for the upright one.
        const double radius = std::min(thumb.width(), thumb.height()) / 2;
        painter.drawRoundedRect(thumb, radius, radius);
    }
    painter.setBrush(Qt::NoBrush);
}

} // namespace kc
