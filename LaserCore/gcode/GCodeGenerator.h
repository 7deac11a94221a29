#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/geometry/Rect.h"
#include "LaserCore/gcode/GCodeEmitter.h"
#include "LaserCore/gcode/GCodeLines.h"
#include "LaserCore/gcode/GeneratedJob.h"
#include "LaserCore/gcode/ImageRasterPass.h"
#include "LaserCore/gcode/JobProblem.h"
#include "LaserCore/profiles/MachineProfile.h"

#include <QStringList>

#include <array>
#include <optional>
#include <stop_token>
#include <vector>

namespace kc {

template <typename ToBed>
class BedOutlines;
class ItemToBed;

// Turns a design into G-code for a GRBL laser: checks it, orders its layers, writes each item's
// moves through one GCodeEmitter and measures the result. A plain value built for each burn,
// export or estimate; it holds no state between calls.
class GCodeGenerator {
public:
    MachineProfile profile;
    double overscan = 2.5;        // mm that fill and raster lines run on at S0 past each end
    bool imageScanAlongY = false; // picture rows run along Y instead of X
    double rapidFeed = 6000;      // mm/min the estimate assumes for travel (never written)

    explicit GCodeGenerator(MachineProfile machine) : profile(std::move(machine)) {}

    // The order layers burn in: pictures, then fills, then lines.
    static constexpr std::array<LayerMode, 3> modeOrder{LayerMode::image, LayerMode::fill, LayerMode::line};

    // --- Checks (never throw, never change the design) ---

    // A layer that burns something may ask for at most this many passes. The layer row offers up
    // to 20; a file may hold any whole number, and every pass is written out in full.
    static constexpr int maxPasses = 1000;

    // The feeds (mm/min) a layer that burns something may ask for. The layer row offers 100 up to
    // the machine's maximum; a file may hold any number, and the controller needs a plain decimal.
    static constexpr double slowestFeed = 1;
    static constexpr double fastestFeed = 1000000;

    // Either one nothing-to-burn problem, or the items (in item order) that leave the work area or
    // have outline points the laser cannot reach, followed by the layers (in layer order) whose
    // speed lies outside slowestFeed … fastestFeed, whose hatch has no usable line interval or scan
    // angle, or that ask for more than maxPasses passes; empty when the design can be burned.
    std::vector<JobProblem> validate(const Document& document) const;

    // Conditions that do not stop a burn but would surprise the user.
    QStringList warnings(const Document& document) const;

    // --- The job ---

    // Throws GenerationError with the first problem when the design cannot be burned.
    GeneratedJob generate(const Document& document) const;

    // The run-on (mm) of fill and raster lines at `speed` mm/min: the braking distance with a
    // margin when the profile knows its acceleration (at least `overscan`, at most 30 mm),
    // otherwise `overscan`.
    double effectiveOverscan(double speed) const;

    // --- Outlines and vector passes ---

    // The item's outlines on the bed (rotation and flips applied). Depends only on the item.
    static std::vector<Polyline> paths(const JobItem& item);
    // The same, looking at `stop` as a shape's points are placed (a drawing may hold millions):
    // throws Cancelled once it is requested.
    static std::vector<Polyline> paths(const JobItem& item, const std::stop_token& stop);

    // The outlines with at least one point, inner ones before those around them, then nearest
    // start first.
    static std::vector<Polyline> cutOrder(const std::vector<Polyline>& outlines);

    // Each outline with points closer than `spacing` mm to the last kept one dropped.
    static std::vector<Polyline> thinned(const std::vector<Polyline>& outlines, double spacing);

    // Travels to each outline in cut order and follows it at S value `s` and `feed` mm/min.
    static void vectorPass(const std::vector<Polyline>& outlines, int s, double feed, GCodeEmitter& emitter);

    // --- Fill hatching ---

    // Sweeps parallel lines `layer.lineInterval` apart at `angleDegrees` over the closed
    // outlines and burns where a line is inside them (non-zero winding), with S0 run-ins.
    void hatch(const std::vector<Polyline>& outlines, const Layer& layer, double angleDegrees,
               GCodeEmitter& emitter) const;

