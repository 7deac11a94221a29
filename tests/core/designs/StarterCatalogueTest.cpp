/*
 * Checks the starter projects against a second copy of their texts, so a change to an id, name,
 * summary or how-to has to be made in both places. The expected entries are walked by position
 * next to StarterProjects::all(), which makes the order part of the check. Later tests send small
 * hand-made sheets and the real fortress sheets through sheetProjects() and sheetDocument() to pin
 * how kit summaries and item positions come about. The tests share only constant data, so they
 * don't depend on running in order.
 */
#include "LaserCore/designs/Fortress.h"
#include "LaserCore/designs/StarterProjects.h"
#include "LaserCore/document/Shapes.h"

#include "DesignSamples.h"
#include "StarterSamples.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kc;
using namespace kc::designsamples;
using namespace kc::startersamples;

namespace {

// Shared by the mini castle and the bigger castle sheets, so an edit here has to hold for both
// kits. The comparison is exact, down to spaces and punctuation.
const char* const castleHowTo =
    "Use 1/8 in (3 mm) basswood squares, about 6 in, and burn every sheet. Check the pieces have cut through before "
    "you lift the wood. Towers: each one is two panels whose bottom corners stick out (A) and two whose corners are "
    "cut in (B); stand them A, B, A, B around a square and press the corner fingers together. Walls: push the tabs "
    "on each end into the slots of two towers, the gate wall at the front. Four walls close the courtyard; leave the "
    "back one out for a U-shape. A dab of wood glue on the joints makes it permanent. The slots are sized for 1/8 in "
    "(3 mm) basswood.";

// The sheet count is written out in the text, so it has to change together with the fortress ids
// listed in EntriesAndTheirTexts, which run from fortress-1 to fortress-7.
const char* const fortressHowTo =
    "Use 1/8 in (3 mm) basswood squares, about 6 in, burn all 7 sheets as they're laid out (don't turn them), and "
    "check the pieces have cut through before you lift the wood. Towers, gatehouse and keep: stand two panels whose "
    "bottom corners stick out (A) and two that are cut in (B), A, B, A, B, and press the corners together; then drop "
    "the roof in from the top so its tabs sit in the deep battlement gaps. The gatehouse has the arched panels front "
    "and back; the keep's door panel goes at the front. Walls: each side is a tall outside wall and a lower inside "
    "wall with a walkway between them, its tabs through both walls' slots; push the wall ends into the slots of the "
    "towers and the gatehouse. Buttresses clip onto the outside of the long walls. Drop the portcullis through the "
    "slot in the gatehouse roof: lift it to open the gate. The keep stands in the courtyard.";

// One expected project. The fields are filled by position in catalogue(), so a new field or a new
// order here means touching each row there.
struct Entry {
    const char* id;
    const char* name;
    const char* summary;
    const char* material;
    const char* howTo;
    bool fixedSize;
    // True for the slate coaster alone. PictureOnlyWhereItIsNeeded checks that the same flag on
    // the project agrees with what its document does with a picture.
    bool needsPicture;
};

// The whole catalogue in order, every text as the user reads it.
const std::vector<Entry>& catalogue()
{
    // Built on the first call and kept, so the references the tests take into it stay valid. The
    // two mini castle sheets close the table; the other kit sheets have no row and are checked by
    // rule instead.
    static const std::vector<Entry> entries{
        {"dragonfly", "Dragonfly 3D puzzle", "Two pieces cut from balsa that slot together", "Balsa",
         "Use 2 mm balsa (about 1/16 in). Burn, let it cool, then push both pieces out. Slide the slot in the middle "
         "of the wings down over the little tab on the dragonfly's back.",
         true, false},
        {"heart-ornament", "Heart ornament", "Cut-out heart with a hanging hole", "Balsa",
         "Use 2 mm balsa or thin basswood. Burn, let it cool, push the heart out and thread a ribbon through the "
         "hole. Add a name with Text first if you like.",
         false, false},
        {"kc-coaster", "Kestrelcut slate coaster", "The detailed kestrel on a 4 in slate coaster", "Slate",
         "Lay a 4 in (100 mm) slate coaster on the bed. Don't oil it afterwards: oil dulls the marks. Seal with "
         "matte clear spray or paste wax if you like.",
         false, true},
        {"dice", "Dice (1/8 in basswood)", "Six pieces that lock together into a 30 mm cube", "Basswood",
         "Use 1/8 in (3 mm) basswood. The dots burn first, then the pieces cut out in several passes; check they've "
         "cut through before you lift the wood. Push them out. Dots face out, and opposite sides add up to 7 (1 and "
         "6, 2 and 5, 3 and 4). Lay 6 down, stand 2, 5, 3 and 4 loosely around it, press them all in together, then "
         "press 1 on top. It holds on its own; a dab of wood glue on the joints makes it tough enough to roll.",
         true, false},
        {"dice-2mm", "Dice (2 mm basswood)",
         "The same 30 mm dice, for 2 mm basswood: fits the sample square that came with your laser", "Basswood",
         "Use 2 mm (about 5/64 in) basswood. The dots burn first, then the pieces cut out; check they've cut through "
         "before you lift the wood. On 2 mm balsa, set Cut to 80% at 1500 mm/min instead. Push them out. Dots face "
         "out, and opposite sides add up to 7 (1 and 6, 2 and 5, 3 and 4). Lay 6 down, stand 2, 5, 3 and 4 loosely "
         "around it, press them all in together, then press 1 on top. It holds on its own; a dab of wood glue on the "
         "joints makes it tough enough to roll.",
         true, false},
        {"ball", "Press-fit ball", "20 triangles and 30 clips snap into a 9 cm ball", "Basswood",
         "Use 1/8 in (3 mm) basswood. Burn this sheet twice: each one has half the triangles and clips. Check the "
         "pieces have cut through before you lift the wood. Slide a clip into the notch on the edge of a triangle, "
         "then the next triangle onto the clip's other notch, five triangles around every point. No glue needed.",
         true, false},
        {"pyramid", "Press-fit pyramid", "4 triangles and 6 clips snap into a pyramid", "Basswood",
         "Use 1/8 in (3 mm) basswood. Check the pieces have cut through before you lift the wood. Slide a clip into "
         "the notch on the edge of a triangle, then the next triangle onto the clip's other notch, three triangles "
         "around every point. No glue needed.",
         true, false},
        {"dara-puzzle", "Father & daughter knot puzzle",
         "The Celtic Dara knot in 12 pieces that fit back in their frame", "Basswood",
         "Use two 1/8 in (3 mm) basswood squares, about 6 in. Centre the design on one and burn it: the 12 knot "
         "pieces cut out of it, and what's left is the frame. Check they've cut through before you lift the wood. "
         "Glue the frame onto the second square (the bottom of the tray), and press any loose centre bits back into "
         "their holes with a dot of glue. Then take the pieces out, mix them up, and put the knot back together. On "
         "2 mm basswood, set Cut to 100% at 700 mm/min and 2 passes. The Dara knot (Irish 'doire', oak) is often "
         "given as the bond between father and daughter.",
         false, false},
        {"dara-jigsaw", "Father & daughter knot jigsaw", "The Celtic Dara knot on a 9-piece jigsaw", "Basswood",
         "Use 1/8 in (3 mm) basswood, about 6 in square, and centre the design on it. The knot burns first, then the "
         "pieces cut out; the rest of your square is the frame. On 2 mm basswood, set Cut to 100% at 700 mm/min and "
         "2 passes. Check the pieces have cut through before you lift the wood, then mix them up and put the knot "
         "back together in the frame.",
         false, false},
        {"castle-mini-1", "Mini castle, sheet 1 of 2", "16 tower panels, gate wall", "Basswood", castleHowTo, true,
         false},
        {"castle-mini-2", "Mini castle, sheet 2 of 2", "3 walls, 4 keep panels", "Basswood", castleHowTo, true, false},
    };
    return entries;
}

// Keeps order and duplicates, so comparing the result with a list also catches a project that
// moved or appears twice.
std::vector<QString> idsOf(const std::vector<StarterProjects::Project>& projects)
{
    std::vector<QString> ids;
    for (const StarterProjects::Project& project : projects)
        ids.push_back(project.id);
    return ids;
}

// Each piece is the same 10 by 10 square at the origin, which leaves the name as the only thing
// that can make one summary differ from another.
Castle::Placement placed(const char* name)
{
    return {Castle::Piece{QString::fromUtf8(name), Shapes::rectangle(10, 10)}, 0, 0};
}

} // namespace

