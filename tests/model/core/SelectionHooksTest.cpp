/*
 * Covers what the model clears by itself when the selection or the point-edited item changes. Each
 * test first fills the state that may be cleared, makes one change, and then looks at what is
 * left. Because the setters clear each other's state, the order of the setup calls matters.
 */
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::ModelFixture;

TEST(SelectionHooks, SelectionEndsPointEditingAndDropsTheExtraSelection)
{
    const QUuid edited = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    struct Case {
        const char* name;
        std::optional<QUuid> selected;
        bool keepExtra;
        bool editingKept;
        bool extraKept;
    };
    // Keeping the extra selection does not protect point editing: in the last row the editing
    // still ends.
    const Case cases[] = {
        {"another item", other, false, false, false},
        {"the point-edited item again", edited, false, true, false},
        {"nothing", std::nullopt, false, false, false},
        {"another item while keeping the extra selection", other, true, false, true},
    };
    for (const Case& c : cases) {
        ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        // The selection comes first, since setting it drops the extra selection. The edited item
        // comes before its nodes, since switching it clears them.
        model.setSelection(edited);
        model.setEditingPointsID(edited);
        model.setSelectedNodes({NodeRef(0, 1)});
        model.setExtraSelection({other});

        // The flag is raised only around the one change under test and lowered again before the
        // checks.
        model.setKeepExtraSelection(c.keepExtra);
        model.setSelection(c.selected);
        model.setKeepExtraSelection(false);

        EXPECT_EQ(model.editingPointsID() == edited, c.editingKept) << c.name;
        EXPECT_EQ(model.selectedNodes().empty(), !c.editingKept) << c.name;
        EXPECT_EQ(model.extraSelection().isEmpty(), !c.extraKept) << c.name;
    }
}

TEST(SelectionHooks, TheExtraSelectionGoesEvenWhenTheSelectionIsUnchanged)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    const QUuid item = QUuid::createUuid();
    model.setSelection(item);
    model.setExtraSelection({QUuid::createUuid()});
    // Assigning the same item is not ignored: it still drops the extra selection.
    model.setSelection(item);
    EXPECT_TRUE(model.extraSelection().isEmpty());
}

TEST(SelectionHooks, SwitchingThePointEditedItemClearsThePickedPoints)
{
    const QUuid first = QUuid::createUuid();
    struct Case {
        const char* name;
        std::optional<QUuid> next;
        bool cleared;
    };
    const Case cases[] = {
        {"another item", QUuid::createUuid(), true},
        {"off", std::nullopt, true},
        {"the same item", first, false},
    };
    for (const Case& c : cases) {
        ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        // The edited item is set before the picked points and the hover, because changing it would
        // clear them.
        model.setEditingPointsID(first);
        model.setSelectedNodes({NodeRef(0, 2)});
        model.setSelectedSegment(SegmentRef(0, 1));
        model.setEditHover(Point2(3, 4));

        // Nodes, segment and hover go together when the item changes or editing is switched off,
        // and stay when the same item is assigned again.
        model.setEditingPointsID(c.next);
        EXPECT_EQ(model.selectedNodes().empty(), c.cleared) << c.name;
        EXPECT_EQ(!model.selectedSegment(), c.cleared) << c.name;
        EXPECT_EQ(!model.editHover(), c.cleared) << c.name;
    }
}

} // namespace
} // namespace kc
