/*
 * Drives the commands for designs made of stacked sheets: adding, removing and filling sheets,
 * checking them, making cut outlines and splitting a picture into sheets. A test puts a design in
 * with stack(), sets the filter, issues or selection it needs, runs one command and then compares
 * the document, that surrounding state, the undo steps and the last console line. Sheet 1 is the
 * back, and higher numbers lie in front of it. The filter names a sheet by number, so commands
 * that renumber or replace sheets have to keep it in step.
 */
#include "app/model/editing/StackedSheets.h"

#include "LaserCore/document/DesignValues.h"
#include "LaserCore/document/DocumentFile.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/vector/PathOps.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/DesignFiles.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/SheetFilter.h"
#include "tests/model/editing/EditingFixture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kc {
namespace {

using test::makeLayer;
using test::shapeAt;

// These constants are initialised from top to bottom, so the list must stand before the ids read
// from it. stack() uses the same list, which is how the items' layer ids match the design's
// layers.
const std::vector<Layer> defaultLayers = Document::defaultLayers();
const QUuid engraveLayer = defaultLayers[0].id;
const QUuid cutLayer = defaultLayers[1].id;
const QUuid photoLayer = defaultLayers[2].id;

// Works on its own copy of the item, so the one passed in keeps its sheet. No value means the item
// lies on no sheet.
JobItem onSheet(JobItem item, std::optional<int> sheet)
{
    item.sheet = sheet;
    return item;
}

// The outline is made of straight pieces, so its area is only close to that of a true circle.
// Tests that need it exactly measure the item's own paths, and the others allow a tolerance.
JobItem circleAt(double x, double y, double diameter, const QString& name = QStringLiteral("Circle"))
{
    JobItem circle = shapeAt(cutLayer, x, y, diameter, diameter, name);
    circle.content = ShapeContent{Shapes::ellipse(1, 1, 96)};
    return circle;
}

// The data may be anything, including bytes that are no image; several tests rely on that. The
// side is the frame's size in millimetres and has nothing to do with the pixels.
JobItem pictureAt(const QByteArray& data, double x, double y, double side, const QString& name = QStringLiteral("Photo"))
{
    JobItem picture = shapeAt(photoLayer, x, y, side, side, name);
    picture.content = ImageContent{data, {}};
    return picture;
}

// The buffer writes into the byte array it is given and has to be open for writing before the
// image is saved to it.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A dark disc of 60 % of the picture's width in the middle of a square picture, on a transparent
// background or on white.
QByteArray discPicture(bool onWhite)
{
    // The format needs an alpha channel for the transparent case. A new QImage holds undefined
    // pixels, so it is filled before anything is drawn.
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(onWhite ? QColor(Qt::white) : QColor(Qt::transparent));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(90, 60, 40));
    // A radius of 30 pixels gives a disc 60 pixels across, from 20 to 80 in a picture 100 pixels
    // wide.
    painter.drawEllipse(QPointF(50, 50), 30, 30);
    // The painter has to finish before the image is read, or the drawing might not be complete in
    // it.
    painter.end();
    return png(image);
}

double areaOf(const std::vector<Polyline>& outlines)
{
    return Sheets::filledArea(outlines);
}

// One app serves a whole test, so the cases of a loop share its filter, issues, error and console.
// Tests therefore set the filter and the issues after calling stack(), which itself sets just the
// design and the clock.
struct SheetsFixture : test::EditingFixture, ::testing::Test {
    // The design with these items and the sheet count, a second before the command under test.
    const std::vector<JobItem>& stack(std::vector<JobItem> items, std::optional<int> sheetCount,
                                      std::optional<std::vector<Layer>> layers = {})
    {
        Document made;
        made.layers = layers ? *layers : defaultLayers;
        made.items = std::move(items);
        made.sheetCount = sheetCount;
        app.setDocument(std::move(made));
        clock.advanceSeconds(1);
        // This refers to the items inside the app's document and is no copy, so it should not be
        // held across the next edit.
        return app.document().items;
    }

    StackedSheets sheets() { return StackedSheets(app); }

    void select(std::initializer_list<std::size_t> indices) { Selection(app).selectItems(ids(indices)); }

    // Lists the sheets in document order, from the bottom item up, with an empty value for an item
    // on no sheet.
    std::vector<std::optional<int>> sheetsOfItems() const
    {
        std::vector<std::optional<int>> sheets;
        for (const JobItem& item : app.document().items)
            sheets.push_back(item.sheet);
        return sheets;
    }

    QString lastLine() const { return app.console().empty() ? QString() : app.console().back().text; }

