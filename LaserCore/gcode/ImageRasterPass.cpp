#include "LaserCore/gcode/ImageRasterPass.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/gcode/GCodeEmitter.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/gcode/GenerationError.h"
#include "LaserCore/imaging/Dither.h"
#include "LaserCore/imaging/PictureDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kc {

namespace ImageRasterPass {

namespace {

// Pixels along a side of `length` mm at `interval`: the nearest whole number, at least one.
int pixelsAlong(double length, double interval)
{
    return std::max(1, saturatingRound<int>(length / interval));
}

std::int64_t product(int a, int b) { return static_cast<std::int64_t>(a) * b; }

// `value` within 0 … limit (the lower bound wins for a negative limit).
double withinTravel(double value, double limit) { return std::max(0.0, std::min(value, limit)); }

// An index derived from a coordinate, when it lands on 0 … count − 1.
std::optional<int> indexWithin(double value, int count)
{
    if (!(value >= 0) || !(value < count))
        return std::nullopt;
    return static_cast<int>(value);
}

GrayBitmap sampledOntoBounds(const GrayBitmap& frameBitmap, const JobItem& item, const Rect& q, int width,
                             int height, double interval)
{
    GrayBitmap result(width, height, std::uint8_t{255});
    const double theta = item.rotation * std::numbers::pi / 180.0;
    const double cosine = std::cos(theta);
    const double sine = std::sin(theta);
    const Point2 centre = item.frame().center();
    for (int r = 0; r < height; ++r) {
        const double py = q.maxY() - interval * (r + 0.5);
        for (int c = 0; c < width; ++c) {
            const double px = q.minX() + interval * (c + 0.5);
            // Back into the frame: turned by −rotation about the centre, then the flips.
            const double dx = px - centre.x;
            const double dy = py - centre.y;
            double ex = dx * cosine + dy * sine;
            double ey = -dx * sine + dy * cosine;
            if (item.flipX)
                ex = -ex;
            if (item.flipY)
                ey = -ey;
            const std::optional<int> column =
                indexWithin(std::floor((ex + item.width / 2) / interval), frameBitmap.width);
            const std::optional<int> row =
                indexWithin(std::floor((item.height / 2 - ey) / interval), frameBitmap.height);
            if (column && row)
                result.at(c, r) = frameBitmap.at(*column, *row);
        }
    }
    return result;
}

// S value of each gray level: white never burns; gray levels scale between the minimum and the
// full power; every other method burns its dark dots at full power.
std::array<int, 256> powerTable(const Layer& layer, const GCodeEmitter& emitter)
{
    const int most = emitter.sValue(layer.powerPercent);
    const int least = emitter.sValue(layer.minPowerPercent);
    std::array<int, 256> table{};
    for (int level = 0; level < 255; ++level) {
        if (layer.dither != DitherMethod::grayscale) {
            table[level] = most;
            continue;
        }
        const double darkness = roundHalfAwayFromZero(1000 * (1 - level / 255.0)) / 1000;
        table[level] = least + static_cast<int>(std::trunc(darkness * (most - least)));
    }
    table[255] = 0;
    return table;
}

// One line of pixels in the order the head crosses them. Stop k of `stops` is where pixel k
// begins along the line; `place` turns a position along the line into a bed point.
template <typename Place>
void writeLine(const std::vector<int>& powers, int first, int last, const GCodeEmitter::Stops& stops, double runOn,
               double limit, double speed, Place place, GCodeEmitter& emitter)
{
    const double direction = stops.step() > 0 ? 1.0 : -1.0;
    emitter.travel(place(withinTravel(stops.value(first) - direction * runOn, limit)));
    emitter.cutTo(stops, first, 0, speed);
    int k = first;
    while (k <= last) {
        int next = k + 1;
        while (next <= last && powers[next] == powers[k])
            ++next;
        // White gaps inside the line are cut at S0 so the head keeps its speed.
        emitter.cutTo(stops, next, powers[k], speed);
        k = next;
    }
    emitter.cut(place(withinTravel(stops.value(last + 1) + direction * runOn, limit)), 0, speed);
}

// First and last index with power; false when the line burns nothing.
bool burningSpan(const std::vector<int>& powers, int& first, int& last)
{
    const auto isBurning = [](int power) { return power > 0; };
    const auto begin = std::find_if(powers.begin(), powers.end(), isBurning);
    if (begin == powers.end())
        return false;
    const auto end = std::find_if(powers.rbegin(), powers.rend(), isBurning);
    first = static_cast<int>(begin - powers.begin());
    last = static_cast<int>(powers.rend() - end) - 1;
    return true;
}

// An upper bound of the lines a line of pixels writes: the travel, the S0 run-in, one cut per run
// of equal values and the S0 run-out; none when it is all white.
std::size_t linesFor(const std::uint8_t* pixels, int count, std::ptrdiff_t step)
{
    int first = 0;
    while (first < count && pixels[first * step] == 255)
        ++first;
    if (first == count)
        return 0;
    int last = count - 1;
    while (pixels[last * step] == 255)
        --last;
    std::size_t runs = 1;
    for (int k = first + 1; k <= last; ++k)
        runs += pixels[k * step] != pixels[(k - 1) * step];
    return runs + 3;
}

// Room for the whole picture in the job's text at once: a photo writes millions of lines, and
// growing the buffer step by step would copy them again and again.
void reserveFor(const BurnGrid& grid, bool alongY, GCodeEmitter& emitter)
{
    std::size_t lines = 0;
    if (!alongY) {
        std::vector<std::uint8_t> scratch(grid.rowScratchSize());
        for (int r = 0; r < grid.height(); ++r)
            lines += linesFor(grid.row(r, scratch.data()), grid.width(), 1);
    } else {
        std::vector<std::uint8_t> column(static_cast<std::size_t>(grid.height()));
        for (int c = 0; c < grid.width(); ++c) {
            grid.column(c, column.data());
            lines += linesFor(column.data(), grid.height(), 1);
        }
    }
    // Reserved pages that stay unused are never touched, so generous room costs address space
    // only; it leaves space for the job's closing lines and later layers, whose growth would
    // otherwise copy the whole job once more.
    constexpr std::size_t generousBytesPerLine = 24;
    const std::size_t room = lines + lines / 4 + 1024;
    emitter.reserve(emitter.lines().size() + room, emitter.lines().byteCount() + room * generousBytesPerLine);
}

void reverseSpan(std::vector<int>& powers, int& first, int& last)
{
    std::reverse(powers.begin(), powers.end());
    const int count = static_cast<int>(powers.size());
    const int reversedFirst = count - 1 - last;
    last = count - 1 - first;
    first = reversedFirst;
}

} // namespace

double pictureInterval(double lineInterval)
{
    // Not a number falls back to the finest interval too.
    return lineInterval > finestInterval ? lineInterval : finestInterval;
}

std::int64_t preparedPixelCount(const JobItem& item, double interval)
{
    const std::int64_t frame = product(pixelsAlong(item.width, interval), pixelsAlong(item.height, interval));
    if (!item.isTransformed())
        return frame;
    const Rect q = item.bounds();
    return std::max(frame, product(pixelsAlong(q.width, interval), pixelsAlong(q.height, interval)));
}

std::optional<PreparedImage> prepare(const QByteArray& data, const ImageAdjustments& adjustments,
                                     const JobItem& item, double interval)
{
    if (preparedPixelCount(item, interval) > GrayBitmap::maxPixelCount)
        return std::nullopt;
    const int columns = pixelsAlong(item.width, interval);
    const int rows = pixelsAlong(item.height, interval);
    std::optional<GrayBitmap> frameBitmap = GrayBitmap::decode(data, columns, rows, adjustments);
    if (!frameBitmap)
        return std::nullopt;
    if (!item.isTransformed())
        return PreparedImage{std::move(*frameBitmap), item.frame()};
    const Rect q = item.bounds();
    const int width = pixelsAlong(q.width, interval);
    const int height = pixelsAlong(q.height, interval);
    return PreparedImage{sampledOntoBounds(*frameBitmap, item, q, width, height, interval), q};
}

void maskOutsideClip(GrayBitmap& bitmap, const std::vector<Polyline>& clip, const Rect& rect)
{
    const int width = bitmap.width;
    const int height = bitmap.height;
    if (width <= 0 || height <= 0)
        return;
    std::vector<const Polyline*> rings;
    for (const Polyline& outline : clip) {
        // Every outline of three or more points is a ring, closed or not.
        if (outline.points.size() > 2)
            rings.push_back(&outline);
    }
    const double pixelWidth = rect.width / width;
    const double pixelHeight = rect.height / height;
    std::vector<double> crossings;
    std::vector<std::uint8_t> inside(static_cast<std::size_t>(width));
    for (int r = 0; r < height; ++r) {
        const double y = rect.maxY() - (r + 0.5) * pixelHeight;
        crossings.clear();
        for (const Polyline* ring : rings) {
            const std::vector<Point2>& points = ring->points;
            for (std::size_t j = 0; j < points.size(); ++j) {
                const Point2 a = points[j];
                const Point2 b = points[(j + 1) % points.size()];
                if ((y < a.y) == (y < b.y))
                    continue;
                const double x = a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y);
                // Coordinates that are not numbers cannot be ordered and mark nothing.
                if (std::isfinite(x))
                    crossings.push_back(x);
            }
        }
        std::sort(crossings.begin(), crossings.end());
        std::fill(inside.begin(), inside.end(), std::uint8_t{0});
        for (std::size_t p = 0; p + 1 < crossings.size(); p += 2) {
            const double from = std::ceil((crossings[p] - rect.minX()) / pixelWidth - 0.5);
            const double to = std::floor((crossings[p + 1] - rect.minX()) / pixelWidth - 0.5);
            if (!(from <= to) || to < 0 || from > width - 1)
                continue;
            const int begin = static_cast<int>(std::max(from, 0.0));
            const int end = static_cast<int>(std::min(to, double(width - 1)));
            std::fill(inside.begin() + begin, inside.begin() + end + 1, std::uint8_t{1});
        }
        std::uint8_t* row = bitmap.pixels.data() + static_cast<std::ptrdiff_t>(r) * width;
        for (int c = 0; c < width; ++c) {
            if (!inside[c])
                row[c] = 255;
        }
    }
}

