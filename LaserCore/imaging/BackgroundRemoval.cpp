#include "LaserCore/imaging/BackgroundRemoval.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/imaging/GrayBitmap.h"
#include "LaserCore/imaging/PictureToolsSupport.h"

#include <QPainter>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace kc::BackgroundRemoval {

namespace {

QString failureSentence(Failure::Kind kind)
{
    switch (kind) {
    case Failure::Kind::unreadable:
        return QStringLiteral("Couldn't read the image.");
    case Failure::Kind::noSubject:
        return QStringLiteral("Couldn't find a clear subject in this photo.");
    case Failure::Kind::renderFailed:
        return QStringLiteral("Couldn't create the cut-out.");
    }
    return QStringLiteral("Couldn't create the cut-out.");
}

// The segmentation works on a reduced copy (its cost grows faster than the pixel count); the mask
// is scaled back up, which gives the cut-out a soft edge a few pixels wide.
constexpr int segmentationSize = 512;
// The band along the picture's edge that is taken as background, as a share of its shorter side.
constexpr double borderBandShare = 0.005;
// How far (in any channel, 0 … 255) a pixel must differ from the border's colour to stand out.
constexpr int standsOut = 32;
// Fewer pixels than this share of the picture standing out is no subject at all.
constexpr double smallestSubjectShare = 0.001;
// Separate pieces of the subject smaller than this share of its largest piece are specks.
constexpr double smallestPieceShare = 0.02;
constexpr int grabCutIterations = 5;
// The segmentation seeds its colour models with k-means from OpenCV's per-thread generator; a
// fixed seed makes the mask the same on every run and every thread.
constexpr std::uint64_t segmentationSeed = 0x4B657374;

// Restores the thread's OpenCV generator however the segmentation ends.
class SeededGenerator {
public:
    SeededGenerator() : m_saved(cv::theRNG()) { cv::theRNG() = cv::RNG(segmentationSeed); }
    ~SeededGenerator() { cv::theRNG() = m_saved; }
    SeededGenerator(const SeededGenerator&) = delete;
    SeededGenerator& operator=(const SeededGenerator&) = delete;

private:
    cv::RNG m_saved;
};

// The picture on white, as 8-bit RGB.
QImage flattened(const QImage& picture)
{
    QImage flat(picture.size(), QImage::Format_RGB888);
    if (flat.isNull())
        return flat;
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat;
}

cv::Vec3b medianColour(const cv::Mat& rgb, int band)
{
    std::array<std::array<std::int64_t, 256>, 3> histograms{};
    std::int64_t counted = 0;
    for (int row = 0; row < rgb.rows; ++row) {
        const auto* pixel = rgb.ptr<cv::Vec3b>(row);
        const bool edgeRow = row < band || row >= rgb.rows - band;
        for (int column = 0; column < rgb.cols; ++column) {
            if (!edgeRow && column >= band && column < rgb.cols - band)
                continue;
            for (std::size_t channel = 0; channel < 3; ++channel)
                ++histograms[channel][pixel[column][static_cast<int>(channel)]];
            ++counted;
        }
    }
    cv::Vec3b median;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        std::int64_t running = 0;
        int level = 0;
        while (level < 255 && (running += histograms[channel][static_cast<std::size_t>(level)]) * 2 < counted)
            ++level;
        median[static_cast<int>(channel)] = static_cast<uchar>(level);
    }
    return median;
}

bool differs(const cv::Vec3b& a, const cv::Vec3b& b)
{
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(int(a[channel]) - int(b[channel])) > standsOut)
            return true;
    return false;
}