    // Finds the lowest item of that name, or gives null. The pointer leads into the document, so
    // it is good until the next edit.
    const JobItem* named(const QString& name) const
    {
        for (const JobItem& item : app.document().items) {
            if (item.name == name)
                return &item;
        }
        return nullptr;
    }

    // A made-up issue that belongs to no design here. It shows whether a command empties the list
    // or leaves it alone.
    const SheetIssues someIssues{Sheets::Issue{1, Sheets::Issue::Kind::loose, {}, QStringLiteral("loose")}};
};

// --- Adding, removing and putting on sheets ---

TEST_F(SheetsFixture, AddingASheetPutsOneInFrontInOneStepAndLeavesTheFilterAndIssues)
{
    struct Case {
        std::optional<int> before;
        int after;
        std::size_t steps;
    };
    constexpr int largest = std::numeric_limits<int>::max();
    constexpr int most = DesignValues::maximumSheets; // a design file holds no more
    // At the maximum the count stays and no undo step is recorded. The largest int is left as it
    // is too: adding 1 to it would overflow.
    for (const Case& c : {Case{std::nullopt, 1, 1}, Case{2, 3, 1}, Case{most - 1, most, 1}, Case{most, most, 0},
                          Case{largest, largest, 0}}) {
        stack({item(0, 0, 10, 10)}, c.before);
        app.setSheetFilter(1);
        app.setSheetIssues(someIssues);
        const std::size_t steps = undoSteps();
        sheets().addSheet();
        EXPECT_EQ(app.document().sheetCount, c.after);
        EXPECT_EQ(undoSteps(), steps + c.steps);
        EXPECT_EQ(app.sheetFilter(), 1);
        EXPECT_EQ(app.sheetIssues(), someIssues);
        clock.advanceSeconds(1);
    }
}

// The items of the removed sheet stay in the design but lie on no sheet any more. Taking sheet 2
// out of 3 leaves sheet 1 as it is and turns 3 into 2; the issues are emptied because their sheet
// numbers may no longer fit.
TEST_F(SheetsFixture, RemovingASheetTakesItsItemsOffAndMovesTheSheetsInFrontBack)
{
    stack({onSheet(item(0, 0, 10, 10), 1), onSheet(item(0, 0, 10, 10), 2), onSheet(item(0, 0, 10, 10), 3),
           item(0, 0, 10, 10)},
          3);
    app.setSheetIssues(someIssues);
    const std::size_t steps = undoSteps();
    sheets().removeSheet(2);
    EXPECT_EQ(sheetsOfItems(), (std::vector<std::optional<int>>{1, std::nullopt, 2, std::nullopt}));
    EXPECT_EQ(app.document().sheetCount, 2);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_TRUE(app.sheetIssues().empty());

    // Removing the last sheet leaves no count at all, not a count of 0.
    stack({onSheet(item(0, 0, 10, 10), 1)}, 1);
    sheets().removeSheet(1);
    EXPECT_EQ(app.document().sheetCount, std::nullopt);
    EXPECT_EQ(sheetsOfItems(), (std::vector<std::optional<int>>{std::nullopt}));
}

TEST_F(SheetsFixture, RemovingASheetTheDesignDoesNotHaveChangesNothing)
{
    struct Case {
        std::optional<int> count;
        int removed;
    };
    // A number beyond the count, zero, a negative one, and a design without a count, although its
    // item names sheet 1. In these cases the filter and the issues must survive as well as the
    // document.
    for (const Case& c : {Case{3, 5}, Case{3, 0}, Case{3, -1}, Case{std::nullopt, 1}}) {
        stack({onSheet(item(0, 0, 10, 10), 1)}, c.count);
        app.setSheetIssues(someIssues);
        app.setSheetFilter(1);
        const Document before = app.document();
        sheets().removeSheet(c.removed);
        EXPECT_EQ(app.document(), before) << c.removed;
        EXPECT_EQ(app.sheetIssues(), someIssues) << c.removed;
        EXPECT_EQ(app.sheetFilter(), 1) << c.removed;
    }
}