std::optional<Rect> darkBounds(const PreparedImage& dithered, double interval)
{
    const GrayBitmap& bitmap = dithered.bitmap;
    int c0 = bitmap.width, c1 = -1, r0 = bitmap.height, r1 = -1;
    const auto isDark = [](std::uint8_t value) { return value != 255; };
    for (int r = 0; r < bitmap.height; ++r) {
        const std::uint8_t* begin = bitmap.pixels.data() + static_cast<std::ptrdiff_t>(r) * bitmap.width;
        const std::uint8_t* end = begin + bitmap.width;
        const std::uint8_t* firstDark = std::find_if(begin, end, isDark);
        if (firstDark == end)
            continue;
        const auto lastDark = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(firstDark), isDark);
        c0 = std::min(c0, static_cast<int>(firstDark - begin));
        c1 = std::max(c1, static_cast<int>(lastDark.base() - begin) - 1);
        r0 = std::min(r0, r);
        r1 = r;
    }
    if (c1 < 0)
        return std::nullopt;
    const Rect& q = dithered.rect;
    const double columnWidth = q.width / bitmap.width;
    // Rows are measured with the row pitch of rows along X, whatever the scan direction.
    return Rect(q.minX() + c0 * columnWidth, q.minY() + q.height - (r1 + 1) * interval,
                (c1 - c0 + 1) * columnWidth, (r1 - r0 + 1) * interval);
}

