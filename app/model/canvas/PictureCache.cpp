#include "app/model/canvas/PictureCache.h"

#include "LaserCore/base/UuidText.h"
#include "LaserCore/imaging/PictureDecoder.h"

#include <QCryptographicHash>

namespace kc {

PictureCache::PictureCache()
    : images_(decodedBudget)
{
}

QString PictureCache::key(const JobItem& item, const ImageContent& picture)
{
    const QString count = QString::number(picture.data.size());
    if (picture.data.size() <= smallPicture)
        return UuidText::canonical(item.id) + QLatin1Char('-') + count;
    return count + QLatin1Char('-') + digestOf(picture.data);
}

QString PictureCache::digestOf(const QByteArray& data)
{
    const auto digest = [&data] {
        return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Blake2b_256).toHex());
    };
    // Bytes that only point at memory someone else owns (QByteArray::fromRawData, which reports
    // no capacity) have no block to hold; their digest is worked out every time.
    if (data.capacity() == 0)
        return digest();
    const auto found = digests_.find(data.constData());
    if (found != digests_.end() && found->data.size() == data.size()) {
        found->met = true;
        return found->text;
    }
    Digest made{data, digest(), true};
    const QString text = made.text;
    digests_.insert(data.constData(), std::move(made));
    return text;
}

std::optional<QImage> PictureCache::picture(const JobItem& item, bool inverted)
{
    const auto* content = std::get_if<ImageContent>(&item.content);
    if (!content)
        return std::nullopt;
    const QString plainName = key(item, *content);
    const QString name = inverted ? plainName + QStringLiteral("-inverted") : plainName;
    if (const QImage* kept = images_.object(name))
        return kept->isNull() ? std::nullopt : std::optional(*kept);

    QImage image;
    if (inverted) {
        if (const std::optional<QImage> plain = picture(item, false)) {
            image = plain->convertToFormat(QImage::Format_ARGB32);
            image.invertPixels(QImage::InvertRgb);
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    } else if (const std::optional<QImage> decoded = PictureDecoder::decodeUpright(content->data, displayPixels)) {
        image = decoded->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Decoding the same bytes fails the same way every time, so a failure is kept too (as a
    // null image that costs a byte), rather than decoding a broken picture on every pass.
    const qsizetype cost = std::max<qsizetype>(image.sizeInBytes(), 1);
    images_.insert(name, new QImage(image), cost);
    if (image.isNull())
        return std::nullopt;
    return image;
}

void PictureCache::endPass()
{
    for (auto digest = digests_.begin(); digest != digests_.end();) {
        if (!digest->met) {
            digest = digests_.erase(digest);
            continue;
        }
        digest->met = false;
        ++digest;
    }
}

} // namespace kc
