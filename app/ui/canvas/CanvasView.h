#pragma once

#include "LaserCore/document/BoxHandle.h"
#include "LaserCore/geometry/Point2.h"
#include "app/model/canvas/BedMapping.h"
#include "app/model/canvas/GridSnap.h"
#include "app/model/canvas/OutlineCache.h"
#include "app/model/canvas/OutlineRenders.h"
#include "app/model/canvas/PictureCache.h"
#include "app/model/canvas/SelectionDrags.h"
#include "app/model/canvas/SelectionFrame.h"
#include "app/model/canvas/ZoomPan.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/PointEditing.h"
#include "app/ui/canvas/PointEditOverlay.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QStaticText>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace kc {

class CanvasKeyFilter;
class ZoomBar;

// The bed canvas: the laser's bed and the design at the window's scale, with the selection and
// its handles, the pen drawing, the laser head and the zoom controls. One widget paints it all
// and takes every pointer action on it; the zoom bar in its bottom-right corner is a child.
//
// A press belongs to the topmost element under the pointer (a scroll-bar thumb, a rotate knob, a
// handle, the selection frame, then the bed itself) and only that element's rules apply; an
// element's drag starts once the pointer has moved its minimum distance, and a release before
// that is a click.
class CanvasView final : public QWidget {
    Q_OBJECT

public:
    // The angle shown beside the pointer while the selection turns.
    struct RotateLabel {
        double degrees = 0;
        QPointF at;
    };
    // A burn preview for a picture item, or nothing (the picture then shows as itself).
    using BurnPreviews = std::function<std::optional<QImage>(const JobItem&)>;

    // `model` must outlive the view.
    explicit CanvasView(AppModel& model, QWidget* parent = nullptr);
    ~CanvasView() override;

    AppModel& model() const { return model_; }
    // The mapping of the view as it is laid out now.
    BedMapping mapping() const;
    const ZoomPan& zoomPan() const { return zoomPan_; }
    ZoomBar& zoomBar() const { return *zoomBar_; }

    void setZoom(double requested);
    void setPan(QPointF requested);

    // Where burn previews come from; none until a feature renders them.
    void setBurnPreviews(BurnPreviews previews);

    std::optional<QRectF> marquee() const { return marquee_; }
    std::optional<RotateLabel> rotateLabel() const { return rotateLabel_; }
    std::optional<Point2> penHover() const { return penHover_; }

    // The pen's keys: Return and keypad Enter finish the drawing as an open line, Escape drops
    // it. True when the key was the canvas's to take.
    bool handleKey(int key);
    bool takesKey(int key) const;

    // While an item's points are edited, keys go to point editing (unless a text field has the
    // focus); the hit radius under the pointer is 8 points at the current scale.
    bool pointEditingTakesKeys() const;
    bool handlePointKey(const PointKey& key);

    // The overlay over the item being point-edited, as the canvas shows it now; nothing while no
    // item is edited or the pen draws.
    std::optional<PointEditOverlay> pointOverlay();
    // The rubber band of a drag on the point-edit overlay, in view points.
    std::optional<QRectF> rubberBand() const { return pointBox_; }

    // Outlines too costly to draw in the pass, drawn on the worker threads.
    OutlineRenders& outlineRenders() { return renders_; }