// Compares the first 11 projects with the table field by field, then holds the kit sheets to
// shared rules. The mini castle sheets, at 9 and 10, go through both parts.
TEST(StarterCatalogue, EntriesAndTheirTexts)
{
    const std::vector<StarterProjects::Project>& all = StarterProjects::all();
    // Stops the test before all[k] could run past the end. It asks for at least as many, not the
    // same number, because 11 more kit sheets follow the 11 in the table.
    ASSERT_GE(all.size(), catalogue().size());
    for (std::size_t k = 0; k < catalogue().size(); ++k) {
        const Entry& entry = catalogue()[k];
        const StarterProjects::Project& project = all[k];
        SCOPED_TRACE(entry.id);
        EXPECT_EQ(project.id, entry.id);
        EXPECT_EQ(project.name, QString::fromUtf8(entry.name));
        EXPECT_EQ(project.summary, QString::fromUtf8(entry.summary));
        EXPECT_EQ(project.material, entry.material);
        EXPECT_EQ(project.howTo, QString::fromUtf8(entry.howTo));
        EXPECT_EQ(project.fixedSize, entry.fixedSize);
        EXPECT_EQ(project.needsPicture, entry.needsPicture);
    }

    // The kits follow, one project per sheet: 2 mini castle, 4 castle and 7 fortress sheets.
    const std::vector<QString> ids = idsOf(all);
    // Nine single projects come before the kits, so the first kit sheet is at index 9. Adding a
    // single project shifts this 9, the one in the loop below and the fixed indexes 14 and 21.
    const std::vector<QString> kitIds(ids.begin() + 9, ids.end());
    EXPECT_EQ(kitIds, (std::vector<QString>{"castle-mini-1", "castle-mini-2", "castle-big-1", "castle-big-2",
                                            "castle-big-3", "castle-big-4", "fortress-1", "fortress-2", "fortress-3",
                                            "fortress-4", "fortress-5", "fortress-6", "fortress-7"}));
    for (std::size_t k = 9; k < all.size(); ++k) {
        const StarterProjects::Project& project = all[k];
        SCOPED_TRACE(project.id.toStdString());
        // The id prefix picks the expected how-to: fortress sheets have their own, while
        // castle-mini and castle-big share one.
        const bool fortress = project.id.startsWith(QStringLiteral("fortress"));
        EXPECT_EQ(project.howTo, QString::fromUtf8(fortress ? fortressHowTo : castleHowTo));
        EXPECT_EQ(project.material, "Basswood");
        EXPECT_TRUE(project.fixedSize);
        EXPECT_FALSE(project.needsPicture);
        EXPECT_FALSE(project.summary.isEmpty());
        // A summary opens with a count, as in "3 walls", or with a capital when the first kind of
        // piece occurs once, as in "Gate wall, 2 walls".
        EXPECT_TRUE(project.summary.front().isUpper() || project.summary.front().isDigit());
    }
    // The big castle's sheets sit at 11 to 14 and the fortress at 15 to 21, so these two are the
    // last sheet of each kit. Their names also show that the total in "of 4" and "of 7" is counted
    // per kit.
    EXPECT_EQ(all[14].name.toStdString(), "Castle, sheet 4 of 4");
    EXPECT_EQ(all[21].name.toStdString(), "Fortress, sheet 7 of 7");
}

