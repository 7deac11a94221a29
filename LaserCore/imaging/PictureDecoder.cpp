#include "LaserCore/imaging/PictureDecoder.h"

#include "LaserCore/base/Rounding.h"
#include "LaserCore/imaging/JpegRows.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace kc::PictureDecoder {

namespace {

bool withinBudget(std::int64_t width, std::int64_t height)
{
    return width > 0 && height > 0 && width * height <= maxPixelCount;
}

// How much of a file is looked at before it is decoded: a HEIF file's type box comes first, and
// a JPEG's EXIF, colour profile and other application data come before its first scan, each
// segment at most 64 KB.
constexpr qint64 headerBytes = 1 << 20;

// Why a picture stored at `stored` may not be decoded, nothing when it may: within the budget,
// or a JPEG that is only ever read scaled (JpegRows::storedLayout: `start` its first bytes,
// `file` all of it) whose eighth-size decode fits the budget.
std::optional<Refusal> refusalOf(QSize stored, const QByteArray& start, QIODevice& file)
{
    if (withinBudget(stored.width(), stored.height()))
        return std::nullopt;
    if (std::int64_t(stored.width()) * stored.height() > maxScaledJpegPixelCount)
        return Refusal::tooLarge;
    const std::optional<JpegRows::StoredLayout> jpeg = JpegRows::storedLayout(start, file);
    if (!jpeg || (jpeg->size != stored && jpeg->size.transposed() != stored))
        return Refusal::tooLarge;
    switch (jpeg->layout) {
    case JpegRows::ScanLayout::singleScan:
        return std::nullopt;
    case JpegRows::ScanLayout::progressive:
        return Refusal::progressiveJpeg;
    case JpegRows::ScanLayout::separateScans:
        return Refusal::jpegInSeparateScans;
    case JpegRows::ScanLayout::arithmetic:
        return Refusal::arithmeticJpeg;
    case JpegRows::ScanLayout::shortScan:
        return Refusal::jpegShortOfItsSize;
    }
    return Refusal::tooLarge;
}

std::optional<Refusal> refusalOf(QSize stored, const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return Refusal::tooLarge;
    return refusalOf(stored, data, buffer);
}

// Longest side libheif may even parse; keeps its own buffers bounded before we see a size.
constexpr int heifMaxSide = 65535;

bool isHeif(const QByteArray& data)
{
    if (data.size() < 12)
        return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.constData());
    const int length = static_cast<int>(std::min<qsizetype>(data.size(), 1 << 20));
    return heif_check_filetype(bytes, length) != heif_filetype_no;
}

// The size whose longer side is `maxPixelSize`, keeping the proportions; `size` itself when it
// already fits.
QSize cappedSize(QSize size, int maxPixelSize)
{
    const int longer = std::max(size.width(), size.height());
    if (maxPixelSize <= 0 || longer <= maxPixelSize)
        return size;
    const double factor = static_cast<double>(maxPixelSize) / longer;
    const int width = std::max(1, saturatingRound<int>(size.width() * factor));
    const int height = std::max(1, saturatingRound<int>(size.height() * factor));
    return {std::min(width, maxPixelSize), std::min(height, maxPixelSize)};
}

// The size a picture stored at `size` is decoded at: capped, and within the budget. Only a JPEG
// read scaled can be larger than the budget; it is then decoded at the largest of libjpeg's
// eighth scales that fits, which libjpeg makes straight, without a larger picture to shrink.
QSize decodingTarget(QSize size, int maxPixelSize)
{
    const QSize target = cappedSize(size, maxPixelSize);
    if (withinBudget(target.width(), target.height()))
        return target;
    QSize scaled;
    for (int eighths = 7; eighths >= 1; --eighths) {
        scaled = QSize(int((std::int64_t(size.width()) * eighths + 7) / 8),
                       int((std::int64_t(size.height()) * eighths + 7) / 8));
        if (withinBudget(scaled.width(), scaled.height()))
            break;
    }
    return scaled;
}

std::optional<QImage> capped(QImage image, int maxPixelSize)
{
    if (image.isNull())
        return std::nullopt;
    const QSize target = cappedSize(image.size(), maxPixelSize);
    if (target != image.size())
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
        return std::nullopt;
    return image;
}

struct HeifContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
using HeifContext = std::unique_ptr<heif_context, HeifContextDeleter>;
using HeifHandle = std::unique_ptr<heif_image_handle, HeifHandleDeleter>;
using HeifImage = std::unique_ptr<heif_image, HeifImageDeleter>;

// The primary image's handle, with its context kept alive beside it. `data` must outlive both:
// the context reads it in place.
struct HeifPrimary {
    HeifContext context;
    HeifHandle handle;
};

