// Shape ▸ Make Sheets from Picture in the application: out of sight until stacked sheets are in
// use, enabled by a picture with outlines drawn on it, and undone like any other change.
#include "tests/ui/shell/ShellFixture.h"

#include "LaserCore/document/Shapes.h"
#include "app/model/editing/Selection.h"
#include "app/ui/editing/EditingCommands.h"
#include "app/ui/editing/ShapeCommands.h"
#include "app/ui/editing/SheetsCommands.h"
#include "app/ui/shell/MenuTable.h"

namespace kc::test {
namespace {

class SheetsMenuTest : public ShellFixture {
protected:
    MainWindow& start()
    {
        makeApp();
        EditingCommands::registerWith(*app);
        ShapeCommands::registerWith(*app);
        SheetsCommands::registerWith(*app);
        return openWindow();
    }

    QAction* makeSheets() { return app->menus().action(QString::fromLatin1(MenuItems::makeSheets)); }

    // A photo (that does not decode, so its frame is its outline) and a circle drawn on it.
    void photoWithCircle(std::optional<int> sheetCount)
    {
        Document design;
        design.layers = Document::defaultLayers();
        JobItem photo;
        photo.id = QUuid::createUuid();
        photo.name = QStringLiteral("Photo");
        photo.layerID = design.layers[2].id;
        photo.content = ImageContent{QByteArray("no picture"), {}};
        photo.width = photo.height = 40;
        JobItem circle = photo;
        circle.id = QUuid::createUuid();
        circle.name = QStringLiteral("Circle");
        circle.layerID = design.layers[1].id;
        circle.content = ShapeContent{Shapes::ellipse(1, 1, 64)};
        circle.x = circle.y = 10;
        circle.width = circle.height = 10;
        design.items = {photo, circle};
        design.sheetCount = sheetCount;
        app->model().setDocument(design);
        settle();
    }
};

TEST_F(SheetsMenuTest, HiddenOnAPlainDesignShownOnAStackedOne)
{
    start();
    ASSERT_NE(makeSheets(), nullptr);
    EXPECT_EQ(makeSheets()->text(), "Make Sheets from Picture");
    photoWithCircle(std::nullopt);
    EXPECT_FALSE(makeSheets()->isVisible());
    photoWithCircle(1);
    EXPECT_TRUE(makeSheets()->isVisible());
}

TEST_F(SheetsMenuTest, ShownWhenSwitchedOnAndEnabledByAPictureWithOutlines)
{
    defaults->setBool(QStringLiteral("sheetsEnabled"), true);
    start();
    photoWithCircle(std::nullopt);
    AppModel& model = app->model();
    EXPECT_TRUE(makeSheets()->isVisible());
    EXPECT_FALSE(makeSheets()->isEnabled());

    Selection(model).selectItems({model.document().items[0].id, model.document().items[1].id});
    settle();
    ASSERT_TRUE(makeSheets()->isEnabled());
    const Document before = model.document();
    clock.advanceSeconds(1);
    makeSheets()->trigger();
    settle();
    EXPECT_EQ(model.document().sheetCount, 2);
    EXPECT_EQ(model.document().items.size(), 4u);
    EXPECT_FALSE(makeSheets()->isEnabled()) << "two pictures are selected now";

    model.undo();
    EXPECT_EQ(model.document(), before);
}

} // namespace
} // namespace kc::test