// Whether a pixel stands out from the background along its own row and column as well: a
// background that shades across the picture (a sky, a light falling off over a table) matches
// the border where its row or column meets it, even where it is far from the border's median.
// Two of the four border pixels in line with it must differ, so a subject that reaches one edge,
// two edges in a corner or both ends of a row or column still stands out.
bool standsOutInLine(const cv::Mat& rgb, int row, int column)
{
    const cv::Vec3b& pixel = rgb.at<cv::Vec3b>(row, column);
    const int differing = int(differs(pixel, rgb.at<cv::Vec3b>(row, 0)))
                          + int(differs(pixel, rgb.at<cv::Vec3b>(row, rgb.cols - 1)))
                          + int(differs(pixel, rgb.at<cv::Vec3b>(0, column)))
                          + int(differs(pixel, rgb.at<cv::Vec3b>(rgb.rows - 1, column)));
    return differing >= 2;
}

// Seeds for the segmentation: the border band is certain background; inside it, pixels that stand
// out from the border's colour (and from the border in line with them) are probable subject and
// the rest probable background. Nothing when too little stands out to be a subject.
std::optional<cv::Mat> seeds(const cv::Mat& rgb)
{
    const int band = std::max(2, saturatingRound<int>(std::min(rgb.rows, rgb.cols) * borderBandShare));
    if (rgb.rows <= 2 * band + 2 || rgb.cols <= 2 * band + 2)
        return std::nullopt;
    const cv::Vec3b background = medianColour(rgb, band);
    cv::Mat seed(rgb.size(), CV_8UC1, cv::Scalar(cv::GC_BGD));
    std::int64_t standingOut = 0;
    for (int row = band; row < rgb.rows - band; ++row) {
        const auto* pixel = rgb.ptr<cv::Vec3b>(row);
        auto* out = seed.ptr<uchar>(row);
        for (int column = band; column < rgb.cols - band; ++column) {
            const bool subject = differs(pixel[column], background) && standsOutInLine(rgb, row, column);
            out[column] = subject ? cv::GC_PR_FGD : cv::GC_PR_BGD;
            standingOut += subject ? 1 : 0;
        }
    }
    const auto smallest = std::max<std::int64_t>(16, static_cast<std::int64_t>(rgb.total() * smallestSubjectShare));
    if (standingOut < smallest)
        return std::nullopt;
    return seed;
}

// The segmentation's subject without specks: a light opening, then only the pieces of a useful
// size next to the largest.
cv::Mat cleaned(const cv::Mat& subject)
{
    cv::Mat opened;
    cv::morphologyEx(subject, opened, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, {3, 3}));
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(opened, labels, stats, centroids, 8, CV_32S);
    int largest = 0;
    for (int label = 1; label < count; ++label)
        largest = std::max(largest, stats.at<int>(label, cv::CC_STAT_AREA));
    const double smallest = std::max(smallestSubjectShare * static_cast<double>(subject.total()),
                                     smallestPieceShare * largest);
    std::vector<uchar> keep(static_cast<std::size_t>(std::max(count, 1)), 0);
    for (int label = 1; label < count; ++label)
        keep[static_cast<std::size_t>(label)] = stats.at<int>(label, cv::CC_STAT_AREA) >= smallest ? 255 : 0;
    cv::Mat result(subject.size(), CV_8UC1);
    for (int row = 0; row < labels.rows; ++row) {
        const auto* label = labels.ptr<int>(row);
        auto* out = result.ptr<uchar>(row);
        for (int column = 0; column < labels.cols; ++column)
            out[column] = keep[static_cast<std::size_t>(label[column])];
    }
    return result;
}

// Opacity of every pixel of the cut-out: the picture's own alpha times the subject mask.
QImage masked(const QImage& picture, const QImage& mask)
{
    QImage cut = picture.convertToFormat(QImage::Format_ARGB32);
    if (cut.isNull())
        return cut;
    for (int row = 0; row < cut.height(); ++row) {
        auto* pixel = reinterpret_cast<QRgb*>(cut.scanLine(row));
        const uchar* opacity = mask.constScanLine(row);
        for (int column = 0; column < cut.width(); ++column) {
            const int alpha = (qAlpha(pixel[column]) * opacity[column] + 127) / 255;
            pixel[column] = alpha == 0 ? qRgba(0, 0, 0, 0)
                                       : qRgba(qRed(pixel[column]), qGreen(pixel[column]), qBlue(pixel[column]), alpha);
        }
    }
    return cut;
}