// available() keeps the order of all() but leaves out the ball, both knot projects, the big castle
// and the fortress: 14 of the 22. Releasing one of them means adding its id here at its place in
// the catalogue.
TEST(StarterCatalogue, OffersAllButTheHeldBack)
{
    EXPECT_EQ(idsOf(StarterProjects::available()),
              (std::vector<QString>{"dragonfly", "heart-ornament", "kc-coaster", "dice", "dice-2mm", "pyramid",
                                    "castle-mini-1", "castle-mini-2"}));
    // Compares addresses, not contents: both calls have to return the same object, so a reference
    // into the list stays usable after another call.
    EXPECT_EQ(&StarterProjects::all(), &StarterProjects::all()) << "built once";
}

// Pins how a summary is made from piece names. Pieces of one kind are counted together even when
// others lie between them, and kinds appear in the order they are first met. The letter of a panel
// and the number of a tower are dropped, so "Tower 2 panel B" and "Tower 3 panel A" become "2
// tower panels". A kind that occurs once gets no count, and only the start of the summary is
// capitalised.
TEST(StarterCatalogue, SheetProjectsNamesAndSummaries)
{
    // The first sheet mixes panels A and B, the second starts with a single piece, the third has
    // numbered towers with a floor between two panels, and the last has a name that contains a
    // comma itself.
    const std::vector<Castle::Sheet> sheets{
        {placed("Tower panel A"), placed("Tower panel B"), placed("Tower panel A"), placed("Gate wall")},
        {placed("Gate wall"), placed("Wall"), placed("Wall")},
        {placed("Tower 2 panel B"), placed("Tower 1 floor"), placed("Tower 3 panel A"), placed("Buttress"),
         placed("Buttress")},
        {placed("Keep panel A"), placed("Left wall, outside")},
    };
    const std::vector<StarterProjects::Project> projects =
        StarterProjects::sheetProjects(sheets, QStringLiteral("castle-mini"), QStringLiteral("Mini castle"),
                                       QStringLiteral("How to"));
    // Sheet numbers start at 1 while the input is indexed from 0, and the same number ends the id
    // and appears in the name.
    const struct {
        const char* id;
        const char* name;
        const char* summary;
    } expected[] = {
        {"castle-mini-1", "Mini castle, sheet 1 of 4", "3 tower panels, gate wall"},
        {"castle-mini-2", "Mini castle, sheet 2 of 4", "Gate wall, 2 walls"},
        {"castle-mini-3", "Mini castle, sheet 3 of 4", "2 tower panels, tower floor, 2 buttresss"},
        {"castle-mini-4", "Mini castle, sheet 4 of 4", "Keep panel, left wall, outside"},
    };
    // Fatal, because the loop uses one index for both lists.
    ASSERT_EQ(projects.size(), std::size(expected));
    for (std::size_t k = 0; k < projects.size(); ++k) {
        EXPECT_EQ(projects[k].id, expected[k].id);
        EXPECT_EQ(projects[k].name, expected[k].name);
        EXPECT_EQ(projects[k].summary, expected[k].summary);
        EXPECT_EQ(projects[k].howTo, "How to");
    }
    // No sheets give no projects, rather than one empty "sheet 1 of 0".
    EXPECT_TRUE(StarterProjects::sheetProjects({}, QStringLiteral("x"), QStringLiteral("X"), {}).empty());
}

