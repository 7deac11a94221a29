#include "app/model/designs/Puzzles.h"
#include "app/model/designs/MaterialChoice.h"
#include "LaserCore/designs/Puzzle.h"
#include "tests/model/designs/Artwork.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kc {
namespace {

using test::EditingFixture;
using test::makeLayer;
using test::shapeAt;

// Engrave, Cut and Guide layers on a 400 × 300 mm work area.
struct PuzzleFixture : EditingFixture {
    Layer engrave = makeLayer("Engrave", LayerMode::fill);
    Layer cut = makeLayer("Cut", LayerMode::line);
    Layer guide = makeLayer("Guide", LayerMode::line);

    std::vector<Layer> layers() const { return {engrave, cut, guide}; }

    const JobItem& puzzle() const { return app.document().items.back(); }
    const std::vector<Polyline>& cuts() const { return std::get<ShapeContent>(puzzle().content).paths; }
};

TEST(Puzzles, CoversTheMaterialOutlineElseTheSelectionElseTheVisibleDesign)
{
    struct Case {
        const char* name;
        bool materialOutline;
        std::vector<std::size_t> selected; // of: picture, guide line, hidden item, hidden unselected
        Rect rect;
        const char* where;
    };
    const Case cases[] = {
        {"material wins over a selection", true, {0}, Rect(0, 0, 300, 200), "your material"},
        {"the selection", false, {0}, Rect(20, 20, 100, 80), "the selection"},
        {"a hidden selected item counts", false, {0, 2}, Rect(20, 20, 180, 130), "the selection"},
        {"only guides selected", false, {1}, Rect(20, 20, 100, 80), "the whole design"},
        {"nothing selected", false, {}, Rect(20, 20, 100, 80), "the whole design"},
    };
    for (const Case& c : cases) {
        PuzzleFixture f;
        std::vector<JobItem> items{shapeAt(f.engrave.id, 20, 20, 100, 80, "Picture"),
                                   shapeAt(f.guide.id, 10, 10, 380, 0, "Line"),
                                   shapeAt(f.engrave.id, 150, 100, 50, 50, "Hidden"),
                                   shapeAt(f.engrave.id, 300, 250, 50, 40, "Hidden too")};
        items[2].hidden = true;
        items[3].hidden = true;
        if (c.materialOutline) {
            items.push_back(shapeAt(f.cut.id, 0, 0, 390, 290, "Material")); // not on the Guide layer
            items.push_back(shapeAt(f.guide.id, 0, 0, 300, 200, "Material"));
        }
        f.design(items, f.layers());
        ItemIDs ids;
        for (const std::size_t index : c.selected)
            ids.insert(f.idAt(index));
        f.app.setExtraSelection(ids);

        Puzzles(f.app).makePuzzle(4);

        EXPECT_EQ(f.puzzle().frame(), c.rect) << c.name;
        EXPECT_EQ(f.puzzle().layerID, f.cut.id) << c.name;
        EXPECT_EQ(f.app.selection(), f.puzzle().id) << c.name;
        EXPECT_TRUE(f.app.console().back().text.contains(QStringLiteral(") over ") + QString::fromUtf8(c.where)))
            << c.name << ": " << f.app.console().back().text.toStdString();
    }
}

TEST(Puzzles, SaysHowThePuzzleCameOut)
{
    struct Case {
        double width, height;
        int pieces;
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {200, 150, 12, "Puzzle (12 pieces)",
         "Puzzle: 12 pieces (4 × 3, each about 50 × 50 mm) over the whole design, on the Cut layer. The picture "
         "burns first, then the cut."},
        {40, 40, 100, "Puzzle (4 pieces)",
         "Puzzle: 4 pieces (2 × 2, each about 20 × 20 mm) over the whole design. 100 would make pieces smaller "
         "than 15 mm: make it bigger for more."},
        // 22.5 mm is written as "%.0f" writes it: 22 (a tie goes to the even neighbour).
        {45, 45, 4, "Puzzle (4 pieces)",
         "Puzzle: 4 pieces (2 × 2, each about 22 × 22 mm) over the whole design, on the Cut layer. The picture "
         "burns first, then the cut."},
    };
    for (const Case& c : cases) {
        PuzzleFixture f;
        f.design({shapeAt(f.engrave.id, 0, 0, c.width, c.height)}, f.layers());
        Puzzles(f.app).makePuzzle(c.pieces);
        EXPECT_EQ(f.puzzle().name, QString::fromUtf8(c.name));
        EXPECT_EQ(f.app.console().back().text, QString::fromUtf8(c.line));
    }
}

// The test card has no Cut layer: the cut goes to its first line layer, and the console names it.
TEST(Puzzles, TheConsoleNamesTheLayerTheCutWentTo)
{
    PuzzleFixture f;
    MaterialChoice(f.app, test::artwork()).addTestCard(std::nullopt);
    Puzzles(f.app).makePuzzle(4);

    const Document& design = f.app.document();
    const auto layer = std::find_if(design.layers.begin(), design.layers.end(),
                                    [&](const Layer& each) { return each.id == f.puzzle().layerID; });
    ASSERT_NE(layer, design.layers.end());
    EXPECT_EQ(layer->name, "Labels");
    const QString line = f.app.console().back().text;
    EXPECT_TRUE(line.endsWith(", on the Labels layer. The picture burns first, then the cut.")) << line.toStdString();
}

TEST(Puzzles, TooSmallOrNothingToCutIsAnErrorAndChangesNothing)
{
    const double widths[] = {14.9, -1};
    for (const double width : widths) {
        PuzzleFixture f;
        if (width > 0)
            f.design({shapeAt(f.engrave.id, 0, 0, width, 100)}, f.layers());
        else
            f.design({shapeAt(f.guide.id, 0, 0, 100, 100)}, f.layers()); // guides never count
        const Document before = f.app.document();
        Puzzles(f.app).makePuzzle(4);
        EXPECT_EQ(f.app.document(), before);
        EXPECT_EQ(f.app.lastError(), QStringLiteral("Add a picture or design first (at least 15 mm across), or set "
                                                    "your material size with Fit to material."));
    }
}

TEST(Puzzles, DesignWithoutACutLayerGetsOne)
{
    PuzzleFixture f;
    f.design({shapeAt(f.engrave.id, 0, 0, 100, 100)}, std::vector<Layer>{f.engrave, f.guide});
    Puzzles(f.app).makePuzzle(4);
    ASSERT_EQ(f.app.document().layers.size(), 3u);
    const Layer& added = f.app.document().layers.back();
    EXPECT_EQ(added.mode, LayerMode::line);
    EXPECT_EQ(f.puzzle().layerID, added.id);
}

TEST(Puzzles, TabsFollowTheCurrentSecond)
{
    PuzzleFixture f;
    f.design({shapeAt(f.engrave.id, 0, 0, 200, 150)}, f.layers());
    Puzzles puzzles(f.app);
    puzzles.makePuzzle(12);
    const std::vector<Polyline> first = f.cuts();
    f.clock.advance(std::chrono::milliseconds(400));
    puzzles.makePuzzle(12);
    EXPECT_EQ(f.cuts(), first) << "the same second";
    f.clock.advance(std::chrono::seconds(1));
    puzzles.makePuzzle(12);
    EXPECT_NE(f.cuts(), first) << "another second";

    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(f.clock.wallTime().time_since_epoch());
    EXPECT_EQ(f.cuts(), Puzzle::pictureCuts(Rect(0, 0, 200, 150), 4, 3, std::uint64_t(seconds.count())));
}

} // namespace
} // namespace kc