void writeRows(const BurnGrid& grid, const Rect& q, const Layer& layer, const Motion& motion, GCodeEmitter& emitter)
{
    const int width = grid.width();
    const int height = grid.height();
    if (width <= 0 || height <= 0)
        return;
    reserveFor(grid, motion.alongY, emitter);
    const std::array<int, 256> power = powerTable(layer, emitter);
    const double interval = pictureInterval(layer.lineInterval);
    const double speed = layer.speed;
    bool flag = true;
    std::vector<int> powers;
    int first = 0, last = 0;

    if (!motion.alongY) {
        const double columnWidth = q.width / width;
        const GCodeEmitter::Stops rightwards(false, q.minX(), columnWidth, width);
        const GCodeEmitter::Stops leftwards(false, q.maxX(), -columnWidth, width);
        powers.resize(static_cast<std::size_t>(width));
        std::vector<std::uint8_t> scratch(grid.rowScratchSize());
        for (int r = 0; r < height; ++r) {
            const std::uint8_t* row = grid.row(r, scratch.data());
            for (int c = 0; c < width; ++c)
                powers[c] = power[row[c]];
            if (!burningSpan(powers, first, last))
                continue;
            const double y = q.minY() + q.height - (r + 0.5) * interval;
            const auto place = [y](double x) { return Point2{x, y}; };
            if (flag || !layer.bidirectional) {
                writeLine(powers, first, last, rightwards, motion.overscan, motion.workWidth, speed, place, emitter);
            } else {
                reverseSpan(powers, first, last);
                writeLine(powers, first, last, leftwards, motion.overscan, motion.workWidth, speed, place, emitter);
            }
            flag = !flag;
        }
        return;
    }

    const double rowHeight = q.height / height;
    const GCodeEmitter::Stops upwards(true, q.minY(), rowHeight, height);
    const GCodeEmitter::Stops downwards(true, q.maxY(), -rowHeight, height);
    powers.resize(static_cast<std::size_t>(height));
    std::vector<std::uint8_t> column(static_cast<std::size_t>(height));
    for (int c = 0; c < width; ++c) {
        grid.column(c, column.data());
        for (int r = 0; r < height; ++r)
            powers[r] = power[column[r]];
        if (!burningSpan(powers, first, last))
            continue;
        const double x = q.minX() + (c + 0.5) * q.width / width;
        const auto place = [x](double y) { return Point2{x, y}; };
        // Without bidirectional every column runs from the top down; with it the first burning
        // column runs upwards.
        if (layer.bidirectional && flag) {
            reverseSpan(powers, first, last);
            writeLine(powers, first, last, upwards, motion.overscan, motion.workHeight, speed, place, emitter);
        } else {
            writeLine(powers, first, last, downwards, motion.overscan, motion.workHeight, speed, place, emitter);
        }
        flag = !flag;
    }
}

} // namespace ImageRasterPass

