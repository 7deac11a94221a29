#pragma once

#include "LaserCore/document/Document.h"
#include "LaserCore/document/JobItem.h"
#include "LaserCore/geometry/Polyline.h"
#include "LaserCore/vector/Sheets.h"

#include <QString>

#include <optional>
#include <vector>

namespace kc {

class AppModel;

// Designs stacked from sheets of wood cut one by one and glued back to front: sheet 1 is the
// back, each higher number one sheet further to the front. Puts items on sheets, adds and removes
// sheets, shows one sheet at a time (the model's `sheetFilter`, which framing, burning and G-code
// export honour through `sheetFilteredDocument`), checks that every piece has wood under it,
// makes each sheet's cut outline, and turns a photo with outlines drawn on it into a layered
// picture.
//
// Every command is one change of the design (one undo step), a layer it needs included.
class StackedSheets {
public:
    // A picture and the outlines drawn on it, selected together.
    struct PictureAndOutlines {
        JobItem picture;
        std::vector<JobItem> outlines; // in design order

        bool operator==(const PictureAndOutlines&) const = default;
    };

    // Overlap of a sheet's engraving under the edges of the sheets in front of it (mm).
    static constexpr double pictureOverlap = 1.0;

    // `model` must outlive this object.
    explicit StackedSheets(AppModel& model);

    // --- Reads ---

    // The pieces of the stack: every item on a sheet that is not hidden, in design order, with
    // its clip on the bed when it has one, else its outlines as they burn.
    static std::vector<Sheets::Piece> sheetPieces(const AppModel& model);
    // The one selected picture and the other selected items with a closed outline, or nothing
    // when the selection holds no picture, more than one, or no such outline. Never traces: it
    // is asked on every redraw.
    static std::optional<PictureAndOutlines> sheetPictureAndOutlines(const AppModel& model);
    // Whether `sheetPictureAndOutlines` finds a pair; stops at the first outline, for menus and
    // views that ask after every change.
    static bool canMakeSheets(const AppModel& model);
    // Where the picture stands on the bed: its subject's outline when one can be traced (white
    // taken as background), else its frame with rotation and flips. Traces on the calling thread.
    static std::vector<Polyline> pictureOutline(const JobItem& picture);

    // --- Commands ---

    // Adds a sheet in front (the first press makes a design of one sheet), up to the most a design
    // file holds.
    void addSheet();
    // Removes sheet `sheet`: its items go to no sheet, those in front of it move back one. A
    // sheet the design does not have changes nothing. A filter on the removed sheet clears; one
    // on a sheet in front moves back with that sheet's pieces. The issues are emptied.
    void removeSheet(int sheet);
    // Puts the selected items on `sheet`, or with nothing takes them off their sheets; empties the
    // issues. Nothing selected changes nothing.
    void putSelection(std::optional<int> onSheet);
    // Selects every item on `sheet`, hidden ones included; with none the selection stays.
    void selectSheet(int sheet);
    // Checks the stack into `sheetIssues` and sums it up in the console.
    void checkSheets();
    // Gives every sheet one cut outline item ("Sheet n outline"), in place of any made before.
    void makeCutOutlines();
    // Turns the selected picture and the outlines drawn on it into a layered picture: one sheet
    // for the whole picture and one in front for each outline, each a clipped copy of the picture
    // and its cut outline, grouped. Tells the user when the selection does not suit.
    void makeSheets();

    // After the design was replaced (New Design, an opened file): a filter on a sheet the new
    // design does not have would frame and burn nothing, or another design's pieces, so it clears.
    static void forgetMissingSheetFilter(AppModel& model);

private:
    AppModel& model_;
};

} // namespace kc
