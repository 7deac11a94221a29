#include "LaserCore/imaging/PictureToolsSupport.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace kc::PictureToolsSupport {

namespace {

std::optional<QByteArray> encoded(const QImage& image, const char* format, int quality)
{
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return std::nullopt;
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

} // namespace

// Qt maps PNG quality q to zlib level (100 − q) × 9 ÷ 91: 80 is level 1. The fastest level that
// still compresses writes a large picture several times faster than Qt's default for files about
// a fifth larger, which suits the interactive tools that produce these pictures.
constexpr int pngQuality = 80;

std::optional<QByteArray> encodedPNG(const QImage& image) { return encoded(image, "png", pngQuality); }

std::optional<QByteArray> encodedJPEG(const QImage& image, int quality)
{
    return encoded(image, "jpeg", std::clamp(quality, 0, 100));
}

cv::Mat grayView(const QImage& grayscale8)
{
    Q_ASSERT(grayscale8.format() == QImage::Format_Grayscale8);
    return cv::Mat(grayscale8.height(), grayscale8.width(), CV_8UC1,
                   const_cast<uchar*>(grayscale8.constBits()),
                   static_cast<std::size_t>(grayscale8.bytesPerLine()));
}

QImage grayImage(const cv::Mat& gray)
{
    Q_ASSERT(gray.type() == CV_8UC1);
    QImage image(gray.cols, gray.rows, QImage::Format_Grayscale8);
    if (image.isNull())
        return image;
    for (int row = 0; row < gray.rows; ++row)
        std::copy_n(gray.ptr<uchar>(row), gray.cols, image.scanLine(row));
    return image;
}

} // namespace kc::PictureToolsSupport