    QSize sizeHint() const override { return {800, 600}; }
    QSize minimumSizeHint() const override { return {200, 150}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What a press landed on, topmost first.
    enum class Element { horizontalThumb, verticalThumb, points, knob, handle, frame, surface };
    enum class SurfaceDrag { select, move };

    struct Press {
        Element element = Element::surface;
        QPointF start;
        int clicks = 1;
        bool dragging = false;
        std::optional<SelectionFrame> frame; // the selection frame the press began on
        BoxHandle handle = BoxHandle::bottomLeft;
        QPointF barStart; // the pan when a thumb drag began
        std::optional<SurfaceDrag> surfaceDrag;
    };

    // --- input (CanvasViewInput.cpp) ---
    Press pressAt(QPointF point, int clicks) const;
    static double minimumDistance(Element element);
    void beginPress(QMouseEvent* event, int clicks);
    void dragChanged(QPointF location);
    void dragEnded();
    void clicked(const Press& press, QPointF location);
    void surfaceClicked(QPointF location, int clicks);
    void surfaceDragChanged(QPointF location);
    void pointsReleased(QPointF location);
    void focusForPointEditing();
    void hover(QPointF location);
    std::optional<QString> helpAt(QPointF point) const;
    GridSnap gridSnap() const;
    static bool held(Qt::KeyboardModifier modifier);
    bool penDrawing() const { return model_.penPoints().has_value(); }
    std::optional<SelectionFrame> selectionFrame() const;

    // --- drawing (CanvasViewPainting.cpp) ---
    // The bed alone, and the bed with the design over it: each drawn again only when what it
    // shows or the mapping changes. Everything else is drawn over them on every pass.
    struct Picture {
        QImage image;
        BedMapping map;
        QSize size;
        double ratio = 0;
        bool stale = true;

        bool current(const BedMapping& now, QSize nowSize, double nowRatio) const
        {
            return !stale && map == now && size == nowSize && ratio == nowRatio;
        }
        // A fresh image of the view's size when the old one does not fit; returns it.
        QImage& renew(const BedMapping& now, QSize nowSize, double nowRatio);
    };
    const QImage& bedLayer(const BedMapping& map);
    const QImage& designLayer(const BedMapping& map);
    // The frames of the selected items, each its own, when many are selected: drawn again only
    // when the design, the selection or the mapping changes, so that a pass over the canvas (a
    // hover, a drag of the view) does not draw thousands of frames anew.
    const QImage& selectedFramesLayer(const BedMapping& map);
    void drawSelectedFrames(QPainter& painter, const BedMapping& map);
    // Up to this many selected items have their frames drawn on every pass, smoothed.
    static constexpr std::size_t framesDrawnEachPass = 200;

    // How an item's outline is drawn: by its layer's colour, filled on a fill layer, dashed on a
    // layer that is switched off.
    struct OutlineStyle {
        enum Kind { line, filled, switchedOff };
        QColor colour;
        Kind kind = line;
    };
    // An item's outline drawn once, kept to be placed wherever the item goes.
    struct SpriteKey {
        quint64 shape = 0;
        int level = 0;
        QRgb colour = 0;
        int kind = 0;
        double scale = 1; // the mapping's: a zoom draws every item afresh
        double ratio = 1;
        bool operator==(const SpriteKey&) const = default;
        friend size_t qHash(const SpriteKey& key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.shape, key.level, key.colour, key.kind, key.scale, key.ratio);
        }
    };
    struct Sprite {
        QImage image;
        QPoint offset; // device pixels from the item's corner to the picture's top-left
    };
    // Any thread: reads only its arguments.
    static void drawOutline(QPainter& painter, const QPainterPath& outline, const OutlineStyle& style);
    // A costly outline: from its picture when one is drawn, else as a stand-in while it is.
    void drawCostlyOutline(QPainter& painter, const BedMapping& map, const JobItem& item, std::size_t index, const OutlineStyle& style,
                           const QRectF& reach, QPointF corner, const QRectF& visible);
    void drawStandIn(QPainter& painter, const BedMapping& map, const JobItem& item, const OutlineStyle& style);
    const Sprite& makeSprite(const SpriteKey& key, const QPainterPath& outline, const QRectF& reach);
    void drawBed(QPainter& painter, const BedMapping& map);
    void drawRotarySurface(QPainter& painter, const BedMapping& map, const Rect& surface);
    void drawItems(QPainter& painter, const BedMapping& map);
    void drawPicture(QPainter& painter, const BedMapping& map, const JobItem& item, bool layerOn);
    void drawPicturePlaceholder(QPainter& painter, const QRectF& box, const PictureCache::Shown& shown,
                                const JobItem& item);
    void drawPenPath(QPainter& painter, const BedMapping& map);
    void drawHeadMark(QPainter& painter, const BedMapping& map);
    void drawSelection(QPainter& painter, const BedMapping& map);
    void drawHandles(QPainter& painter, const SelectionFrame& frame, const BedMapping& map);
    void drawRotateLabel(QPainter& painter);
    void drawMarquee(QPainter& painter);
    void drawScrollBars(QPainter& painter);
    const QStaticText& staticText(const QString& text, const QFont& font);
    void drawKnobSymbol(QPainter& painter, QPointF centre);

    void placeZoomBar();
    void zoomChanged();
    void modelChanged(AppModel::Field field);
    void installKeyFilter();

    AppModel& model_;
    ZoomPan zoomPan_;
    SelectionDrags drags_;
    OutlineCache outlines_;
    PictureCache pictures_;
    OutlineRenders renders_;
    BurnPreviews burnPreviews_;
    ZoomBar* zoomBar_ = nullptr;
    CanvasKeyFilter* keyFilter_ = nullptr;

    std::optional<Press> press_;
    std::optional<QPointF> panDragAt_; // a middle or extra button drag, its last point
    std::optional<QRectF> marquee_;
    std::optional<RotateLabel> rotateLabel_;
    std::optional<Point2> penHover_;
    PointDrag pointDrag_;
    std::optional<QRectF> pointBox_;
    double pinchMagnification_ = 1;

    QHash<QString, QStaticText> texts_;
    Picture bedLayer_;
    Picture layer_;
    Picture selectedFrames_;
    QCache<SpriteKey, Sprite> sprites_{qsizetype(64) * 1024 * 1024}; // bytes of pixels
    double lastItemsScale_ = 0;
};

} // namespace kc
