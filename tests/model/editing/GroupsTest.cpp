/*
 * Checks which selections may be grouped or ungrouped, what the two operations write into the
 * document, and which name is shown for a group. Tests start from a design of seven items, select
 * some by index, call Groups on the app, and read the result back from the document. Item ids and
 * group ids are created anew with each fixture, so expectations take them from the fixture at
 * hand.
 */
#include "app/model/editing/Groups.h"
#include "app/model/editing/Selection.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::EditingFixture;

// Items 0 and 1 alone; 2, 3 and 4 group A; 5 and 6 group B.
struct GroupedDesign : EditingFixture {
    QUuid a = QUuid::createUuid();
    QUuid b = QUuid::createUuid();

    GroupedDesign()
    {
        design({item(0, 0, 10, 10), item(20, 0, 10, 10), item(40, 0, 10, 10, a), item(60, 0, 10, 10, a),
                item(80, 0, 10, 10, a), item(100, 0, 10, 10, b), item(120, 0, 10, 10, b)});
    }

    void select(std::initializer_list<std::size_t> indices) { Selection(app).selectItems(ids(indices)); }
};

TEST(Groups, WhenGroupAndUngroupApply)
{
    struct Case {
        const char* name;
        std::initializer_list<std::size_t> selected;
        bool canGroup;
        bool canUngroup;
        bool isWholeGroupA;
    };
    // Grouping is expected once at least two selected items do not already share one group: 2 and
    // 3 both carry A, so no, but with 4 and 0 added, yes. One grouped item is enough to ungroup.
    const Case cases[] = {
        {"one item", {0}, false, false, false},
        {"two ungrouped items", {0, 1}, true, false, false},
        {"one whole group", {2, 3, 4}, false, true, true},
        {"part of a group", {2, 3}, false, true, false},
        {"a group and an ungrouped item", {2, 3, 4, 0}, true, true, false},
        {"two groups", {2, 3, 4, 5, 6}, true, true, false},
    };
    for (const Case& c : cases) {
        GroupedDesign f;
        f.select(c.selected);
        EXPECT_EQ(Groups::canGroup(f.app), c.canGroup) << c.name;
        EXPECT_EQ(Groups::canUngroup(f.app), c.canUngroup) << c.name;
        EXPECT_EQ(Groups::selectedGroupID(f.app), c.isWholeGroupA ? std::optional(f.a) : std::nullopt) << c.name;
    }
}

TEST(Groups, GroupingGivesOneNewGroupAndKeepsNames)
{
    GroupedDesign f;
    Document named = f.app.document();
    named.setGroupName("Tag", f.a);
    f.app.setDocument(named);
    f.clock.advanceSeconds(1);
    // Both whole groups and the lone item 0 are to merge, while item 1 stays out to show that
    // unselected items are left alone.
    f.select({2, 3, 4, 5, 6, 0});
    const std::optional<QUuid> primary = f.app.selection();
    const std::size_t steps = f.undoSteps();

    Groups(f.app).groupSelection();

    const std::optional<QUuid> group = f.itemAt(0).groupID;
    // Must stop here if item 0 got no group: the comparisons below would otherwise also pass with
    // every item ungrouped.
    ASSERT_TRUE(group);
    EXPECT_NE(group, f.a);
    EXPECT_NE(group, f.b);
    for (const std::size_t index : {2, 3, 4, 5, 6})
        EXPECT_EQ(f.itemAt(index).groupID, group) << index;
    EXPECT_EQ(f.itemAt(1).groupID, std::nullopt);
    EXPECT_EQ(Groups::selectedGroupID(f.app), group);
    EXPECT_EQ(f.app.document().groupName(f.a), "Tag") << "names stay until an Ungroup prunes them";
    EXPECT_EQ(f.app.selection(), primary);
    EXPECT_EQ(f.undoSteps(), steps + 1);

    f.select({1});
    Groups(f.app).groupSelection();
    EXPECT_EQ(f.itemAt(1).groupID, std::nullopt) << "one item is not grouped";
}

TEST(Groups, UngroupingPrunesNamesNoItemCarries)
{
    GroupedDesign f;
    Document named = f.app.document();
    named.setGroupName("Tag", f.a);
    f.app.setDocument(named);
    f.clock.advanceSeconds(1);

    // Items 2 and 3 lose the group but 4 still carries it, so the name must survive until 4 is
    // ungrouped as well.
    f.select({2, 3});
    Groups(f.app).ungroupSelection();
    EXPECT_EQ(f.itemAt(2).groupID, std::nullopt);
    EXPECT_EQ(f.itemAt(4).groupID, f.a) << "the unselected member keeps its group";
    EXPECT_EQ(f.app.document().groupName(f.a), "Tag");

    f.clock.advanceSeconds(1);
    f.select({4});
    Groups(f.app).ungroupSelection();
    EXPECT_EQ(f.app.document().groupName(f.a), std::nullopt);

    // Nothing grouped and no stale name: no change, no step.
    f.clock.advanceSeconds(1);
    f.select({0, 1});
    const Document before = f.app.document();
    const std::size_t steps = f.undoSteps();
    Groups(f.app).ungroupSelection();
    EXPECT_EQ(f.app.document(), before);
    EXPECT_EQ(f.undoSteps(), steps);
}

TEST(Groups, NamesShownForGroups)
{
    GroupedDesign f;
    Document design = f.app.document();
    // Item 3 belongs to group A, so counting visible members alone would give 2.
    design.items[3].hidden = true;
    f.app.setDocument(design);
    EXPECT_EQ(Groups::groupName(f.app, f.a), "Group of 3") << "hidden members count";

    design = f.app.document();
    // The spaces and the line break around the stored name must not show.
    design.setGroupName("  Wheels \n", f.a);
    f.app.setDocument(design);
    EXPECT_EQ(Groups::groupName(f.app, f.a), "Wheels");
}

} // namespace
} // namespace kc
