/*
 * Prepares what a laser check shows or sends as pictures: a photo file is decoded, flattened and
 * encoded again in memory, a photo code becomes a page address, and a text is drawn as a QR image.
 * The three functions do not call each other and share only the constants of the header. Each
 * gives an empty result when its input cannot be used.
 */
#include "app/model/lasers/CardPhoto.h"

#include "LaserCore/imaging/PictureDecoder.h"
#include "app/model/lasers/WebService.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <qrencode.h>

#include <memory>

namespace kc::CardPhoto {

std::optional<QByteArray> cardPhotoJPEG(const QString& path)
{
    const std::optional<QImage> picture = PictureDecoder::decodeFileUpright(path, longestSide);
    if (!picture || picture->isNull())
        return std::nullopt;

    // A colour JPEG decodes opaque and in the format written, so its pixels are written as they
    // are; anything else is painted onto white. Either way the picture's own resolution, texts and
    // colour profile stay behind.
    QImage flat;
    if (picture->format() == QImage::Format_RGB32) {
        // This constructor borrows the pixels instead of copying them, so `picture` has to stay
        // alive and unchanged until the writer is done with `flat`.
        flat = QImage(picture->constBits(), picture->width(), picture->height(), picture->bytesPerLine(),
                      QImage::Format_RGB32);
    } else {
        flat = QImage(picture->size(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the white must be laid down before a transparent
        // picture is drawn over it.
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, *picture);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(jpegQuality);
    if (!writer.write(flat))
        return std::nullopt;
    return jpeg;
}

QString photoPageAddress(const QString& code, const Defaults& defaults)
{
    const std::optional<QUrl> page = WebService::endpoint(QStringLiteral("photo"), defaults);
    if (!page)
        return QString();
    return page->toString(QUrl::FullyEncoded) + QStringLiteral("?code=") + QString::fromLatin1(QUrl::toPercentEncoding(code));
}

std::optional<QImage> photoCodeQRImage(const QString& text)
{
    const QByteArray message = text.toUtf8();
    // The length is passed along, so a zero byte inside the text does not end it, and version 0
    // lets the library choose the code's size. The deleter frees the code on whichever return is
    // taken.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(message.size()), reinterpret_cast<const unsigned char*>(message.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->width <= 0)
        return std::nullopt;
    const int modules = code->width;
    // The border counts on both sides: a code of 21 modules gives (21 + 2 * 4) * 6 = 174 pixels.
    const int side = (modules + 2 * quietZone) * moduleSize;
    QImage image(side, side, QImage::Format_Grayscale8);
    if (image.isNull())
        return std::nullopt;
    image.fill(255);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // Only the lowest bit of a libqrencode module byte tells black from white; the others
            // describe the module's role in the code.
            if (!(code->data[y * modules + x] & 1))
                continue;
            for (int py = 0; py < moduleSize; ++py) {
                // Each row is fetched by scanLine because QImage pads rows to four bytes: 174 grey
                // pixels take up 176.
                uchar* row = image.scanLine((y + quietZone) * moduleSize + py);
                std::fill_n(row + (x + quietZone) * moduleSize, moduleSize, uchar(0));
            }
        }
    }
    return image;
}

} // namespace kc::CardPhoto