// Builds a document for each fortress sheet and checks that its items match the sheet's placements
// one to one and in the same order.
TEST(StarterCatalogue, SheetDocumentsPlaceEveryPiece)
{
    // With no presets and a 10 W module the cut layer falls back to 100% at 700 mm/min in 3
    // passes, which is what the layer check below expects.
    const MachineProfile profile = profileWith({}, 10);
    const std::vector<Castle::Sheet> sheets = Fortress::sheets(Fortress::pieces());
    for (std::size_t index = 0; index < sheets.size(); ++index) {
        const Document document = StarterProjects::sheetDocument(profile, sheets, index);
        ASSERT_EQ(document.layers.size(), 1u);
        EXPECT_EQ(document.layers.front(), layerLike(document.layers.front(), "Cut", LayerMode::line, 100, 700, 3, 0.1));
        ASSERT_EQ(document.items.size(), sheets[index].size());
        for (std::size_t k = 0; k < document.items.size(); ++k) {
            const Castle::Placement& placement = sheets[index][k];
            const JobItem& item = document.items[k];
            EXPECT_EQ(item.name, placement.piece.name);
            // The paths are the piece's own, not moved to its place on the sheet; the position is
            // held by the item's frame alone.
            EXPECT_EQ(pathsOf(item), placement.piece.paths);
            // A tolerance of 0 asks for exactly the placement's numbers, so any rounding or
            // scaling on the way into the item fails here.
            expectFrame(item, Rect(placement.x, placement.y, placement.piece.width(), placement.piece.height()), 0);
        }
    }
    // The size is the first index past the end. It has to throw rather than return an empty
    // document.
    EXPECT_THROW(StarterProjects::sheetDocument(profile, sheets, sheets.size()), std::out_of_range);
}

// Builds each project with and without a picture. The result may differ only where needsPicture is
// set, and there it must differ, so a picture can be neither ignored nor used unannounced.
TEST(StarterCatalogue, PictureOnlyWhereItIsNeeded)
{
    const MachineProfile profile = profileWith({}, 7);
    // Plain text, not image data. It still has to change the coaster's document.
    const QByteArray picture("picture bytes");
    for (const StarterProjects::Project& project : StarterProjects::all()) {
        SCOPED_TRACE(project.id.toStdString());
        const Document without = project.document(profile);
        const Document with = project.document(profile, picture);
        // Ids are left out of the comparison because layers get a new id each time they are made,
        // which would make any two builds differ.
        if (project.needsPicture)
            EXPECT_NE(withoutIds(with), withoutIds(without));
        else
            EXPECT_EQ(withoutIds(with), withoutIds(without));
    }
}