std::optional<HeifPrimary> openHeif(const QByteArray& data)
{
    HeifContext context(heif_context_alloc());
    if (!context)
        return std::nullopt;
    heif_context_set_maximum_image_size_limit(context.get(), heifMaxSide);
    if (heif_context_read_from_memory_without_copy(context.get(), data.constData(),
                                                   static_cast<size_t>(data.size()), nullptr)
            .code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* raw = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &raw).code != heif_error_Ok || !raw)
        return std::nullopt;
    return HeifPrimary{std::move(context), HeifHandle(raw)};
}

// libheif applies the picture's rotation and mirroring while decoding, and reports the size
// after them.
std::optional<QImage> decodeHeif(const QByteArray& data, int maxPixelSize)
{
    std::optional<HeifPrimary> primary = openHeif(data);
    if (!primary)
        return std::nullopt;
    const int width = heif_image_handle_get_width(primary->handle.get());
    const int height = heif_image_handle_get_height(primary->handle.get());
    if (!withinBudget(width, height))
        return std::nullopt;
    const bool hasAlpha = heif_image_handle_has_alpha_channel(primary->handle.get()) != 0;

    heif_image* rawImage = nullptr;
    const heif_error error =
        heif_decode_image(primary->handle.get(), &rawImage, heif_colorspace_RGB,
                          hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    HeifImage decoded(rawImage);
    if (error.code != heif_error_Ok || !decoded)
        return std::nullopt;

    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int planeWidth = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int planeHeight = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    if (!plane || planeWidth <= 0 || planeHeight <= 0 || stride < planeWidth * (hasAlpha ? 4 : 3))
        return std::nullopt;
    // The view borrows libheif's buffer; the conversion makes our own copy before it is freed.
    const QImage view(plane, planeWidth, planeHeight, stride,
                      hasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage image = view.convertToFormat(hasAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    decoded.reset();
    return capped(std::move(image), maxPixelSize);
}

// `start` holds the first bytes of the device's picture (at least its headers, where it has
// them), for telling a JPEG read scaled.
std::optional<QImage> decodeWithQt(QIODevice& device, const QByteArray& start, int maxPixelSize)
{
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
    // The stored size is scaled before the orientation is applied; the longer side is the same
    // either way, so capping the stored size caps the upright picture.
    const QSize stored = reader.size();
    if (stored.isValid() && !stored.isEmpty()) {
        // A scaled decode does not bound the decoder's own memory or time: a progressive JPEG
        // keeps every coefficient of the full picture, and a GIF or PNG is decoded whole before
        // it is scaled. The stored size must fit the budget as well, unless the picture is a
        // JPEG that libjpeg reads scaled a few rows at a time.
        if (refusalOf(stored, start, device))
            return std::nullopt;
        const QSize target = decodingTarget(stored, maxPixelSize);
        if (target != stored)
            reader.setScaledSize(target);
    }
    QImage image;
    if (!reader.read(&image))
        return std::nullopt;
    return capped(std::move(image), maxPixelSize);
}

std::optional<QImage> decodeWithQt(const QByteArray& data, int maxPixelSize)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return decodeWithQt(buffer, data, maxPixelSize);
}

// decodeLargeJpegPixels, telling in `damaged` whether libjpeg found the picture's data damaged.
std::optional<QImage> largeJpegRows(const QByteArray& data, int maxPixelSize, bool& damaged)
{
    damaged = false;
    const std::optional<QSize> stored = uprightSize(data);
    if (!stored || maxPixelSize <= 0 || std::max(stored->width(), stored->height()) <= maxPixelSize ||
        refusalOf(*stored, data))
        return std::nullopt;
    try {
        QImage image(decodingTarget(*stored, maxPixelSize), QImage::Format_RGB32);
        if (image.isNull())
            return std::nullopt;
        const auto keepRow = [&image](int row, const QRgb* pixels) {
            std::copy_n(pixels, image.width(), reinterpret_cast<QRgb*>(image.scanLine(row)));
        };
        if (!JpegRows::readShrunk(data, image.size(), maxScaledJpegPixelCount, keepRow, &damaged))
            return std::nullopt;
        return image;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<QImage> decodeUpright(const QByteArray& data, int maxPixelSize)
{
    if (data.isEmpty())
        return std::nullopt;
    try {
        if (isHeif(data))
            return decodeHeif(data, maxPixelSize);
        // A JPEG stored above the budget is read row by row straight at the size asked for where
        // it can be: Qt's reader would hold it at libjpeg's larger scale beside the result.
        if (const std::optional<QSize> stored = uprightSize(data);
            stored && !withinBudget(stored->width(), stored->height())) {
            bool damaged = false;
            if (std::optional<QImage> rows = largeJpegRows(data, maxPixelSize, damaged))
                return rows;
            // Qt's reader would go on past the damage, holding the picture at libjpeg's scale: a
            // damaged JPEG would cost several times what a sound one of its size does.
            if (damaged)
                return std::nullopt;
        }
        return decodeWithQt(data, maxPixelSize);
    } catch (const std::bad_alloc&) {
        // A picture that still does not fit in memory is treated like an unreadable one.
        return std::nullopt;
    }
}

std::optional<QImage> decodeFileUpright(const QString& path, int maxPixelSize)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray start = file.peek(headerBytes);
    if (start.isEmpty())
        return std::nullopt;
    try {
        // libheif reads its file from memory.
        if (isHeif(start))
            return decodeHeif(file.readAll(), maxPixelSize);
        return decodeWithQt(file, start, maxPixelSize);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool decodes(const QByteArray& data)
{
    // Small enough that libjpeg reads at its smallest scale; other formats decode whole anyway.
    constexpr int probePixels = 64;
    return decodeUpright(data, probePixels).has_value();
}

std::optional<QImage> decodeLargeJpegPixels(const QByteArray& data, int maxPixelSize)
{
    bool damaged = false;
    return largeJpegRows(data, maxPixelSize, damaged);
}

std::optional<QSize> uprightSize(const QByteArray& data)
{
    if (data.isEmpty())
        return std::nullopt;
    if (isHeif(data)) {
        std::optional<HeifPrimary> primary = openHeif(data);
        if (!primary)
            return std::nullopt;
        const QSize size(heif_image_handle_get_width(primary->handle.get()),
                         heif_image_handle_get_height(primary->handle.get()));
        if (size.width() <= 0 || size.height() <= 0)
            return std::nullopt;
        return size;
    }
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return std::nullopt;
    // Orientations 5 to 8 turn the picture by a quarter.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        return stored.transposed();
    return stored;
}

std::optional<QSize> decodedSize(const QByteArray& data, int maxPixelSize)
{
    const std::optional<QSize> size = uprightSize(data);
    if (!size)
        return std::nullopt;
    return decodingTarget(*size, maxPixelSize);
}

std::optional<OversizedPicture> refusal(const QByteArray& data)
{
    const std::optional<QSize> size = uprightSize(data);
    if (!size)
        return std::nullopt;
    const std::optional<Refusal> why = refusalOf(*size, data);
    if (!why)
        return std::nullopt;
    return OversizedPicture{*size, *why};
}

std::optional<QSize> oversizedPicture(const QByteArray& data)
{
    if (const std::optional<OversizedPicture> refused = refusal(data))
        return refused->size;
    return std::nullopt;
}

QString tooLargeSentence(const QString& subject, QSize size, Refusal why, const QString& consequence)
{
    QString reason;
    QString advice;
    switch (why) {
    case Refusal::tooLarge:
        reason = QStringLiteral("%1 is %2 \u00D7 %3 pixels, larger than the %4 megapixels Kestrelcut can open.");
        break;
    case Refusal::progressiveJpeg:
        reason = QStringLiteral("%1 is %2 \u00D7 %3 pixels, and a progressive JPEG that size can\u2019t be read in parts.");
        break;
    case Refusal::jpegInSeparateScans:
        reason = QStringLiteral("%1 is %2 \u00D7 %3 pixels, and a JPEG that size with its colours stored one after "
                                "another can\u2019t be read in parts.");
        break;
    case Refusal::arithmeticJpeg:
        reason = QStringLiteral("%1 is %2 \u00D7 %3 pixels, and an arithmetic-coded JPEG that size can\u2019t be read "
                                "in parts.");
        break;
    case Refusal::jpegShortOfItsSize:
        reason = QStringLiteral("%1 is %2 \u00D7 %3 pixels, but its file holds too little picture for that size: it "
                                "looks cut short or damaged.");
        advice = QStringLiteral("Save it again from the original.");
        break;
    }
    if (why != Refusal::tooLarge && advice.isEmpty())
        advice = QStringLiteral("Save it as a baseline JPEG, or at %4 megapixels or less.");
    QString text = reason;
    if (!consequence.isEmpty())
        text += u' ' + consequence;
    if (!advice.isEmpty())
        text += u' ' + advice;
    // One pass over the placeholders: a picture's name may hold "%2" itself.
    const QString width = QString::number(size.width());
    const QString height = QString::number(size.height());
    if (!text.contains(QStringLiteral("%4")))
        return text.arg(subject, width, height);
    return text.arg(subject, width, height, QString::number(maxPixelCount / 1'000'000));
}

} // namespace kc::PictureDecoder
