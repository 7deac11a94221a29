#pragma once

#include "LaserCore/document/Document.h"
#include "app/model/core/FileDialogs.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include <vector>

#include <qcoro/qcorotask.h>

namespace kc {

class AppModel;
class CancelToken;

// The design's files: saving it as a design file, opening any file the user picks, drops or has
// handed over (routed by its extension, in any case), adding a saved design's pieces to the one on
// the bed, and writing the design as an SVG drawing or a G-code job. Failures show in the error
// banner; nothing half-written is ever left behind (every write replaces its file in one step).
// Design files are written and read on the worker threads, so a design of millions of points
// never holds up the window; each such operation takes an optional `done`, called on the UI
// thread once its result has been applied or its failure reported.
class DesignFiles {
public:
    // A kind of file the open dialog offers: its name filter's text and the patterns it takes.
    struct FileKind {
        QString name;
        QStringList patterns;
    };

    // Pictures larger than this are refused unread: a photo for the laser stays far below it.
    static constexpr qint64 maximumPictureSize = qint64(256) * 1024 * 1024;

    // Seconds a design file is read before the console says that it is opening, with the key that
    // stops it (DesignReads).
    static constexpr double readingAnnounceDelay = 0.5;

    // `model` must outlive this object.
    explicit DesignFiles(AppModel& model);

    // Design, SVG, PNG, JPEG, HEIC, TIFF, BMP, GIF and WebP, in that order.
    static const std::vector<FileKind>& openableTypes();

    // The questions the File menu asks; the SVG and G-code names follow the design's file.
    static FileDialogs::Question openQuestion();
    static FileDialogs::Question saveDesignQuestion();
    static FileDialogs::Question exportSVGQuestion(const AppModel& model);
    static FileDialogs::Question exportGCodeQuestion();

    // Writes the design as it is now; on success the design belongs to `file` and, unless it
    // changed meanwhile, has no unsaved changes. `done` hears whether it was written (when not,
    // the error says why).
    void saveProject(const QUrl& file, std::function<void(bool saved)> done = {});

    // A design file replaces an empty bed's design or waits for the user's answer; an SVG drawing
    // is imported; anything else is read as a picture. `done` follows a design file's reading.
    void openFile(const QUrl& file, std::function<void()> done = {});

    // The design in `file` in place of the one on the bed (one undo step), nothing selected, its
    // layers set up for this laser where it asks for that; as opened, it has no unsaved changes.
    void replaceDesign(const QUrl& file, std::function<void()> done = {});

    // The answers to the question about a design file opened onto a full bed. Each one ends the
    // question; the file is read only now, so a file gone meanwhile is reported then.
    void openPendingInstead(std::function<void()> done = {});
    void addPendingToDesign(std::function<void()> done = {});
    void cancelPending();

    // The saved design's layers and pieces added to this design as fresh copies (new ids, new
    // groups), on matching layers where the name and mode agree; the copies become the selection.
    void importProject(const QUrl& file, std::function<void()> done = {});

    // The design (or only the selected items) as an SVG drawing of the work area.
    void exportSVG(const QUrl& file, bool selectionOnly);

    // The job as it would burn now (the shown sheet only, when one is chosen) as a G-code file.
    // The job is generated and written off the UI thread; the log line or the error follows when
    // that ends.
    void exportGCode(const QUrl& file);

    // Asks for a file to open and opens it; cancelling changes nothing.
    void chooseAndOpenFile(FileDialogs& dialogs);

private:
    // What to do with a design read from a file, on the UI thread.
    using Apply = std::function<void(AppModel& model, Document design)>;

    static QCoro::Task<void> writeGCode(QPointer<AppModel> model, QUrl file);
    static QCoro::Task<void> writeDesign(QPointer<AppModel> model, QUrl file, std::shared_ptr<const Document> design,
                                         std::uint64_t revision, std::function<void(bool)> done);
    // The outlines of a design's shape items, by item: taken from the design on the bed when a
    // read begins (a reference each, where a copy of the whole design would hold the window's
    // thread over many items).
    using KnownOutlines = std::vector<std::pair<QUuid, PolylineList>>;
    // `current`: the outlines on the bed when the read began; the read design shares the points of
    // its outlines that are equal, so a design opened over itself costs the UI thread its items.
    static QCoro::Task<void> readDesign(QPointer<AppModel> model, QUrl file, std::shared_ptr<const KnownOutlines> current,
                                        Apply apply, std::function<void()> done);
    static QCoro::Task<void> announceReading(QPointer<AppModel> model, QString name,
                                             std::shared_ptr<CancelToken> done);
    void readDesignThen(const QUrl& file, Apply apply, std::function<void()> done);
    static void applyReplacement(AppModel& model, const QUrl& file, Document design);
    static void applyImport(AppModel& model, const QUrl& file, Document imported);

    AppModel& model_;
};

} // namespace kc
