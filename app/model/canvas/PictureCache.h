#pragma once

#include "LaserCore/document/ItemContent.h"
#include "LaserCore/document/JobItem.h"

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <optional>
#include <vector>

namespace kc {

// The pictures the canvas shows, decoded once and kept while they fit a memory budget.
//
// Decoding runs on a small pool of worker threads, never in the drawing pass: a picture asked for
// the first time is reported as loading, and `pictureReady` is sent once it is decoded (or found
// to be too large or unreadable), so that the canvas draws it on its next pass.
//
// Pictures are keyed by their content, so items that show the same picture share one decoded
// copy. A small picture's key is its item's identifier and byte count; a large one's is its byte
// count and a digest of all its bytes. The digest is worked out once per byte block: design
// values share their picture bytes, so a block is met on every pass. It is remembered with a
// reference to the block, so the block cannot be freed and its address taken by other bytes
// while the digest stands for it.
class PictureCache : public QObject {
    Q_OBJECT

public:
    // At most this many bytes key a picture by its item.
    static constexpr qsizetype smallPicture = 64;
    // Decoded pictures kept (bytes of pixels); beyond it the least recently drawn go.
    static constexpr qsizetype decodedBudget = qsizetype(512) * 1024 * 1024;
    // The longer side a picture is decoded at, at most: enough for the largest zoom on a screen.
    static constexpr int displayPixels = 4096;
    // Pictures decoded at once.
    static constexpr int decodingThreads = 2;

    // What the canvas can show for a picture item.
    struct Shown {
        enum class State {
            loading,    // being decoded
            ready,      // `image` holds the picture
            unreadable, // the bytes are no picture (or the item shows none)
            tooLarge,   // the picture declares more pixels than may be decoded; `pixelSize` says how many
        };
        State state = State::unreadable;
        QImage image;
        QSize pixelSize;
    };

    PictureCache();
    // Waits for the decodings under way; those not started yet are dropped.
    ~PictureCache() override;

    // The key of the picture an item shows.
    QString key(const JobItem& item, const ImageContent& picture);

    // The item's picture, its colours inverted when asked, when it is decoded; otherwise its
    // decoding is started (once per key) and the picture reported as loading. Never decodes on
    // the calling thread.
    Shown picture(const JobItem& item, bool inverted = false);

    // Ends a drawing pass: digests of byte blocks not met during the pass are dropped, so that
    // pictures gone from the design are not held by the cache.
    void endPass();

    // Blocks until every decoding started so far is done and kept.
    void waitForDecoding();

    qsizetype decodedBytes() const { return images_.totalCost(); }

    // The threads pictures are decoded on; a test holds them to see a decoding under way.
    QThreadPool& decodingPool() { return pool_; }

signals:
    // One or more pictures have been decoded since the last pass.
    void pictureReady();

private:
    struct Digest {
        QByteArray data; // holds the block, so that its address stays this picture's
        QString text;
        bool met = true;
    };
    struct Entry {
        QImage image;              // null when there is nothing to show
        std::optional<QSize> tooLarge;
    };
    struct Decoded {
        QString key;
        Entry entry;
    };

    QString digestOf(const QByteArray& data);
    void keep(const QString& key, Entry entry);
    // Moves the decoded pictures from the workers into the cache.
    void takeDecoded();
    static Shown shown(const Entry& entry);

    QCache<QString, Entry> images_;
    QHash<const char*, Digest> digests_;
    QSet<QString> loading_;

    QMutex decodedLock_;
    std::vector<Decoded> decoded_; // guarded by decodedLock_
    QThreadPool pool_;
};

} // namespace kc
