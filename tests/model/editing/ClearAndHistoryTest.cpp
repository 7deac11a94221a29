/*
 * Checks clearing the design, deleting the selection, and stepping back and forth through the
 * history. The history covers the document alone: selection and file URL belong to the app and are
 * not restored by undo, which several tests rely on. Changes that come close together in time can
 * merge into one undo step, so the tests move the fixture's clock by hand instead of waiting.
 */
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/Selection.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

#include <QUrl>

namespace kc {
namespace {

using test::EditingFixture;
using test::makeLayer;

// Clearing takes two calls when there are items: clearDesign just raises the askClear flag and
// leaves the design alone, and clearNow does the work once the user agrees.
TEST(ClearAndHistory, NewDesignAsksFirstWhenTheBedHoldsItems)
{
    EditingFixture f;
    f.design({f.item(0, 0, 10, 10), f.item(20, 0, 10, 10)});
    const Document before = f.app.document();
    f.app.setSelection(f.idAt(0));
    f.app.setFileURL(QUrl::fromLocalFile("/tmp/keyring.laserjob"));
    ClearAndHistory history(f.app);

    history.clearDesign();
    EXPECT_TRUE(f.app.askClear());
    EXPECT_EQ(f.app.document(), before);

    history.clearNow();
    EXPECT_EQ(f.app.document().layers, Document::defaultLayers());
    EXPECT_TRUE(f.app.document().items.empty());
    EXPECT_EQ(f.app.selection(), std::nullopt);
    EXPECT_EQ(f.app.fileURL(), std::nullopt);
    ASSERT_FALSE(f.app.console().empty());
    EXPECT_EQ(f.app.console().back().text, "Cleared. Undo (Ctrl+Z) brings it back.");

    // Undo brings the whole design back, redo clears it again; the selection and file stay.
    f.clock.advanceSeconds(0.1);
    history.undo();
    EXPECT_EQ(f.app.document(), before);
    // The file URL stays empty after undo, so the design that was brought back is no longer tied
    // to the file it came from.
    EXPECT_EQ(f.app.fileURL(), std::nullopt);
    history.redo();
    EXPECT_TRUE(f.app.document().items.empty());
}

// With no items there is nothing to confirm, so one call is enough. The custom layer is still
// replaced by the default ones.
TEST(ClearAndHistory, AnEmptyBedIsClearedAtOnceWithoutANote)
{
    EditingFixture f;
    f.design({}, std::vector<Layer>{makeLayer("Mine", LayerMode::fill)});
    ClearAndHistory(f.app).clearDesign();
    EXPECT_FALSE(f.app.askClear());
    EXPECT_EQ(f.app.document().layers, Document::defaultLayers());
    EXPECT_TRUE(f.app.console().empty());
}

// A clear with a material chosen also applies its presets to the default layers, here 33 % power
// on the first. Both changes must share one step, or a single undo would stop at an empty design.
TEST(ClearAndHistory, ClearingWithAMaterialIsOneStep)
{
    EditingFixture f;
    MachineProfile profile = f.app.profile();
    profile.materials = {MaterialPreset{"Birch", LayerMode::fill, 33, 2222, 1, false, std::nullopt}};
    f.app.setProfile(profile);
    f.app.setMaterial("Birch");
    f.design({f.item(0, 0, 10, 10)});
    const Document before = f.app.document();
    const std::size_t steps = f.undoSteps();

    ClearAndHistory(f.app).clearNow();

    EXPECT_EQ(f.app.document().layers[0].powerPercent, 33);
    EXPECT_EQ(f.undoSteps(), steps + 1);
    f.app.undo();
    EXPECT_EQ(f.app.document(), before);
}

TEST(ClearAndHistory, UndoAndRedoWithNothingToStepChangeNothing)
{
    EditingFixture f;
    const Document start = f.app.document();
    ClearAndHistory history(f.app);
    history.undo();
    history.redo();
    EXPECT_EQ(f.app.document(), start);
    EXPECT_FALSE(ClearAndHistory::canUndo(f.app));
    EXPECT_FALSE(ClearAndHistory::canRedo(f.app));
}

// Undo ends the merging of changes. If the edit to y joined the step before it, the undo that
// follows could not return to the state right after the first undo.
TEST(ClearAndHistory, TheFirstChangeAfterAnUndoIsAStepOfItsOwn)
{
    EditingFixture f;
    f.design({f.item(0, 0, 10, 10)});
    Document moved = f.app.document();
    moved.items[0].x = 50;
    f.app.setDocument(moved);
    ClearAndHistory history(f.app);
    history.undo();
    EXPECT_TRUE(ClearAndHistory::canRedo(f.app));
    const Document undone = f.app.document();

    f.clock.advanceSeconds(0.1); // well inside the merge window
    Document changed = f.app.document();
    changed.items[0].y = 7;
    f.app.setDocument(changed);

    // A new change drops what could have been redone, as the moved item no longer follows from
    // this design.
    EXPECT_FALSE(ClearAndHistory::canRedo(f.app));
    history.undo();
    EXPECT_EQ(f.app.document(), undone);
}

// Three items that are not neighbours go at once, and items 1 and 3 keep their order.
TEST(ClearAndHistory, DeletingTheSelectionIsOneStep)
{
    EditingFixture f;
    f.design({f.item(0, 0, 10, 10), f.item(20, 0, 10, 10), f.item(40, 0, 10, 10), f.item(60, 0, 10, 10),
              f.item(80, 0, 10, 10)});
    const Document before = f.app.document();
    Selection(f.app).selectItems(f.ids({0, 2, 4}));
    const std::size_t steps = f.undoSteps();
    ClearAndHistory history(f.app);

    history.deleteSelection();
    EXPECT_EQ(f.app.document().items, (std::vector<JobItem>{before.items[1], before.items[3]}));
    EXPECT_EQ(f.undoSteps(), steps + 1);
    EXPECT_TRUE(Selection::selectedIDs(f.app).isEmpty());

    f.clock.advanceSeconds(1);
    // Undo brings the items back but not their selection, so the next deleteSelection finds
    // nothing to delete. The step count is back at its earlier value too, and must stay there.
    history.undo();
    EXPECT_EQ(f.app.document(), before);

    // With nothing selected: no change, no step.
    history.deleteSelection();
    EXPECT_EQ(f.app.document(), before);
    EXPECT_EQ(f.undoSteps(), steps);
}

// The selection is held as an id, and undo does not clean it up. Lookups therefore go through the
// current design and give nothing for an id that is no longer in it, instead of failing.
TEST(ClearAndHistory, AnUndoneSelectedItemIsFoundNowhere)
{
    EditingFixture f;
    f.design({f.item(0, 0, 10, 10)});
    Document added = f.app.document();
    added.items.push_back(f.item(20, 0, 10, 10));
    f.app.setDocument(added);
    const QUuid addedID = added.items.back().id;
    f.app.setSelection(addedID);

    f.app.undo();
    EXPECT_EQ(f.app.selection(), addedID);
    EXPECT_EQ(Selection::selectedItem(f.app), std::nullopt);
    EXPECT_TRUE(Selection::selectedItems(f.app).empty());
    EXPECT_EQ(Selection::selectionBounds(f.app), std::nullopt);
}

} // namespace
} // namespace kc