    // The finest hatch interval (mm) used whatever the layer asks for: no control offers a finer
    // one, and a hostile file must not ask for billions of lines.
    static constexpr double finestHatchInterval = 0.01;

    // --- Framing, test run, burned bounds ---

    // What the design really burns; absent when nothing would burn.
    std::optional<Rect> burnedBounds(const Document& document) const;

    // A short job tracing the burned bounds: laser off at rapid speed, laser off at `feed`, or
    // a faint beam (at most 3 %) when `lowPowerPercent` is above 0. Empty when nothing burns.
    GCodeLines frame(const Document& document, std::optional<double> lowPowerPercent,
                     std::optional<double> feed) const;

    // The same job with the laser unable to fire: every M3/M4 becomes M5 and every S word S0,
    // in any spelling the controller accepts.
    static GCodeLines laserOff(const GCodeLines& lines);

    // --- Pictures (rows of the dithered picture) ---

    // Writes the picture's rows (or columns, with imageScanAlongY); throws GenerationError when
    // the picture cannot be decoded or is too large to raster. With `pictures` a job prepares and
    // dithers each picture once for all its passes and its burned bounds.
    void raster(const ImageContent& picture, const JobItem& item, const Layer& layer, GCodeEmitter& emitter,
                ImageRasterCache* pictures = nullptr) const;

    // The picture on the burn grid of `interval` mm with the bed rectangle it covers; absent when it
    // cannot be decoded.
    static std::optional<PreparedImage> preparedImage(const QByteArray& data, const ImageAdjustments& adjustments,
                                                      const JobItem& item, double interval);

    // Whitens the pixels outside the clip rings (bed coordinates) of a bitmap covering `rect`.
    static void maskOutsideClip(GrayBitmap& bitmap, const std::vector<Polyline>& clip, const Rect& rect);

    // The dark part of a picture after its clip and dithering; the item's bounds when the picture
    // cannot be prepared; absent when nothing is dark.
    std::optional<Rect> pictureBurnBounds(const QByteArray& data, const ImageAdjustments& adjustments,
                                          const JobItem& item, const Layer& layer,
                                          ImageRasterCache* pictures = nullptr) const;

private:
    // validate(); without `withOutlines` the outline points are left for the passes to check on
    // the outlines they build anyway (laying out a long text is the costly part of a job).
    std::vector<JobProblem> problems(const Document& document, bool withOutlines) const;
    // Whether every point is a number inside the work area (with a margin for rounding).
    bool reachable(const std::vector<Polyline>& outlines) const;
    bool reachable(const BedOutlines<ItemToBed>& outlines) const;
    // Whether every outline point of the item is reachable, without making its outlines when
    // they are its own shape paths.
    bool reachable(const JobItem& item) const;
    // The item's outlines, refused with unreachablePoints when reachable() fails.
    std::vector<Polyline> checkedPaths(const JobItem& item) const;
    // The document without its hidden items: the document itself when none is hidden, so that a
    // design of a hundred thousand outlines is not copied for nothing; otherwise the copy made
    // in `copy`.
    static const Document& burnableOf(const Document& document, std::optional<Document>& copy);
    void writeLayer(const Layer& layer, const std::vector<const JobItem*>& items, GCodeEmitter& emitter,
                    ImageRasterCache& pictures) const;
    void writeItem(const JobItem& item, const Layer& layer, GCodeEmitter& emitter, ImageRasterCache& pictures) const;
    // Room in the job's text for every pass of the layer over the items' outlines that are put
    // on the bed point by point, so that a large drawing's text is not copied as it grows.
    void reserveOutlines(const Layer& layer, const std::vector<const JobItem*>& items, GCodeEmitter& emitter) const;
    // The vector pass of the item's outlines; an item's own shape paths are put on the bed point
    // by point as they are written.
    void writeOutlines(const JobItem& item, int s, double feed, GCodeEmitter& emitter) const;
    void writeHatches(const JobItem& item, const Layer& layer, GCodeEmitter& emitter) const;
    std::optional<Rect> burnedBounds(const Document& document, ImageRasterCache* pictures) const;
    std::optional<Rect> burnedBounds(const JobItem& item, const Layer& layer, ImageRasterCache* pictures) const;
};

} // namespace kc