TEST_F(SheetsFixture, AFilterFollowsItsPiecesWhenASheetIsRemoved)
{
    struct Case {
        std::optional<int> filter;
        int removed;
        std::optional<int> after;
    };
    const Case cases[] = {
        {3, 2, 2},                       // in front of the removed sheet: moves back with its wood
        {4, 2, 3},                       //
        {1, 2, 1},                       // behind it: keeps its number
        {2, 2, std::nullopt},            // on it: cleared
        {4, 4, std::nullopt},            //
        {std::nullopt, 2, std::nullopt}, // none stays none
    };
    for (const Case& c : cases) {
        // Packs both numbers into one for the failure message: filter 3 with sheet 2 removed reads
        // 32.
        SCOPED_TRACE(c.filter.value_or(0) * 10 + c.removed);
        stack({onSheet(item(0, 0, 10, 10, {}, QStringLiteral("one")), 1),
               onSheet(item(0, 0, 10, 10, {}, QStringLiteral("two")), 2),
               onSheet(item(0, 0, 10, 10, {}, QStringLiteral("three")), 3),
               onSheet(item(0, 0, 10, 10, {}, QStringLiteral("four")), 4)},
              4);
        app.setSheetFilter(c.filter);
        // Taken before the removal, as the names show whether the filter still points at the same
        // piece. With filter 3 and sheet 2 removed, "three" moves to sheet 2 and the filter has to
        // follow it there.
        const std::vector<JobItem> shownBefore = sheetFilteredDocument(app).items;
        sheets().removeSheet(c.removed);
        EXPECT_EQ(app.sheetFilter(), c.after);
        // A cleared filter shows the whole design, so there is no single piece to compare.
        if (c.after) {
            // The same wood is framed and burned as before.
            ASSERT_EQ(sheetFilteredDocument(app).items.size(), 1u);
            EXPECT_EQ(sheetFilteredDocument(app).items[0].name, shownBefore.at(0).name);
        }
    }
}

// One call moves the whole selection, whatever sheet its items were on before, and counts as one
// undo step. The issues are emptied because they were found for the old arrangement.
TEST_F(SheetsFixture, PuttingTheSelectionOnASheetOrOffIsOneStepThatEmptiesTheIssues)
{
    stack({item(0, 0, 10, 10), onSheet(item(20, 0, 10, 10), 1), item(40, 0, 10, 10)}, 2);
    app.setSheetIssues(someIssues);
    const Document before = app.document();
    sheets().putSelection(2);
    EXPECT_EQ(app.document(), before);
    EXPECT_EQ(app.sheetIssues(), someIssues) << "nothing selected: not even the issues change";

    select({0, 1});
    std::size_t steps = undoSteps();
    sheets().putSelection(2);
    EXPECT_EQ(sheetsOfItems(), (std::vector<std::optional<int>>{2, 2, std::nullopt}));
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_TRUE(app.sheetIssues().empty());

    clock.advanceSeconds(1);
    select({1, 2});
    steps = undoSteps();
    // No check against the count: a sheet beyond it is taken as asked.
    sheets().putSelection(7);
    EXPECT_EQ(sheetsOfItems(), (std::vector<std::optional<int>>{2, 7, 7}));
    // The clock moves on between the two calls, which are expected to count as two undo steps.
    clock.advanceSeconds(1);
    sheets().putSelection(std::nullopt);
    EXPECT_EQ(sheetsOfItems(), (std::vector<std::optional<int>>{2, std::nullopt, std::nullopt}));
    EXPECT_EQ(undoSteps(), steps + 2);
}

// Hidden items are selected too, so a sheet is taken whole. The item at position 2 is the topmost
// on the sheet and becomes the primary selection even though it is hidden.
TEST_F(SheetsFixture, SelectingASheetTakesItsHiddenItemsTooAndTheTopmostLeads)
{
    JobItem hidden = onSheet(item(20, 0, 10, 10), 2);
    hidden.hidden = true;
    stack({onSheet(item(0, 0, 10, 10), 2), onSheet(item(0, 0, 10, 10), 1), hidden}, 2);
    sheets().selectSheet(2);
    EXPECT_EQ(Selection::selectedIDs(app), ids({0, 2}));
    EXPECT_EQ(app.selection(), idAt(2));

    // Sheet 3 has no items. Asking for it keeps the earlier selection and does not clear it.
    sheets().selectSheet(3);
    EXPECT_EQ(Selection::selectedIDs(app), ids({0, 2}));
}