struct ImageRasterCache::Slot {
    JobItem item;
    double interval = 0;
    DitherMethod dither = DitherMethod::stucki;
    int threshold = 0;
    Picture picture;
    bool made = false;
    bool pixelsReleased = false;
};

ImageRasterCache::ImageRasterCache() = default;
ImageRasterCache::~ImageRasterCache() = default;

ImageRasterCache::Picture ImageRasterCache::make(const QByteArray& data, const ImageAdjustments& adjustments,
                                                 const JobItem& item, const Layer& layer)
{
    Picture result;
    const double interval = ImageRasterPass::pictureInterval(layer.lineInterval);
    if (ImageRasterPass::preparedPixelCount(item, interval) > GrayBitmap::maxPixelCount) {
        result.status = Status::tooLarge;
        return result;
    }
    // Read from the header: such a picture is never decoded.
    if (const std::optional<PictureDecoder::OversizedPicture> refused = PictureDecoder::refusal(data)) {
        result.status = Status::overBudget;
        result.pixels = refused->size;
        result.refusal = refused->why;
        return result;
    }
    std::optional<PreparedImage> prepared = ImageRasterPass::prepare(data, adjustments, item, interval);
    if (!prepared) {
        result.status = Status::undecodable;
        return result;
    }
    if (const std::optional<std::vector<Polyline>> clip = item.clipOnBed())
        ImageRasterPass::maskOutsideClip(prepared->bitmap, *clip, prepared->rect);
    const auto threshold = static_cast<std::uint8_t>(std::clamp(layer.threshold, 0, 255));
    prepared->bitmap = Dither::apply(layer.dither, std::move(prepared->bitmap), threshold);
    result.status = Status::ready;
    result.darkBounds = ImageRasterPass::darkBounds(*prepared, interval);
    result.grid = BurnGrid(std::move(prepared->bitmap));
    result.rect = prepared->rect;
#if defined(__GLIBC__)
    // The decoder's working planes and the byte-per-pixel grid are free now, but the allocator
    // keeps freed blocks of their size for reuse; the job's text, the largest thing it will hold,
    // is about to grow, so they go back to the system first.
    malloc_trim(0);
#endif
    return result;
}

ImageRasterCache::Slot& ImageRasterCache::slotFor(const JobItem& item, const Layer& layer)
{
    const double interval = ImageRasterPass::pictureInterval(layer.lineInterval);
    for (const std::unique_ptr<Slot>& slot : slots_) {
        // The identifier finds the slot; the rest makes sure a document with repeated
        // identifiers never shares one picture between two different items.
        if (slot->item.id == item.id && slot->interval == interval && slot->dither == layer.dither
            && slot->threshold == layer.threshold && slot->item == item)
            return *slot;
    }
    auto slot = std::make_unique<Slot>();
    slot->item = item;
    slot->interval = interval;
    slot->dither = layer.dither;
    slot->threshold = layer.threshold;
    slots_.push_back(std::move(slot));
    return *slots_.back();
}

