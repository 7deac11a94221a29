#pragma once

#include "LaserCore/document/ImageAdjustments.h"
#include "LaserCore/document/JobItem.h"
#include "LaserCore/document/Layer.h"
#include "LaserCore/gcode/BurnGrid.h"
#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/geometry/Rect.h"
#include "LaserCore/imaging/GrayBitmap.h"
#include "LaserCore/imaging/PictureDecoder.h"

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kc {

class GCodeEmitter;

// A picture resampled to the burn grid, one pixel per line interval, and the bed rectangle it
// covers. Row 0 lies along the rectangle's top edge.
struct PreparedImage {
    GrayBitmap bitmap;
    Rect rect;

    bool operator==(const PreparedImage&) const = default;
};

// The steps of engraving a picture line by line: preparing it on the burn grid, masking it with
// its clip, and writing its rows (or columns) as runs of laser power.
namespace ImageRasterPass {

// Pictures are never rastered finer than this (mm): a finer line interval asks for more pixels
// than a diode's spot can show.
inline constexpr double finestInterval = 0.05;

// The row pitch of a picture for a layer's line interval.
double pictureInterval(double lineInterval);

// How many pixels the prepared picture of `item` has at `interval`, counted before anything is
// decoded; saturates instead of overflowing.
std::int64_t preparedPixelCount(const JobItem& item, double interval);

// The picture on its burn grid: the frame's grid, or for a turned or flipped item the grid over
// its bounds sampled back into the picture (white outside it). Absent when the picture cannot be
// decoded or the grid is beyond GrayBitmap::maxPixelCount.
std::optional<PreparedImage> prepare(const QByteArray& data, const ImageAdjustments& adjustments,
                                     const JobItem& item, double interval);

// Whitens every pixel whose centre lies outside the clip rings (even-odd rule). Outlines of two
// points or fewer are no rings; a clip without any ring whitens the whole picture.
void maskOutsideClip(GrayBitmap& bitmap, const std::vector<Polyline>& clip, const Rect& rect);

// The part of a dithered picture that holds dark pixels; rows are `interval` apart. Absent when
// every pixel is white.
std::optional<Rect> darkBounds(const PreparedImage& dithered, double interval);

// Where and how fast the head may run while rastering.
struct Motion {
    double overscan = 2.5;   // mm of S0 run-in and run-out at each end of a row
    bool alongY = false;     // rows run along Y
    double workWidth = 0;    // run-ins and run-outs stay within 0 … workWidth in X
    double workHeight = 0;   // and within 0 … workHeight in Y
};

// Writes the rows of a dithered picture over `rect` through the emitter at the layer's speed and
// powers.
void writeRows(const BurnGrid& grid, const Rect& rect, const Layer& layer, const Motion& motion,
               GCodeEmitter& emitter);

} // namespace ImageRasterPass

// The pictures of one job, each prepared, clipped and dithered once and then shared by every pass
// of its layer and by the job's burned bounds. Pixels can be dropped once a layer is written; the
// burned bounds are kept.
class ImageRasterCache {
public:
    // tooLarge: the raster would need too many pixels; overBudget: the picture itself stores too
    // many to be decoded.
    enum class Status { ready, undecodable, tooLarge, overBudget };

    struct Picture {
        Status status = Status::undecodable;
        QSize pixels;                     // the picture's own size, only when overBudget
        PictureDecoder::Refusal refusal = PictureDecoder::Refusal::tooLarge; // why, only when overBudget
        BurnGrid grid;                    // the dithered pixels, only when ready
        Rect rect;                        // the bed rectangle the grid covers
        std::optional<Rect> darkBounds;   // only when ready and something is dark
    };

    ImageRasterCache();
    ~ImageRasterCache();
    ImageRasterCache(const ImageRasterCache&) = delete;
    ImageRasterCache& operator=(const ImageRasterCache&) = delete;

    // The picture item dithered for the layer, with its pixels.
    const Picture& dithered(const JobItem& item, const Layer& layer);
    // The same without insisting on the pixels (they may have been released).
    const Picture& measured(const JobItem& item, const Layer& layer);

    void releasePixels();

    // The picture prepared, clipped and dithered, without any cache.
    static Picture make(const QByteArray& data, const ImageAdjustments& adjustments, const JobItem& item,
                        const Layer& layer);

private:
    struct Slot;
    Slot& slotFor(const JobItem& item, const Layer& layer);

    std::vector<std::unique_ptr<Slot>> slots_;
};

} // namespace kc
