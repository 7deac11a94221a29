#include "app/model/canvas/PictureCache.h"

#include "LaserCore/base/UuidText.h"
#include "LaserCore/imaging/PictureDecoder.h"

#include <QCryptographicHash>
#include <QMetaObject>
#include <QMutexLocker>

#include <utility>

namespace kc {

namespace {

// Runs on a worker thread: reads only the bytes it was given.
PictureCache::Shown decode(const QByteArray& data)
{
    PictureCache::Shown result;
    if (const std::optional<QSize> size = PictureDecoder::oversizedPicture(data)) {
        result.state = PictureCache::Shown::State::tooLarge;
        result.pixelSize = *size;
        return result;
    }
    // A large plain JPEG is read straight at the size shown, without the larger picture the
    // general decoder shrinks it from.
    std::optional<QImage> decoded = PictureDecoder::decodeLargeJpegPixels(data, PictureCache::displayPixels);
    if (!decoded)
        decoded = PictureDecoder::decodeUpright(data, PictureCache::displayPixels);
    if (decoded) {
        // Converted in place where the formats allow it (an opaque picture's pixels already are
        // premultiplied), rather than beside a second copy of the decoded picture.
        result.image = std::move(*decoded).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        result.state = result.image.isNull() ? PictureCache::Shown::State::unreadable
                                             : PictureCache::Shown::State::ready;
    }
    return result;
}

} // namespace

PictureCache::PictureCache()
    : images_(decodedBudget)
{
    pool_.setMaxThreadCount(decodingThreads);
}

PictureCache::~PictureCache()
{
    pool_.clear();
    pool_.waitForDone();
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

PictureCache::Shown PictureCache::shown(const Entry& entry)
{
    Shown result;
    if (entry.tooLarge) {
        result.state = Shown::State::tooLarge;
        result.pixelSize = *entry.tooLarge;
    } else if (!entry.image.isNull()) {
        result.state = Shown::State::ready;
        result.image = entry.image;
    }
    return result;
}

void PictureCache::keep(const QString& key, Entry entry)
{
    // Decoding the same bytes fails the same way every time, so a failure is kept too (as a null
    // image that costs a byte), rather than decoding a broken picture on every pass.
    const qsizetype cost = std::max<qsizetype>(entry.image.sizeInBytes(), 1);
    images_.insert(key, new Entry(std::move(entry)), cost);
}

PictureCache::Shown PictureCache::picture(const JobItem& item, bool inverted)
{
    const auto* content = std::get_if<ImageContent>(&item.content);
    if (!content)
        return {};
    takeDecoded();
    const QString plainName = key(item, *content);
    const QString name = inverted ? plainName + QStringLiteral("-inverted") : plainName;
    if (const Entry* kept = images_.object(name))
        return shown(*kept);

    if (inverted) {
        const Shown plain = picture(item, false);
        if (plain.state != Shown::State::ready)
            return plain;
        Entry entry;
        entry.image = plain.image.convertToFormat(QImage::Format_ARGB32);
        entry.image.invertPixels(QImage::InvertRgb);
        entry.image = std::move(entry.image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        Shown result = shown(entry);
        keep(name, std::move(entry));
        return result;
    }

    if (!loading_.contains(name)) {
        loading_.insert(name);
        pool_.start([this, name, data = content->data] {
            Shown made = decode(data);
            {
                const QMutexLocker locker(&decodedLock_);
                decoded_.push_back({name, Entry{std::move(made.image),
                                                made.state == Shown::State::tooLarge
                                                    ? std::optional(made.pixelSize)
                                                    : std::nullopt}});
            }
            // The cache outlives every worker (its destructor waits for them), and a queued call
            // to an object that is gone is dropped.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    takeDecoded();
                    emit pictureReady();
                },
                Qt::QueuedConnection);
        });
    }
    Shown result;
    result.state = Shown::State::loading;
    return result;
}

void PictureCache::takeDecoded()
{
    std::vector<Decoded> arrived;
    {
        const QMutexLocker locker(&decodedLock_);
        arrived.swap(decoded_);
    }
    for (Decoded& decoded : arrived) {
        loading_.remove(decoded.key);
        keep(decoded.key, std::move(decoded.entry));
    }
}

void PictureCache::waitForDecoding()
{
    pool_.waitForDone();
    takeDecoded();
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
