#include "LaserCore/imaging/Trace.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/imaging/GrayBitmap.h"
#include "LaserCore/imaging/PictureDecoder.h"
#include "LaserCore/imaging/PictureToolsSupport.h"

#include <QImage>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kc::Trace {

namespace {

QString failureSentence(Failure::Kind kind)
{
    switch (kind) {
    case Failure::Kind::unreadable:
        return QStringLiteral("Couldn't read the image.");
    case Failure::Kind::nothingFound:
        return QStringLiteral("Couldn't find any shapes to trace in this image.");
    }
    return QStringLiteral("Couldn't read the image.");
}

// Contour detection works on at most this many pixels along the longer side.
constexpr int detectionSize = 1024;
// Tones are pushed apart about mid-gray before the picture is split into dark and light. The
// split lies at the pivot itself, so the boost moves no pixel across it: mid-gray is the line
// between shape and background, and the boost only saturates the tones on either side.
constexpr double contrastBoost = 1.5;
constexpr double contrastPivot = 127.5;
// Simplification tolerance, in picture widths.
constexpr double simplifyTolerance = 0.0008;
// Silhouettes keep fairly small pieces, like outlines at this detail.
constexpr double silhouetteDetail = 0.2;

// Light artwork on transparency: share of transparent pixels, their alpha limit, and the mean
// lightness of the rest above which the artwork is read inverted.
constexpr double lightArtworkTransparentShare = 0.05;
constexpr int lightArtworkTransparentAlpha = 23;
constexpr double lightArtworkLightness = 0.6;
// Silhouette: more opaque than this is subject; with white as background, no channel above this
// is needed as well.
constexpr int silhouetteAlpha = 24;
constexpr int silhouetteNearWhite = 234;

Polyline closedOutline(std::vector<Point2> points)
{
    Polyline outline;
    outline.points = std::move(points);
    outline.closed = true;
    return outline;
}

// The picture as premultiplied RGBA: the layout the light-artwork and silhouette rules read.
QImage premultipliedRGBA(const QImage& picture) { return picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied); }

double weighedLightness(const uchar* pixel) { return 0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2]; }

// Light strokes on a mostly transparent background read as dark strokes on white; nothing when
// the picture is not such artwork.
std::optional<QImage> invertedLightArtwork(const QImage& picture)
{
    const QImage rgba = premultipliedRGBA(picture);
    if (rgba.isNull())
        return std::nullopt;
    std::int64_t transparent = 0;
    double weight = 0;
    double lightness = 0;
    for (int row = 0; row < rgba.height(); ++row) {
        const uchar* pixel = rgba.constScanLine(row);
        for (int column = 0; column < rgba.width(); ++column, pixel += 4) {
            const int alpha = pixel[3];
            if (alpha <= lightArtworkTransparentAlpha) {
                ++transparent;
                continue;
            }
            weight += alpha / 255.0;
            lightness += std::min(1.0, weighedLightness(pixel) / alpha) * alpha / 255.0;
        }
    }
    const double pixelCount = double(rgba.width()) * rgba.height();
    if (!(transparent > lightArtworkTransparentShare * pixelCount && weight > 0 && lightness / weight > lightArtworkLightness))
        return std::nullopt;

    QImage gray(rgba.size(), QImage::Format_Grayscale8);
    if (gray.isNull())
        return std::nullopt;
    for (int row = 0; row < rgba.height(); ++row) {
        const uchar* pixel = rgba.constScanLine(row);
        uchar* out = gray.scanLine(row);
        for (int column = 0; column < rgba.width(); ++column, pixel += 4)
            out[column] = static_cast<uchar>(std::clamp(saturatingRound<int>(255 - weighedLightness(pixel)), 0, 255));
    }
    return gray;
}

// The picture drawn on white at its own size, as gray.
std::optional<QImage> onWhite(const QImage& picture)
{
    const std::optional<GrayBitmap> gray = GrayBitmap::render(picture, picture.width(), picture.height());
    if (!gray)
        return std::nullopt;
    QImage image = gray->image();
    if (image.isNull())
        return std::nullopt;
    return image;
}

