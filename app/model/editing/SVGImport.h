#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/svg/SVGImporter.h"
#include "app/model/editing/ResourceLookup.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <stop_token>
#include <vector>

namespace kc {

class AppModel;

// SVG files into the design: one item per colour part of the drawing, each on a burn layer of its
// kind and colour, scaled down to fit the work area less 20 mm, placed 10 mm in from the bed's
// corner with the drawing's own layout, grouped and named after the file, selected and reported
// in the console. One change of the design, so one undo step. Files opened by the user go
// through `SVGImportQueue`, which parses them off the UI thread and places them here.
class SVGImport {
public:
    // Larger files are refused unread: a drawing for the laser stays far below this.
    static constexpr qint64 maximumFileSize = qint64(64) * 1024 * 1024;
    // The mascot drawing among the application's resources, and the name its items take.
    static inline const QString mascotResource = QStringLiteral("KestrelcutMascot.svg");

    // `model` must outlive this object.
    explicit SVGImport(AppModel& model, ResourceLookup resources = ResourceLookup::application());

    // Reads the file and imports it at once; a file that cannot be read or is no SVG leaves the
    // design as it was and shows why.
    void importSVG(const QString& path);

    // The file's bytes, at most `maximumFileSize`; throws the user's sentence naming the file.
    // Any thread.
    static QByteArray readFile(const QString& path);

    // Imports the application's mascot drawing; does nothing when the resource is missing.
    void addMascotDesign();

    // The drawing's bytes, its items named after `name`.
    void importBytes(const QByteArray& bytes, const QString& name);

    // A parsed drawing made ready to place: every part's outlines moved to start at (0, 0) with
    // the part's bounds, a drawing without parts given its one black part, and the list of every
    // outline dropped. This is the work that grows with the drawing, done wherever the drawing was
    // parsed, so that placing it costs the window's thread only the new items' hand-over.
    struct Prepared {
        SVGImporter::Result result; // `paths` empty; each part's `paths` normalised
        std::vector<Rect> bounds;   // of each part before it was normalised (null: nothing to place)
    };
    // Any thread; throws Cancelled once `stop` is requested.
    static Prepared prepare(SVGImporter::Result result, std::stop_token stop = {});

    // A parsed drawing into the design as it is now, its items named after `name`.
    void place(SVGImporter::Result result, const QString& name);
    void place(Prepared prepared, const QString& name);

    // The layer of one part in `design` (a working copy): the first layer of its kind for the
    // first part of each kind, else the layer "Engrave <colour>" or "Cut <colour>", made as a
    // copy of that first layer when missing.
    static QUuid partLayerID(const AppModel& model, Document& design, bool engrave, int index, const QString& colorName);

    // For drawings of five or more fill colours: level 0 is the first fill layer, levels 1 to 3
    // the layers "Engrave medium", "Engrave light" and "Engrave lightest", whose power starts at
    // 75, 55 and 35 % of the first fill layer's.
    static QUuid shadeLayerID(const AppModel& model, Document& design, int level);

private:
    AppModel& model_;
    ResourceLookup resources_;
};

} // namespace kc