// Hidden items and items on no sheet are left out. The pieces come in document order and not by
// sheet, which is why the one on sheet 2 is first.
TEST_F(SheetsFixture, PiecesAreTheVisibleItemsOnSheetsWithTheirClipOnTheBed)
{
    JobItem hidden = onSheet(item(0, 0, 10, 10), 1);
    hidden.hidden = true;
    JobItem clipped = onSheet(item(20, 0, 10, 10, {}, QStringLiteral("clipped")), 2);
    // The clip is given in fractions of the frame: half of 10 mm each way leaves 5 by 5 mm, so 25
    // mm². The piece must use this area and not the full 100 mm².
    clipped.clip = std::vector<Polyline>{Polyline{{{0, 0}, {0.5, 0}, {0.5, 0.5}, {0, 0.5}}, true}};
    const JobItem plain = onSheet(item(40, 0, 10, 10, {}, QStringLiteral("plain")), 1);
    stack({hidden, item(0, 0, 5, 5), clipped, plain}, 2);

    const std::vector<Sheets::Piece> pieces = StackedSheets::sheetPieces(app);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0], (Sheets::Piece{clipped.id, QStringLiteral("clipped"), 2, *clipped.clipOnBed()}));
    EXPECT_EQ(pieces[1], (Sheets::Piece{plain.id, QStringLiteral("plain"), 1, GCodeGenerator::paths(plain)}));
    EXPECT_NEAR(areaOf(pieces[0].paths), 25, 1e-9);
}

// --- Checking and cut outlines ---

TEST_F(SheetsFixture, CheckingFillsTheIssuesAndSumsThemUp)
{
    // It lies as far from the first square as would count as an issue if it were visible, so a
    // clean result shows that it was skipped.
    JobItem hiddenApart = onSheet(item(50, 0, 10, 10), 1);
    hiddenApart.hidden = true;
    struct Case {
        const char* name;
        std::vector<JobItem> items;
        std::size_t issues;
        const char* line;
    };
    // A lone square 20 mm away from the other on sheet 1 gives one issue. A piece on sheet 3 with
    // nothing on sheet 2 beneath it adds the second. The line changes from "thing" to "things"
    // with the number.
    const std::vector<Case> cases{
        {"good", {onSheet(item(0, 0, 10, 10), 1), onSheet(item(2, 2, 5, 5), 2)}, 0,
         "Sheets look good: every piece has wood under it."},
        {"hidden items are no pieces", {onSheet(item(0, 0, 10, 10), 1), hiddenApart}, 0,
         "Sheets look good: every piece has wood under it."},
        {"one", {onSheet(item(0, 0, 10, 10), 1), onSheet(item(30, 0, 10, 10), 1)}, 1,
         "Sheets: 1 thing to look at (in the Sheets list)."},
        {"two",
         {onSheet(item(0, 0, 10, 10), 1), onSheet(item(30, 0, 10, 10), 1), onSheet(item(0, 0, 10, 10), 3)},
         2,
         "Sheets: 2 things to look at (in the Sheets list)."},
    };
    for (const Case& c : cases) {
        stack(c.items, 3);
        sheets().checkSheets();
        EXPECT_EQ(app.sheetIssues().size(), c.issues) << c.name;
        EXPECT_EQ(lastLine(), QString::fromUtf8(c.line)) << c.name;
        // The stored issues must be exactly what the check gives for the current pieces, so
        // nothing from the case before may be left in the list.
        EXPECT_EQ(app.sheetIssues(), Sheets::check(StackedSheets::sheetPieces(app))) << c.name;
    }
}

// The command runs twice on purpose. The second run has to take away the outlines of the first, so
// the four items end up with two outlines and not four.
TEST_F(SheetsFixture, CutOutlinesAreMadeOncePerSheetAndReplacedWhenMadeAgain)
{
    stack({onSheet(item(0, 0, 10, 10), 1), onSheet(item(5, 0, 10, 10), 1), onSheet(item(2, 2, 5, 5), 2),
           item(100, 100, 5, 5)},
          2);
    sheets().makeCutOutlines();
    EXPECT_EQ(lastLine(), "Cut outlines made for 2 sheets. Check the cut layer's settings for your wood.");
    clock.advanceSeconds(1);
    sheets().makeCutOutlines();
    // Taken after the second run, because the references below lead into the document and an edit
    // could make them invalid.
    const std::vector<JobItem>& items = app.document().items;
    ASSERT_EQ(items.size(), 6u);
    const JobItem& first = items[4];
    const JobItem& second = items[5];
    EXPECT_EQ(first.name, "Sheet 1 outline");
    EXPECT_EQ(first.sheet, 1);
    EXPECT_EQ(second.name, "Sheet 2 outline");
    EXPECT_EQ(second.sheet, 2);
    for (const JobItem& outline : {first, second}) {
        EXPECT_EQ(outline.layerID, cutLayer);
        EXPECT_EQ(outline.groupID, std::nullopt);
        EXPECT_EQ(outline.rotation, 0);
        EXPECT_EQ(outline.textStyle, TextStyle{});
    }
    EXPECT_NEAR(first.x, 0, 1e-9);
    // The squares on sheet 1 reach from 0 to 10 and from 5 to 15, so their joint outline is 15 by
    // 10 mm. Its area is 150 mm² and not 200, as the overlap counts once. The item on no sheet
    // adds nothing.
    EXPECT_NEAR(first.width, 15, 1e-6);
    EXPECT_NEAR(first.height, 10, 1e-6);
    EXPECT_NEAR(areaOf(GCodeGenerator::paths(first)), 150, 1e-6);
    EXPECT_NEAR(areaOf(GCodeGenerator::paths(second)), 25, 1e-6);
}

