#pragma once

#include "LaserCore/document/ItemContent.h"
#include "LaserCore/document/JobItem.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QString>

#include <optional>

namespace kc {

// The pictures the canvas shows, decoded once and kept while they fit a memory budget.
//
// Pictures are keyed by their content, so items that show the same picture share one decoded
// copy. A small picture's key is its item's identifier and byte count; a large one's is its byte
// count and a digest of all its bytes. The digest is worked out once per byte block: design
// values share their picture bytes, so a block is met on every pass. It is remembered with a
// reference to the block, so the block cannot be freed and its address taken by other bytes
// while the digest stands for it.
class PictureCache {
public:
    // At most this many bytes key a picture by its item.
    static constexpr qsizetype smallPicture = 64;
    // Decoded pictures kept (bytes of pixels); beyond it the least recently drawn go.
    static constexpr qsizetype decodedBudget = qsizetype(512) * 1024 * 1024;
    // The longer side a picture is decoded at, at most: enough for the largest zoom on a screen.
    static constexpr int displayPixels = 4096;

    PictureCache();

    // The key of the picture an item shows.
    QString key(const JobItem& item, const ImageContent& picture);

    // The item's picture, decoded when it is not kept yet, its colours inverted when asked;
    // nothing for bytes that are no picture (tried once per key).
    std::optional<QImage> picture(const JobItem& item, bool inverted = false);

    // Ends a drawing pass: digests of byte blocks not met during the pass are dropped, so that
    // pictures gone from the design are not held by the cache.
    void endPass();

    qsizetype decodedBytes() const { return images_.totalCost(); }

private:
    struct Digest {
        QByteArray data; // holds the block, so that its address stays this picture's
        QString text;
        bool met = true;
    };

    QString digestOf(const QByteArray& data);

    QCache<QString, QImage> images_;
    QHash<const char*, Digest> digests_;
};

} // namespace kc