// The picture split into dark shapes (255) on a light background (0), ready for contour
// detection: reduced to the detection size, then its contrast boosted about mid-gray.
cv::Mat darkShapes(const QImage& gray)
{
    const cv::Mat view = PictureToolsSupport::grayView(gray);
    cv::Mat reduced;
    const int longer = std::max(view.cols, view.rows);
    if (longer > detectionSize) {
        const double scale = double(detectionSize) / longer;
        const cv::Size size(std::max(1, saturatingRound<int>(view.cols * scale)), std::max(1, saturatingRound<int>(view.rows * scale)));
        cv::resize(view, reduced, size, 0, 0, cv::INTER_AREA);
    } else {
        reduced = view.clone();
    }
    cv::Mat boosted;
    reduced.convertTo(boosted, CV_8U, contrastBoost, contrastPivot * (1 - contrastBoost));
    cv::Mat shapes;
    cv::threshold(boosted, shapes, contrastPivot, 255, cv::THRESH_BINARY_INV);
    return shapes;
}

struct Visit {
    int contour;
    int depth;
    bool outerOnly;
};

// The contour pass: the dark shapes' contours with their hierarchy, simplified, filtered by area
// and oriented (outer outlines anticlockwise, holes clockwise), in depth-first order.
std::vector<Polyline> contourPass(const QImage& gray, double detail, bool outerOnly)
{
    const cv::Mat shapes = darkShapes(gray);
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy; // next, previous, first child, parent
    cv::findContours(shapes, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
    if (contours.empty() || hierarchy.size() != contours.size())
        throw Failure(Failure::Kind::nothingFound);

    const double aspect = double(gray.height()) / std::max(1, gray.width());
    const double smallest = minimumArea(detail);
    const int count = static_cast<int>(contours.size());
    auto valid = [count](int index) { return index >= 0 && index < count; };
    auto siblingsFrom = [&](int first) {
        std::vector<int> chain;
        for (int index = first; valid(index) && chain.size() < contours.size(); index = hierarchy[std::size_t(index)][0])
            chain.push_back(index);
        return chain;
    };

    int firstTopLevel = -1;
    for (int index = 0; index < count && firstTopLevel < 0; ++index)
        if (hierarchy[std::size_t(index)][3] < 0 && hierarchy[std::size_t(index)][1] < 0)
            firstTopLevel = index;

    // Depth first without recursion (nesting can run hundreds deep): siblings go on the stack in
    // reverse so that they come off in order, each before its own children.
    std::vector<Visit> stack;
    const std::vector<int> topLevel = siblingsFrom(firstTopLevel);
    for (auto it = topLevel.rbegin(); it != topLevel.rend(); ++it)
        stack.push_back({*it, 0, outerOnly});

    const double width = shapes.cols;
    const double height = shapes.rows;
    std::vector<Polyline> kept;
    std::size_t visits = 0;
    while (!stack.empty() && visits++ < contours.size()) {
        const Visit visit = stack.back();
        stack.pop_back();

        const std::vector<cv::Point>& contour = contours[std::size_t(visit.contour)];
        std::vector<Point2> points;
        points.reserve(contour.size());
        // Pixel centres, normalised with the origin at the bottom-left, then y scaled to the aspect.
        for (const cv::Point& pixel : contour)
            points.push_back({(pixel.x + 0.5) / width, (1 - (pixel.y + 0.5) / height) * aspect});
        if (points.size() > 2) {
            if (points.size() > 3)
                points = simplified(points, simplifyTolerance);
            const double signedArea = area(points);
            if (std::abs(signedArea) >= smallest) {
                const bool even = visit.depth % 2 == 0;
                if ((even && signedArea <= 0) || (!even && signedArea > 0))
                    std::reverse(points.begin(), points.end());
                kept.push_back(closedOutline(std::move(points)));
            }
        }
        if (visit.outerOnly)
            continue;
        const std::vector<int> children = siblingsFrom(hierarchy[std::size_t(visit.contour)][2]);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back({*it, visit.depth + 1, false});
    }
    if (kept.empty())
        throw Failure(Failure::Kind::nothingFound);
    return kept;
}

double distanceToLine(Point2 point, Point2 start, Point2 end)
{
    const Point2 along = end - start;
    const double length = std::hypot(along.x, along.y);
    if (length == 0)
        return distance(point, start);
    const Point2 offset = point - start;
    return std::abs(along.x * offset.y - along.y * offset.x) / length;
}

} // namespace