// An old outline is recognised by its name together with its sheet. The number in the console line
// counts outlines made, not the sheets of the design.
TEST_F(SheetsFixture, ASheetWithoutVisiblePiecesLosesItsOutlineAndTheLineCountsOnlyMadeOnes)
{
    JobItem hidden = onSheet(item(0, 0, 10, 10), 2);
    hidden.hidden = true;
    const JobItem oldOutline = onSheet(item(0, 0, 10, 10, {}, QStringLiteral("Sheet 2 outline")), 2);
    // Named like sheet 1's outline but lying on sheet 2: a piece of sheet 2 that stays.
    const JobItem lookalike = onSheet(item(20, 0, 10, 10, {}, QStringLiteral("Sheet 1 outline")), 2);
    struct Case {
        std::vector<JobItem> items;
        std::optional<int> count;
        std::vector<QString> names;
        const char* line;
        // The default of 0 means the case makes no outline for sheet 2, so the area check below is
        // skipped.
        double sheetTwoArea = 0; // of sheet 2's new outline, when one is made
    };
    // In the first case sheet 2 holds a hidden item and its own old outline, neither of which is a
    // piece, so the outline goes and none is made. In the second the lookalike is a real piece of
    // 10 by 10 mm, which gives sheet 2 an outline of 100 mm².
    const std::vector<Case> cases{
        {{hidden, oldOutline}, 2, {QStringLiteral("Shape")},
         "Cut outlines made for 0 sheets. Check the cut layer's settings for your wood."},
        {{onSheet(item(0, 0, 10, 10), 1), lookalike}, 2,
         {QStringLiteral("Shape"), QStringLiteral("Sheet 1 outline"), QStringLiteral("Sheet 1 outline"),
          QStringLiteral("Sheet 2 outline")},
         "Cut outlines made for 2 sheets. Check the cut layer's settings for your wood.", 100},
        // A design of fewer than two sheets outlines sheet 1 alone.
        {{onSheet(item(0, 0, 10, 10), 1), onSheet(item(20, 0, 10, 10), 2)}, std::nullopt,
         {QStringLiteral("Shape"), QStringLiteral("Shape"), QStringLiteral("Sheet 1 outline")},
         "Cut outlines made for 1 sheet. Check the cut layer's settings for your wood."},
    };
    for (const Case& c : cases) {
        stack(c.items, c.count);
        sheets().makeCutOutlines();
        std::vector<QString> names;
        for (const JobItem& made : app.document().items)
            names.push_back(made.name);
        EXPECT_EQ(names, c.names) << c.line;
        EXPECT_EQ(lastLine(), QString::fromUtf8(c.line));
        if (c.sheetTwoArea > 0) {
            const JobItem* sheetTwo = named(QStringLiteral("Sheet 2 outline"));
            ASSERT_NE(sheetTwo, nullptr);
            EXPECT_NEAR(areaOf(GCodeGenerator::paths(*sheetTwo)), c.sheetTwoArea, 1e-6);
        }
    }
}

// The design starts with a fill layer alone, so the command must add a line layer for the outline.
// A single undo has to take back both, or an unused layer would be left behind.
TEST_F(SheetsFixture, CutOutlinesAndTheCutLayerTheyNeedAreOneUndoStep)
{
    const std::vector<Layer> engraveOnly{makeLayer(QStringLiteral("Engrave"), LayerMode::fill)};
    stack({onSheet(shapeAt(engraveOnly[0].id, 0, 0, 10, 10), 1)}, 1, engraveOnly);
    const Document before = app.document();
    const std::size_t steps = undoSteps();
    sheets().makeCutOutlines();
    ASSERT_EQ(app.document().layers.size(), 2u);
    // This refers into the document, so it is read before the undo below takes the layer away
    // again.
    const Layer& added = app.document().layers[1];
    EXPECT_EQ(added.mode, LayerMode::line);
    EXPECT_EQ(app.document().items.back().layerID, added.id);
    EXPECT_EQ(undoSteps(), steps + 1);
    app.undo();
    EXPECT_EQ(app.document(), before);
}

// --- The filter when the design is replaced ---