const ImageRasterCache::Picture& ImageRasterCache::dithered(const JobItem& item, const Layer& layer)
{
    Slot& slot = slotFor(item, layer);
    if (!slot.made || slot.pixelsReleased) {
        const ImageContent* content = std::get_if<ImageContent>(&item.content);
        slot.picture = content ? make(content->data, content->adjustments, item, layer) : Picture{};
        slot.made = true;
        slot.pixelsReleased = false;
    }
    return slot.picture;
}

const ImageRasterCache::Picture& ImageRasterCache::measured(const JobItem& item, const Layer& layer)
{
    Slot& slot = slotFor(item, layer);
    if (!slot.made)
        return dithered(item, layer);
    return slot.picture;
}

void ImageRasterCache::releasePixels()
{
    for (const std::unique_ptr<Slot>& slot : slots_) {
        if (!slot->made || slot->picture.status != Status::ready)
            continue;
        slot->picture.grid = BurnGrid();
        slot->pixelsReleased = true;
    }
}

} // namespace kc

// The generator's picture operations, built on the steps above.
namespace kc {

namespace {

const ImageRasterCache::Picture& pictureFor(const ImageContent& picture, const JobItem& item, const Layer& layer,
                                            ImageRasterCache* pictures, std::optional<ImageRasterCache::Picture>& own,
                                            bool needPixels)
{
    const ImageContent* content = std::get_if<ImageContent>(&item.content);
    // The cache knows a picture by its item, so it serves only the item's own picture.
    if (pictures && content && content->data == picture.data && content->adjustments == picture.adjustments)
        return needPixels ? pictures->dithered(item, layer) : pictures->measured(item, layer);
    own = ImageRasterCache::make(picture.data, picture.adjustments, item, layer);
    return *own;
}

} // namespace

void GCodeGenerator::raster(const ImageContent& picture, const JobItem& item, const Layer& layer,
                            GCodeEmitter& emitter, ImageRasterCache* pictures) const
{
    std::optional<ImageRasterCache::Picture> own;
    const ImageRasterCache::Picture& prepared = pictureFor(picture, item, layer, pictures, own, true);
    switch (prepared.status) {
    case ImageRasterCache::Status::undecodable:
        throw GenerationError(JobProblem::imageDecodeFailed(item.name));
    case ImageRasterCache::Status::tooLarge:
        throw GenerationError(JobProblem::imageTooLarge(item.name));
    case ImageRasterCache::Status::overBudget:
        throw GenerationError(JobProblem::imageOverBudget(item.name, prepared.pixels, prepared.refusal));
    case ImageRasterCache::Status::ready:
        break;
    }
    ImageRasterPass::Motion motion;
    motion.overscan = effectiveOverscan(layer.speed);
    motion.alongY = imageScanAlongY;
    motion.workWidth = profile.workWidth;
    motion.workHeight = profile.workHeight;
    ImageRasterPass::writeRows(prepared.grid, prepared.rect, layer, motion, emitter);
}

std::optional<PreparedImage> GCodeGenerator::preparedImage(const QByteArray& data, const ImageAdjustments& adjustments,
                                                           const JobItem& item, double interval)
{
    return ImageRasterPass::prepare(data, adjustments, item, interval);
}

void GCodeGenerator::maskOutsideClip(GrayBitmap& bitmap, const std::vector<Polyline>& clip, const Rect& rect)
{
    ImageRasterPass::maskOutsideClip(bitmap, clip, rect);
}

std::optional<Rect> GCodeGenerator::pictureBurnBounds(const QByteArray& data, const ImageAdjustments& adjustments,
                                                      const JobItem& item, const Layer& layer,
                                                      ImageRasterCache* pictures) const
{
    std::optional<ImageRasterCache::Picture> own;
    const ImageRasterCache::Picture& prepared =
        pictureFor(ImageContent{data, adjustments}, item, layer, pictures, own, false);
    // A picture that cannot be prepared still has a place: its item's bounds.
    if (prepared.status != ImageRasterCache::Status::ready)
        return item.bounds();
    return prepared.darkBounds;
}

} // namespace kc