// The smallest rectangle holding every pixel the mask keeps; empty when it keeps none.
QRect subjectBounds(const QImage& mask)
{
    int left = mask.width(), right = -1, top = mask.height(), bottom = -1;
    for (int row = 0; row < mask.height(); ++row) {
        const uchar* opacity = mask.constScanLine(row);
        for (int column = 0; column < mask.width(); ++column) {
            if (opacity[column] == 0)
                continue;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    if (right < 0)
        return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage findWithOneRetry(const QImage& picture, const SubjectFinder& findSubject)
{
    try {
        return findSubject(picture);
    } catch (const Cancelled&) {
        throw;
    } catch (const std::exception&) {
        // One fresh attempt; should it fail as well, its error (not the first) reaches the caller.
        return findSubject(picture);
    }
}

} // namespace

Failure::Failure(Kind kind) : UserError(failureSentence(kind)), m_kind(kind) {}

QImage subjectMask(const QImage& picture)
{
    QImage mask(picture.size(), QImage::Format_Grayscale8);
    if (mask.isNull())
        return mask;
    mask.fill(0);

    QImage flat = flattened(picture);
    if (flat.isNull())
        return mask;
    const cv::Mat full(flat.height(), flat.width(), CV_8UC3, flat.bits(), static_cast<std::size_t>(flat.bytesPerLine()));
    const double scale = std::min(1.0, double(segmentationSize) / std::max(flat.width(), flat.height()));
    cv::Mat work;
    if (scale < 1) {
        const cv::Size size(std::max(1, saturatingRound<int>(flat.width() * scale)),
                            std::max(1, saturatingRound<int>(flat.height() * scale)));
        cv::resize(full, work, size, 0, 0, cv::INTER_AREA);
    } else {
        work = full.clone();
    }

    std::optional<cv::Mat> seed = seeds(work);
    if (!seed)
        return mask;
    {
        const SeededGenerator seeded;
        cv::Mat backgroundModel, foregroundModel;
        cv::grabCut(work, *seed, cv::Rect(), backgroundModel, foregroundModel, grabCutIterations, cv::GC_INIT_WITH_MASK);
    }
    // Certain and probable subject are the odd labels.
    cv::Mat subject = (*seed & 1) * 255;
    subject = cleaned(subject);

    cv::Mat fullSize;
    if (scale < 1)
        cv::resize(subject, fullSize, full.size(), 0, 0, cv::INTER_LINEAR);
    else
        fullSize = subject;
    return PictureToolsSupport::grayImage(fullSize);
}

QByteArray removeBackground(const QByteArray& data, bool croppedToSubject)
{
    return removeBackground(data, croppedToSubject, subjectMask);
}

QByteArray removeBackground(const QByteArray& data, bool croppedToSubject, const SubjectFinder& findSubject)
{
    const std::optional<QImage> picture = GrayBitmap::decode(data, decodeSize);
    if (!picture)
        throw Failure(Failure::Kind::unreadable);

    const QImage mask = findWithOneRetry(*picture, findSubject);
    if (mask.size() != picture->size())
        throw Failure(Failure::Kind::renderFailed);
    const QImage gray = mask.convertToFormat(QImage::Format_Grayscale8);
    const QRect bounds = subjectBounds(gray);
    if (bounds.isEmpty())
        throw Failure(Failure::Kind::noSubject);

    QImage cut = masked(*picture, gray);
    if (croppedToSubject)
        cut = cut.copy(bounds);
    if (cut.isNull())
        throw Failure(Failure::Kind::renderFailed);
    const std::optional<QByteArray> png = PictureToolsSupport::encodedPNG(cut);
    if (!png)
        throw Failure(Failure::Kind::renderFailed);
    return *png;
}

} // namespace kc::BackgroundRemoval
