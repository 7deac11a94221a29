#pragma once

#include "app/model/canvas/OutlineCache.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QPainterPath;

namespace kc {

// Outlines too costly to draw in the drawing pass, drawn on the worker threads into pictures.
//
// An outline of many thousands of crossing edges can take the raster engine seconds to fill, and
// a few million points seconds to stroke; drawn in the pass, that would hold the window each time
// the design is drawn. Such an outline is asked for here instead: the first time it is reported
// as not ready (the canvas shows a stand-in) while a worker draws it, and `renderReady` is sent
// once the picture can be shown.
//
// A picture is kept for a shape (an `OutlineCache` serial, so items of the same shape share it,
// a duplicate included), a style, a scale and a pixel ratio. It covers the part of the outline
// around the view (the whole outline unless zoomed in), in device pixels about the item's corner,
// so it is placed wherever the item goes. While a new scale is drawn, the latest picture of the
// same shape and style stands in, stretched. Pictures are kept while they fit a memory budget;
// drawings asked for and no longer wanted by the next pass are dropped before they start.
//
// One drawing runs at a time, below the window's priority. It draws its picture a band of rows
// at a time and looks between bands whether it is still wanted: a pass that no longer asks for
// it (its item deleted or changed, the view at another scale, the item out of view) stops it,
// and so does the cache going, which drops those waiting without waiting for any. A stopped
// drawing leaves no picture.
class OutlineRenders : public QObject {
    Q_OBJECT

public:
    // Bytes of pixels kept; beyond it the least recently shown pictures go.
    static constexpr qsizetype budget = qsizetype(256) * 1024 * 1024;
    // What drawing an outline may cost in the pass (see `costly`): a lattice of 20 crossing bars
    // filled across the bed, some tens of milliseconds on one core.
    static constexpr double passWork = 150e3;

    // Draws an outline given in millimetres about its item's corner; the painter maps them.
    // Called on a worker thread: it may read only what it holds.
    using Draw = std::function<void(QPainter& painter, const QPainterPath& outline)>;

    struct Request {
        std::shared_ptr<const OutlineCache::Entry> shape;
        quint64 serial = 0;   // the shape's `OutlineCache` serial
        quint64 style = 0;    // what `draw` does, as a number: part of the key
        Draw draw;
        double scale = 1;     // view points per millimetre
        double ratio = 1;     // device pixels per view point
        double tolerance = 0; // the level of detail, in millimetres
        QRect reach;          // the outline's device pixels about the item's corner
        QRect seen;           // the part of `reach` the view shows
        QRect around;         // the part of `reach` worth drawing: `seen` and what a pan reaches soon
    };

    // A picture to draw for an outline: `image` goes onto `at`, device pixels about the item's
    // corner; `exact` when it was drawn at the scale asked for (else it is stretched).
    struct Shown {
        QImage image;
        QRectF at;
        bool exact = false;
    };

    // What drawing an outline of `measure` in the pass is estimated to cost at `pixelsPerMm`
    // (device pixels), of which `seenShare` is in view over `seenRows` rows of pixels, filled or
    // only stroked; infinite for a deferred outline.
    static double estimatedWork(const OutlineCache::Measure& measure, double pixelsPerMm, double seenShare,
                                double seenRows, bool filled);
    // Whether that is more than the pass may spend (`passWork` unless set otherwise).
    bool costly(const OutlineCache::Measure& measure, double pixelsPerMm, double seenShare, double seenRows,
                bool filled) const
    {
        return estimatedWork(measure, pixelsPerMm, seenShare, seenRows, filled) > passWork_;
    }
    // Tests draw every outline in the pass (infinity) to compare the pictures with it.
    void setPassWork(double work) { passWork_ = work; }

    OutlineRenders();
    ~OutlineRenders() override;

    // The picture that covers what the view shows of the outline, when one is kept; otherwise
    // the drawing of it is started (once) and the nearest picture kept for it, if any, returned
    // stretched. Never draws on the calling thread.
    std::optional<Shown> shown(const Request& request);

    // Ends a drawing pass: drawings waiting to start that the pass did not ask for are dropped,
    // and the one under way stops at its next band when the pass did not ask for it.
    void endPass();

    // Blocks until the drawings started so far are done and kept (tests).
    void waitForRendering();

    // Drawings started since the cache was made (tests: a kept picture is not drawn again).
    int rendersStarted() const { return started_; }

signals:
    // One or more pictures have been drawn since the last pass.
    void renderReady();

private:
    struct Key {
        quint64 serial = 0;
        quint64 style = 0;
        double scale = 1;
        double ratio = 1;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, key.serial, key.style, key.scale, key.ratio);
        }
    };
    struct Look {
        quint64 serial = 0;
        quint64 style = 0;
        bool operator==(const Look&) const = default;
        friend size_t qHash(const Look& look, size_t seed = 0) noexcept
        {
            return qHashMulti(seed, look.serial, look.style);
        }
    };
    struct Picture {
        QImage image;
        QRect region; // device pixels about the corner
    };
    struct Work;
    struct Shared;

    void takeRendered();
    void startChain();
    static void runChain(const std::shared_ptr<Shared>& shared);

    QCache<Key, Picture> pictures_;
    QHash<Look, Key> latest_; // the newest picture's key of each shape and style
    QSet<Key> asked_;         // keys the current pass asked for
    std::shared_ptr<Shared> shared_;
    int started_ = 0;
    double passWork_ = passWork;
};

} // namespace kc