TEST_F(SheetsFixture, ANewOrOpenedDesignWithoutTheShownSheetClearsTheFilter)
{
    QTemporaryDir folder;
    struct Case {
        const char* name;
        std::optional<int> openedSheets; // nothing: New Design
        int filter;
        std::optional<int> after;
    };
    // A filter survives when the new design has that sheet, and the front sheet counts as one it
    // has. An opened count of 0 stands for a file saved without any sheet count.
    const Case cases[] = {
        {"New Design", std::nullopt, 1, std::nullopt},
        {"fewer sheets", 1, 2, std::nullopt},
        {"unstacked", 0, 1, std::nullopt},
        {"has the sheet", 3, 2, 2},
        {"has it as its front", 2, 2, 2},
    };
    for (const Case& c : cases) {
        stack({onSheet(item(0, 0, 10, 10), 2)}, 3);
        app.setSheetFilter(c.filter);
        if (c.openedSheets) {
            Document opened;
            opened.layers = defaultLayers;
            opened.sheetCount = *c.openedSheets > 0 ? c.openedSheets : std::nullopt;
            const QString path = folder.filePath(QStringLiteral("Stack.laserjob"));
            DocumentFile::save(opened, path);
            // The design still has three sheets here, so a cleared filter has to come from opening
            // the file and not from this preparation.
            stack({}, 3);
            // Each case saves to the same path. Without clearing the file URL, the wait below
            // would already be satisfied by the file opened in the case before.
            app.setFileURL(std::nullopt);
            DesignFiles(app).openFile(QUrl::fromLocalFile(path));
            // The file is read on a worker thread.
            ASSERT_TRUE(test::waitUntil([&] { return app.fileURL() == QUrl::fromLocalFile(path); })) << c.name;
            ASSERT_EQ(app.document().sheetCount, opened.sheetCount) << c.name;
        } else {
            ClearAndHistory(app).clearNow();
        }
        EXPECT_EQ(app.sheetFilter(), c.after) << c.name;
    }
}

// --- Make sheets from a picture ---

TEST_F(SheetsFixture, APictureAndItsOutlinesAreFoundInTheSelection)
{
    const QByteArray undecodable("not a picture");
    const JobItem openLine = [] {
        JobItem line = shapeAt(cutLayer, 10, 10, 10, 10, QStringLiteral("Line"));
        line.content = ShapeContent{{Polyline{{{0, 0}, {1, 1}}, false}}};
        return line;
    }();
    struct Case {
        const char* name;
        std::vector<JobItem> items;
        std::vector<std::size_t> selected;
        std::optional<std::vector<std::size_t>> outlines; // nothing: no pair
    };
    // The picture lies between the circles in the first case, and the outlines still come back in
    // document order, positions 0 and 2. An open line encloses no area and does not count as an
    // outline.
    const std::vector<Case> cases{
        {"picture and two circles", {circleAt(20, 20, 5), pictureAt(undecodable, 0, 0, 40), circleAt(5, 5, 5)},
         {0, 1, 2}, std::vector<std::size_t>{0, 2}},
        {"no picture", {circleAt(20, 20, 5), circleAt(5, 5, 5)}, {0, 1}, std::nullopt},
        {"two pictures", {pictureAt(undecodable, 0, 0, 40), pictureAt(undecodable, 0, 0, 40), circleAt(5, 5, 5)},
         {0, 1, 2}, std::nullopt},
        {"picture alone", {pictureAt(undecodable, 0, 0, 40)}, {0}, std::nullopt},
        {"only an open line", {pictureAt(undecodable, 0, 0, 40), openLine}, {0, 1}, std::nullopt},
        {"the circle not selected", {pictureAt(undecodable, 0, 0, 40), circleAt(5, 5, 5)}, {0}, std::nullopt},
    };
    for (const Case& c : cases) {
        stack(c.items, std::nullopt);
        ItemIDs selected;
        for (const std::size_t index : c.selected)
            selected.insert(idAt(index));
        Selection(app).selectItems(selected);
        const auto found = StackedSheets::sheetPictureAndOutlines(app);
        ASSERT_EQ(found.has_value(), c.outlines.has_value()) << c.name;
        EXPECT_EQ(StackedSheets::canMakeSheets(app), c.outlines.has_value()) << c.name;
        // The assertion above has already compared this with the case, so no pair is expected here
        // and there is nothing more to check.
        if (!found)
            continue;
        std::vector<QUuid> outlineIDs;
        for (const JobItem& outline : found->outlines)
            outlineIDs.push_back(outline.id);
        std::vector<QUuid> expected;
        for (const std::size_t index : *c.outlines)
            expected.push_back(idAt(index));
        EXPECT_EQ(outlineIDs, expected) << c.name;
        EXPECT_TRUE(found->picture.isImage());
    }
}