Failure::Failure(Kind kind) : UserError(failureSentence(kind)), m_kind(kind) {}

double minimumArea(double detail)
{
    // Written so that a detail that is not a number takes the largest minimum, like 0.
    if (!(detail > 0))
        return 0.00042;
    return (1 - std::min(detail, 1.0)) * 0.0004 + 0.00002;
}

std::vector<Point2> simplified(const std::vector<Point2>& points, double tolerance)
{
    if (points.size() < 3)
        return points;
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    // Runs still to simplify, as (first, last) indexes; a stack instead of recursion, since a
    // long contour could otherwise recurse once per point.
    std::vector<std::pair<std::size_t, std::size_t>> runs{{0, points.size() - 1}};
    while (!runs.empty()) {
        const auto [first, last] = runs.back();
        runs.pop_back();
        double farthest = 0;
        std::size_t split = first;
        for (std::size_t index = first + 1; index < last; ++index) {
            const double d = distanceToLine(points[index], points[first], points[last]);
            if (d > farthest) {
                farthest = d;
                split = index;
            }
        }
        if (split == first || farthest <= tolerance)
            continue;
        keep[split] = true;
        runs.push_back({split, last});
        runs.push_back({first, split});
    }
    std::vector<Point2> result;
    for (std::size_t index = 0; index < points.size(); ++index)
        if (keep[index])
            result.push_back(points[index]);
    return result;
}

double area(const std::vector<Point2>& points) { return Polyline{points, true}.signedArea(); }

std::vector<Polyline> outlines(const QByteArray& data, double detail)
{
    const std::optional<QImage> picture = GrayBitmap::decode(data, outlineDecodeSize);
    if (!picture)
        throw Failure(Failure::Kind::unreadable);
    std::optional<QImage> gray = invertedLightArtwork(*picture);
    if (!gray)
        gray = onWhite(*picture);
    if (!gray)
        throw Failure(Failure::Kind::unreadable);
    return contourPass(*gray, detail, false);
}

std::vector<Polyline> silhouette(const QByteArray& data, bool holes, bool whiteIsBackground)
{
    const std::optional<QImage> picture = GrayBitmap::decode(data, silhouetteDecodeSize);
    if (!picture)
        throw Failure(Failure::Kind::unreadable);
    const QImage rgba = premultipliedRGBA(*picture);
    QImage mask(rgba.size(), QImage::Format_Grayscale8);
    if (rgba.isNull() || mask.isNull())
        throw Failure(Failure::Kind::unreadable);
    for (int row = 0; row < rgba.height(); ++row) {
        const uchar* pixel = rgba.constScanLine(row);
        uchar* out = mask.scanLine(row);
        for (int column = 0; column < rgba.width(); ++column, pixel += 4) {
            const bool opaque = pixel[3] > silhouetteAlpha;
            const bool nearWhite = std::min({pixel[0], pixel[1], pixel[2]}) > silhouetteNearWhite;
            out[column] = opaque && !(whiteIsBackground && nearWhite) ? 0 : 255;
        }
    }
    return contourPass(mask, silhouetteDetail, !holes);
}

std::optional<double> aspect(const QByteArray& data)
{
    // From the header: the same proportions as the decoded picture the silhouette comes from,
    // without decoding a large photo a second time while the user waits.
    const std::optional<QSize> size = PictureDecoder::decodedSize(data, silhouetteDecodeSize);
    if (!size || size->width() <= 0)
        return std::nullopt;
    return double(size->height()) / size->width();
}

std::vector<Polyline> onBed(const std::vector<Polyline>& outlines, double aspect, const JobItem& item)
{
    const double s = aspect > 0 ? aspect : 1;
    const bool transformed = item.isTransformed();
    return mapPoints(outlines, [&](Point2 point) {
        const Point2 local(item.x + item.width * point.x, item.y + item.height * point.y / s);
        return transformed ? item.transform(local) : local;
    });
}

} // namespace kc::Trace
