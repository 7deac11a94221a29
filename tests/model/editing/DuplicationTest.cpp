#include "app/model/editing/Duplication.h"
#include "app/model/editing/Selection.h"
#include "tests/model/editing/EditingFixture.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::EditingFixture;

TEST(Duplication, CopiesGoRightAndToTheFrontAsFarAsTheWorkAreaAllows)
{
    // The work area is 400 mm wide.
    struct Case {
        const char* name;
        double x;
        double y;
        double dx;
        double dy;
    };
    const Case cases[] = {
        {"room on both sides", 100, 100, 10, -10},
        {"right edge 4 mm inside", 386, 100, 4, -10},
        {"right edge on the work width", 390, 100, 0, -10},
        {"right edge 5 mm beyond", 395, 100, -5, -10},
        {"front edge at 3 mm", 100, 3, 10, -3},
        {"front edge at 0", 100, 0, 10, 0},
        {"front edge 2 mm before the bed", 100, -2, 10, 2},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({f.item(c.x, c.y, 10, 10, std::nullopt, "Star")});
        Selection(f.app).selectItems(f.ids({0}));
        const std::size_t steps = f.undoSteps();

        Duplication(f.app).duplicateSelection();

        ASSERT_EQ(f.app.document().items.size(), 2u) << c.name;
        const JobItem& copy = f.itemAt(1);
        EXPECT_NE(copy.id, f.idAt(0)) << c.name;
        EXPECT_EQ(copy.name, "Star copy") << c.name;
        EXPECT_DOUBLE_EQ(copy.x, c.x + c.dx) << c.name;
        EXPECT_DOUBLE_EQ(copy.y, c.y + c.dy) << c.name;
        EXPECT_EQ(Selection::selectedIDs(f.app), ItemIDs{copy.id}) << c.name;
        EXPECT_EQ(f.undoSteps(), steps + 1) << c.name;
    }
}

TEST(Duplication, SeveralItemsKeepTheirNamesAndTheTopmostCopyIsPrimary)
{
    EditingFixture f;
    JobItem hidden = f.item(40, 50, 10, 10, std::nullopt, "C");
    hidden.hidden = true;
    f.design({f.item(0, 50, 10, 10, std::nullopt, "A"), f.item(20, 50, 10, 10, std::nullopt, "B"), hidden});
    Selection(f.app).selectItems(f.ids({0, 1, 2}), f.idAt(0));

    Duplication(f.app).duplicateSelection();

    ASSERT_EQ(f.app.document().items.size(), 6u);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_EQ(f.itemAt(index + 3).name, f.itemAt(index).name);
        EXPECT_EQ(f.itemAt(index + 3).hidden, f.itemAt(index).hidden);
    }
    EXPECT_EQ(Selection::selectedIDs(f.app), f.ids({3, 4, 5}));
    EXPECT_EQ(f.app.selection(), f.idAt(5));
}

TEST(Duplication, GroupsAreCopiedAsNewNamedGroups)
{
    EditingFixture f;
    const QUuid named = QUuid::createUuid();
    const QUuid plain = QUuid::createUuid();
    f.design({f.item(0, 50, 10, 10, named), f.item(20, 50, 10, 10, named), f.item(40, 50, 10, 10, plain),
              f.item(60, 50, 10, 10, plain), f.item(80, 50, 10, 10)});
    Document design = f.app.document();
    design.setGroupName("Wheels", named);
    f.app.setDocument(design);
    Selection(f.app).selectItems(f.ids({0, 1, 2, 3, 4}));

    Duplication(f.app).duplicateSelection();

    const Document& result = f.app.document();
    const std::optional<QUuid> namedCopy = f.itemAt(5).groupID;
    const std::optional<QUuid> plainCopy = f.itemAt(7).groupID;
    ASSERT_TRUE(namedCopy && plainCopy);
    EXPECT_EQ(f.itemAt(6).groupID, namedCopy);
    EXPECT_EQ(f.itemAt(8).groupID, plainCopy);
    EXPECT_NE(namedCopy, named);
    EXPECT_NE(namedCopy, plainCopy);
    EXPECT_EQ(f.itemAt(9).groupID, std::nullopt);
    EXPECT_EQ(result.groupName(*namedCopy), "Wheels copy");
    EXPECT_EQ(result.groupName(named), "Wheels");
    EXPECT_EQ(result.groupName(*plainCopy), std::nullopt);
    EXPECT_EQ(f.itemAt(0).groupID, named) << "the sources keep their group";
}

TEST(Duplication, TextOnACopiedShapeFollowsTheCopy)
{
    for (const bool shapeSelected : {true, false}) {
        EditingFixture f;
        const JobItem shape = f.item(50, 50, 60, 30, std::nullopt, "Arc");
        JobItem text = f.item(50, 90, 40, 10, std::nullopt, "Label");
        text.content = TextContent{"Hi", "LiberationSans"};
        TextPath onPath;
        onPath.path = Polyline{{Point2(0, 0), Point2(60, 0)}, false};
        onPath.fontSize = 10;
        onPath.shapeID = shape.id;
        text.textStyle.onPath = onPath;
        f.design({shape, text});
        Selection(f.app).selectItems(shapeSelected ? f.ids({0, 1}) : f.ids({1}));

        Duplication(f.app).duplicateSelection();

        const JobItem& textCopy = f.app.document().items.back();
        ASSERT_TRUE(textCopy.textStyle.onPath);
        EXPECT_EQ(textCopy.textStyle.onPath->shapeID, shapeSelected ? f.idAt(2) : shape.id) << shapeSelected;
    }
}

TEST(Duplication, NothingSelectedDoesNothing)
{
    EditingFixture f;
    f.design({f.item(0, 0, 10, 10)});
    const Document before = f.app.document();
    const std::size_t steps = f.undoSteps();
    Duplication(f.app).duplicateSelection();
    EXPECT_EQ(f.app.document(), before);
    EXPECT_EQ(f.undoSteps(), steps);
}

} // namespace
} // namespace kc