// The photo and both outlines are replaced by three groups, each with a copy of the picture and a
// cut outline. They go in at the photo's place, which keeps them between "Before" and "After"
// although the circles lay on top of the design.
TEST_F(SheetsFixture, MakingSheetsStacksThePictureBackToFrontWhereItStood)
{
    // A picture that does not decode is stacked on its frame.
    const JobItem before = item(200, 200, 5, 5, {}, QStringLiteral("Before"));
    const JobItem after = item(200, 200, 5, 5, {}, QStringLiteral("After"));
    const JobItem photo = pictureAt(QByteArray("not a picture"), 10, 10, 40);
    const JobItem large = circleAt(15, 15, 20, QStringLiteral("Large"));
    const JobItem small = circleAt(40, 40, 6, QStringLiteral("Small"));
    stack({before, photo, after, large, small}, std::nullopt);
    Selection(app).selectItems(ids({1, 3, 4}));
    // The filter and the issues belong to the old arrangement. They are set here to show that
    // making sheets clears both.
    app.setSheetFilter(2);
    app.setSheetIssues(someIssues);
    // Kept as a copy to compare with after the undo at the end.
    const Document original = app.document();

    StackedSheets(app).makeSheets();
    EXPECT_EQ(app.lastError(), std::nullopt);
    const std::vector<JobItem>& items = app.document().items;
    std::vector<QString> names;
    for (const JobItem& made : items)
        names.push_back(made.name);
    EXPECT_EQ(names, (std::vector<QString>{"Before", "Sheet 1 picture", "Sheet 1 outline", "Sheet 2 picture",
                                           "Sheet 2 outline", "Sheet 3 picture", "Sheet 3 outline", "After"}));
    EXPECT_EQ(app.document().sheetCount, 3);
    EXPECT_EQ(app.sheetFilter(), std::nullopt);
    EXPECT_TRUE(app.sheetIssues().empty());
    EXPECT_EQ(lastLine(), "Made 3 sheets, back to front. Click a sheet's eye in the Sheets list to see and burn just "
                          "that one.");

    ItemIDs made;
    for (int sheet = 1; sheet <= 3; ++sheet) {
        SCOPED_TRACE(sheet);
        // "Before" is at position 0 and the pairs follow it: sheet 1 at 1 and 2, sheet 2 at 3 and
        // 4, sheet 3 at 5 and 6.
        const JobItem& picture = items[std::size_t(2 * sheet - 1)];
        const JobItem& outline = items[std::size_t(2 * sheet)];
        made << picture.id << outline.id;
        EXPECT_EQ(picture.sheet, sheet);
        EXPECT_EQ(outline.sheet, sheet);
        // The new pictures have ids of their own but share the photo's content, layer and frame.
        // What differs between them is the clip, which decides the part that is engraved.
        EXPECT_NE(picture.id, photo.id);
        EXPECT_EQ(picture.content, photo.content);
        EXPECT_EQ(picture.layerID, photoLayer);
        EXPECT_EQ(picture.frame(), photo.frame());
        ASSERT_TRUE(picture.groupID.has_value());
        EXPECT_EQ(outline.groupID, picture.groupID);
        EXPECT_EQ(app.document().groupName(*picture.groupID), QStringLiteral("Sheet %1").arg(sheet));
        EXPECT_EQ(outline.layerID, cutLayer);
        ASSERT_TRUE(picture.clip.has_value());
    }
    EXPECT_EQ(Selection::selectedIDs(app), made);

    // Cut along the frame, the large circle and the small one; engraved where each shows plus
    // 1 mm under the sheets in front.
    const double pi = std::acos(-1.0);
    const double largeArea = areaOf(GCodeGenerator::paths(large));
    const double smallArea = areaOf(GCodeGenerator::paths(small));
    EXPECT_NEAR(areaOf(GCodeGenerator::paths(items[2])), 1600, 1e-3);
    EXPECT_NEAR(areaOf(GCodeGenerator::paths(items[4])), largeArea, 0.5);
    EXPECT_NEAR(areaOf(GCodeGenerator::paths(items[6])), smallArea, 0.5);
    // The back picture is 40 by 40 mm, less the circles in front, each drawn in by the 1 mm
    // margin: radius 10 becomes 9 and radius 3 becomes 2. That leaves 1600 - 254.5 - 12.6, about
    // 1333 mm².
    EXPECT_NEAR(areaOf(*items[1].clipOnBed()), 1600 - pi * 9 * 9 - pi * 2 * 2, 2);
    // The circles do not overlap, so the small sheet takes nothing from the large one and both are
    // engraved over their full area.
    EXPECT_NEAR(areaOf(*items[3].clipOnBed()), largeArea, 0.5);
    EXPECT_NEAR(areaOf(*items[5].clipOnBed()), smallArea, 0.5);

    clock.advanceSeconds(1);
    // One undo must bring back the replaced items, the sheet count and the missing group names
    // together.
    app.undo();
    EXPECT_EQ(app.document(), original);
}

