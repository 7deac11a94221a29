/*
 * Drives the selection through a small design per case and reads the result back from the app. The
 * app holds a selection in two parts, one primary id and a set of extra ids, and the selected ids
 * are both together. Changes go through a Selection object or straight through the app's setters,
 * while the reads are static and take the app. The cases fix which item becomes primary, how
 * groups and hidden items are treated, and that reads stay current after the design changes.
 */
#include "app/model/editing/Selection.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kc {
namespace {

using test::EditingFixture;

// The preferred item becomes primary if it is in the set; otherwise the topmost one does, meaning
// the highest index in the design. So {2, 0} without a preference gives 2, whatever order the ids
// were listed in.
TEST(Selection, SelectItemsChoosesThePrimary)
{
    struct Case {
        const char* name;
        std::vector<std::size_t> ids;
        std::optional<std::size_t> preferred;
        bool strangerInSet;
        std::optional<std::size_t> primary;
    };
    const Case cases[] = {
        {"empty set", {}, std::nullopt, false, std::nullopt},
        {"preferred in the set", {0, 1, 2}, 0, false, 0},
        {"preferred not in the set: topmost", {0, 1}, 2, false, 1},
        {"no preference: topmost", {2, 0}, std::nullopt, false, 2},
        {"none names an item", {}, std::nullopt, true, std::nullopt},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({f.item(0, 0, 10, 10), f.item(20, 0, 10, 10), f.item(40, 0, 10, 10)});
        // Item 1 is selected beforehand so that each case has to replace something; otherwise the
        // empty set would pass without any work done.
        f.app.setSelection(f.idAt(1));
        ItemIDs ids;
        for (const std::size_t index : c.ids)
            ids.insert(f.idAt(index));
        // An id that belongs to no item of the design.
        const QUuid stranger = QUuid::createUuid();
        if (c.strangerInSet)
            ids.insert(stranger);

        Selection(f.app).selectItems(ids, c.preferred ? std::optional(f.idAt(*c.preferred)) : std::nullopt);

        EXPECT_EQ(f.app.selection(), c.primary ? std::optional(f.idAt(*c.primary)) : std::nullopt) << c.name;
        // The primary must not appear among the extras as well, so the expected extras are the set
        // without it. With no primary the whole set stays there, a stranger included.
        ItemIDs extra = ids;
        if (c.primary)
            extra.remove(f.idAt(*c.primary));
        EXPECT_EQ(f.app.extraSelection(), extra) << c.name;
        EXPECT_EQ(Selection::selectedIDs(f.app), ids) << c.name;
        EXPECT_FALSE(f.app.keepExtraSelection()) << c.name;
        // An unknown id is still reported as selected, but it yields no item and no bounds.
        if (c.strangerInSet) {
            EXPECT_TRUE(Selection::selectedItems(f.app).empty()) << c.name;
            EXPECT_EQ(Selection::selectionBounds(f.app), std::nullopt) << c.name;
        }
    }
}

// A plain click replaces the selection; an extending click toggles by group. From {0, 2}, clicking
// 3 completes the group to {0, 2, 3, 4}; from {0, 2, 3, 4}, clicking 4 removes all three members
// and leaves {0}.
TEST(Selection, ClicksTakeWholeGroups)
{
    const QUuid group = QUuid::createUuid();
    struct Case {
        const char* name;
        std::vector<std::size_t> before; // selected first, topmost primary
        // Empty stands for a click on the bare bed.
        std::optional<std::size_t> clicked;
        bool extend;
        std::vector<std::size_t> after;
        std::optional<std::size_t> primary;
    };
    // Items 0 and 1 alone; 2, 3 and 4 one group.
    const Case cases[] = {
        {"ungrouped item", {0, 2, 3, 4}, 1, false, {1}, 1},
        {"grouped item: the group, clicked item primary", {}, 3, false, {2, 3, 4}, 3},
        {"shift adds a partly selected group's rest", {0, 2}, 3, true, {0, 2, 3, 4}, 3},
        {"shift on a whole group takes it out", {0, 2, 3, 4}, 4, true, {0}, 0},
        {"shift emptying the selection", {2, 3, 4}, 2, true, {}, std::nullopt},
        {"shift on an unselected item adds it", {0}, 1, true, {0, 1}, 1},
        {"empty bed with shift changes nothing", {0, 1}, std::nullopt, true, {0, 1}, 1},
        {"empty bed selects nothing", {0, 1}, std::nullopt, false, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({f.item(0, 0, 10, 10), f.item(20, 0, 10, 10), f.item(40, 0, 10, 10, group),
                  f.item(60, 0, 10, 10, group), f.item(80, 0, 10, 10, group)});
        Selection selection(f.app);
        ItemIDs before;
        for (const std::size_t index : c.before)
            before.insert(f.idAt(index));
        // No preference is given, so {0, 2, 3, 4} starts with 4 as primary. Taking the group out
        // then removes the primary too, and it must fall back to item 0.
        selection.selectItems(before);

        selection.selectByClick(c.clicked ? std::optional(f.idAt(*c.clicked)) : std::nullopt, c.extend);

        ItemIDs after;
        for (const std::size_t index : c.after)
            after.insert(f.idAt(index));
        EXPECT_EQ(Selection::selectedIDs(f.app), after) << c.name;
        EXPECT_EQ(f.app.selection(), c.primary ? std::optional(f.idAt(*c.primary)) : std::nullopt) << c.name;
    }
}

TEST(Selection, MarqueeCatchesVisibleItemsAndTheirGroups)
{
    const QUuid group = QUuid::createUuid();
    struct Case {
        const char* name;
        // Position, then size: Rect(10, 10, 5, 5) meets item 0 only in the corner point (10, 10),
        // and that is enough to catch it.
        Rect marquee;
        bool extend;
        std::vector<std::size_t> after;
        // The topmost of the resulting selection, even if hidden: catching item 3 brings in its
        // mate 4, which becomes primary.
        std::optional<std::size_t> primary;
    };
    // 0: box at (0,0) 10×10; 1: horizontal line at y 50 from x 0 to 30; 2: hidden box at (100,0);
    // 3 (visible) and 4 (hidden): one group at (200,0) and (300,0). Item 0 is selected first.
    const Case cases[] = {
        {"meets nothing", Rect(500, 500, 10, 10), false, {}, std::nullopt},
        {"meets nothing, extending: keeps, topmost primary", Rect(500, 500, 10, 10), true, {0}, 0},
        {"touching an edge counts", Rect(10, 10, 5, 5), false, {0}, 0},
        {"a line inside", Rect(-1, 45, 40, 10), false, {1}, 1},
        {"a line across", Rect(10, 40, 5, 20), false, {1}, 1},
        {"a hidden item is not caught", Rect(95, -5, 20, 20), false, {}, std::nullopt},
        {"a visible member brings its hidden mate", Rect(195, -5, 10, 10), false, {3, 4}, 4},
        {"extending adds; the topmost is primary", Rect(-1, 45, 40, 10), true, {0, 1}, 1},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        // Zero height, so a test for overlapping area would miss it. The marquee Rect(10, 40, 5,
        // 20) spans y 40 to 60 and must catch the line at y 50.
        JobItem line = f.item(0, 50, 30, 0);
        JobItem hidden = f.item(100, 0, 10, 10);
        hidden.hidden = true;
        JobItem hiddenMate = f.item(300, 0, 10, 10, group);
        hiddenMate.hidden = true;
        f.design({f.item(0, 0, 10, 10), line, hidden, f.item(200, 0, 10, 10, group), hiddenMate});
        Selection selection(f.app);
        // Gives the plain cases something to drop and the extending ones something to keep.
        selection.selectItems({f.idAt(0)});

        selection.selectInRect(c.extend, c.marquee);

        ItemIDs after;
        for (const std::size_t index : c.after)
            after.insert(f.idAt(index));
        EXPECT_EQ(Selection::selectedIDs(f.app), after) << c.name;
        EXPECT_EQ(f.app.selection(), c.primary ? std::optional(f.idAt(*c.primary)) : std::nullopt) << c.name;
    }
}

TEST(Selection, SelectAllTakesHiddenItemsAndKeepsThePrimary)
{
    struct Case {
        const char* name;
        int items;
        std::optional<std::size_t> primaryBefore;
        std::optional<std::size_t> primaryAfter;
    };
    const Case cases[] = {
        {"empty design", 0, std::nullopt, std::nullopt},
        {"primary stays", 3, 0, 0},
        {"no primary: topmost", 3, std::nullopt, 2},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        std::vector<JobItem> items;
        for (int index = 0; index < c.items; ++index)
            items.push_back(f.item(20.0 * index, 0, 10, 10));
        // The topmost item is the hidden one, so the row without a primary also shows that a
        // hidden item can become primary. The check is needed because back() on an empty vector is
        // undefined.
        if (!items.empty())
            items.back().hidden = true;
        f.design(items);
        if (c.primaryBefore)
            f.app.setSelection(f.idAt(*c.primaryBefore));

        Selection(f.app).selectAll();

        // Compares whole lists, so the selected items must also come in design order.
        EXPECT_EQ(Selection::selectedItems(f.app), f.app.document().items) << c.name;
        EXPECT_EQ(f.app.selection(), c.primaryAfter ? std::optional(f.idAt(*c.primaryAfter)) : std::nullopt) << c.name;
    }
}

TEST(Selection, HidingLeavesTheSelectionShowingDoesNotSelect)
{
    EditingFixture f;
    f.design({f.item(0, 0, 10, 10), f.item(20, 0, 10, 10), f.item(40, 0, 10, 10), f.item(60, 0, 10, 10)});
    Selection selection(f.app);
    // Item 2 is made primary so that hiding it takes the primary away.
    selection.selectItems(f.ids({0, 1, 2}), f.idAt(2));
    const std::size_t steps = f.undoSteps();

    // One call hides a selected and an unselected item, and must cost a single undo step.
    selection.setHidden(f.ids({2, 3}), true);
    EXPECT_TRUE(f.itemAt(2).hidden);
    EXPECT_TRUE(f.itemAt(3).hidden);
    EXPECT_EQ(f.undoSteps(), steps + 1);
    EXPECT_EQ(Selection::selectedIDs(f.app), f.ids({0, 1}));
    EXPECT_EQ(f.app.selection(), f.idAt(1)) << "the topmost remaining item";

    // Item 3 is already hidden and not selected, so hiding it again removes nothing from the
    // selection; the primary still moves from 0 to 1.
    selection.selectItems(f.ids({0, 1}), f.idAt(0));
    selection.setHidden(f.ids({3}), true);
    EXPECT_EQ(f.app.selection(), f.idAt(1)) << "topmost even though the old primary stayed";

    selection.setHidden(f.ids({2, 3}), false);
    EXPECT_FALSE(f.itemAt(2).hidden);
    EXPECT_EQ(Selection::selectedIDs(f.app), f.ids({0, 1}));
}

TEST(Selection, BoundsAndTheSelectedItem)
{
    EditingFixture f;
    JobItem turned = f.item(100, 100, 40, 20);
    turned.rotation = 90;
    f.design({f.item(0, 50, 30, 0), turned});
    Selection selection(f.app);

    selection.selectItems(f.ids({0}));
    // Zero height must not be taken for having no bounds.
    EXPECT_EQ(Selection::selectionBounds(f.app), Rect(0, 50, 30, 0)) << "a straight line has bounds";
    selection.selectItems(f.ids({0, 1}));
    // Turned about its centre (120, 110), the 40 by 20 box covers x 110 to 130 and y 90 to 130.
    // Joined with the line from (0, 50) this gives 130 by 80; unturned it would be 140 by 70.
    EXPECT_EQ(Selection::selectionBounds(f.app), Rect(0, 50, 130, 80)) << "rotation applied";
    EXPECT_EQ(Selection::selectedItem(f.app), f.itemAt(1));

    // Writing back an item no longer in the design changes nothing.
    const Document before = f.app.document();
    // Both id and x differ from item 0, so a write that went by position would show up in the
    // comparison.
    JobItem stranger = f.itemAt(0);
    stranger.id = QUuid::createUuid();
    stranger.x = 99;
    selection.setSelectedItem(stranger);
    selection.setSelectedItem(std::nullopt);
    EXPECT_EQ(f.app.document(), before);

    // The primary here is item 1, yet item 0 is the one written: the target is found by the id of
    // the item passed in.
    JobItem moved = f.itemAt(0);
    moved.x = 5;
    selection.setSelectedItem(moved);
    EXPECT_EQ(f.itemAt(0), moved);

    // A primary that names no item can be set, and reads as no selected item.
    f.app.setSelection(QUuid::createUuid());
    EXPECT_EQ(Selection::selectedItem(f.app), std::nullopt);
}

// The selection's reads are kept between changes; each change of the design or the selection
// (reorder, removal, undo, a direct assignment) must be seen by the next read.
TEST(Selection, ReadsFollowEveryChangeOfTheDesignAndTheSelection)
{
    EditingFixture f;
    f.design({f.item(0, 0, 10, 10), f.item(20, 0, 10, 10), f.item(40, 0, 10, 10), f.item(60, 0, 10, 10)});
    // Ids are taken up front because the steps below move the items to other indices.
    const QUuid a = f.idAt(0), b = f.idAt(1), c = f.idAt(2), d = f.idAt(3);
    // Works out the expected reads afresh from the current design. An id without an item still
    // counts among the ids but adds no index or item.
    const auto expectReads = [&](const ItemIDs& ids, const char* after) {
        std::vector<std::size_t> indices;
        std::vector<JobItem> items;
        for (std::size_t index = 0; index < f.app.document().items.size(); ++index) {
            if (ids.contains(f.idAt(index))) {
                indices.push_back(index);
                items.push_back(f.itemAt(index));
            }
        }
        EXPECT_EQ(Selection::selectedIDs(f.app), ids) << after;
        EXPECT_EQ(Selection::selectedIndices(f.app), indices) << after;
        EXPECT_EQ(Selection::selectedItems(f.app), items) << after;
    };

    Selection(f.app).selectItems({b, d});
    expectReads({b, d}, "selecting");

    // The order becomes d, c, b, a, so the selected indices go from 1 and 3 to 0 and 2 while the
    // ids stay the same.
    Document reversed = f.app.document();
    std::reverse(reversed.items.begin(), reversed.items.end());
    f.app.setDocument(reversed);
    expectReads({b, d}, "reordering the design");

    // Leaves c, b, a. The id of d remains selected, but only b, at index 1, can still be found.
    Document fewer = f.app.document();
    std::erase_if(fewer.items, [&](const JobItem& item) { return item.id == d; });
    f.app.setDocument(fewer);
    expectReads({b, d}, "removing a selected item");
    EXPECT_EQ(Selection::selectedIndices(f.app).size(), 1U);

    // The flag stays up until the primary has been cleared; a and c must outlast that call.
    f.app.setKeepExtraSelection(true);
    f.app.setExtraSelection({a, c});
    expectReads({a, c, d}, "assigning the extras (the removed primary stays named)");
    f.app.setSelection(std::nullopt);
    f.app.setKeepExtraSelection(false);
    expectReads({a, c}, "clearing the primary");

    f.clock.advance(std::chrono::seconds(1));
    // Brings d back at the front, moving c and a from indices 0 and 2 to 1 and 3. The selection
    // itself is not undone.
    f.app.undo();
    expectReads({a, c}, "undoing the removal");
    EXPECT_EQ(f.app.document().items.size(), 4U);
}

} // namespace
} // namespace kc