// When the picture decodes, the back is cut round its subject and not along the frame. White has
// to be treated as background in the same way as transparency.
TEST_F(SheetsFixture, TheBackFollowsThePicturesSubjectOnTransparencyOrOnWhite)
{
    for (const bool onWhite : {false, true}) {
        SCOPED_TRACE(onWhite);
        // A 50 mm picture whose disc is 30 mm across; the outline lies on the disc.
        stack({pictureAt(discPicture(onWhite), 0, 0, 50), circleAt(20, 20, 10)}, std::nullopt);
        Selection(app).selectItems(ids({0, 1}));
        StackedSheets(app).makeSheets();
        ASSERT_EQ(app.lastError(), std::nullopt);
        const JobItem* backOutline = named(QStringLiteral("Sheet 1 outline"));
        ASSERT_NE(backOutline, nullptr);
        // The disc fills 60 % of 50 mm, so its radius is 15 mm and its area about 707 mm². The
        // full frame would be 2500 mm², far outside the 5 % allowed for tracing pixels.
        const double disc = std::acos(-1.0) * 15 * 15;
        EXPECT_NEAR(areaOf(GCodeGenerator::paths(*backOutline)), disc, 0.05 * disc);
        // The disc starts at 20 % of the width, which is 10 mm from the left edge.
        EXPECT_NEAR(backOutline->x, 10, 1);
        EXPECT_NEAR(backOutline->width, 30, 1);
    }
}

// One outline on a picture makes two sheets. A count of 5 stays, while no count or a count of 1 is
// raised to 2.
TEST_F(SheetsFixture, MakingSheetsKeepsALargerSheetCount)
{
    for (const auto& [before, after] : {std::pair<std::optional<int>, int>{5, 5}, {std::nullopt, 2}, {1, 2}}) {
        stack({pictureAt(QByteArray("x"), 0, 0, 40), circleAt(10, 10, 10)}, before);
        Selection(app).selectItems(ids({0, 1}));
        StackedSheets(app).makeSheets();
        EXPECT_EQ(app.document().sheetCount, after);
    }
}

TEST_F(SheetsFixture, MakingSheetsFromAnUnsuitableSelectionSaysWhyAndChangesNothing)
{
    const QByteArray undecodable("not a picture");
    struct Case {
        const char* name;
        std::vector<JobItem> items;
        const char* error;
    };
    // The first two cases do not have the one picture with outlines that is needed. The third has,
    // but its circle starts at 100 mm while the photo ends at 40 mm, so it fails with a message of
    // its own.
    const std::vector<Case> cases{
        {"two photos", {pictureAt(undecodable, 0, 0, 40), pictureAt(undecodable, 50, 0, 40), circleAt(5, 5, 5)},
         "Select the photo and the outlines you drew on it (Shift-click), then Make sheets."},
        {"no outline", {pictureAt(undecodable, 0, 0, 40)},
         "Select the photo and the outlines you drew on it (Shift-click), then Make sheets."},
        {"the outline off the photo", {pictureAt(undecodable, 0, 0, 40), circleAt(100, 100, 10)},
         "The outlines don't overlap the picture. Draw them on top of the parts that should stand out."},
    };
    for (const Case& c : cases) {
        stack(c.items, std::nullopt);
        // Two cases expect the same message, so the error is cleared first; otherwise the second
        // could pass on the text left by the first.
        app.setLastError(std::nullopt);
        ItemIDs all;
        for (const JobItem& each : app.document().items)
            all.insert(each.id);
        Selection(app).selectItems(all);
        // A successful run clears the filter, so a filter that is still there shows that the
        // refusal came before anything was changed.
        app.setSheetFilter(1);
        const Document before = app.document();
        const std::size_t steps = undoSteps();
        StackedSheets(app).makeSheets();
        EXPECT_EQ(app.lastError(), QString::fromUtf8(c.error)) << c.name;
        EXPECT_EQ(app.document(), before) << c.name;
        EXPECT_EQ(undoSteps(), steps) << c.name;
        EXPECT_EQ(app.sheetFilter(), 1) << c.name;
    }
}

} // namespace
} // namespace kc
