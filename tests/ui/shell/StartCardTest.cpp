// The start-a-design card over an empty bed, the "Start a design" button, and the detailed mascot.
#include "tests/ui/shell/ShellFixture.h"

#include "app/model/designs/StarterDesigns.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/ui/shell/EmptyCanvas.h"
#include "app/ui/shell/MainWindowViews.h"

#include <QPushButton>
#include <QTemporaryDir>

namespace kc::test {
namespace {

class StartCardTest : public ShellFixture {
protected:
    MainWindow& open()
    {
        MainWindowViews::registerWith(makeApp());
        MainWindow& window = openWindow();
        overlay = window.findChild<StartOverlay*>();
        return window;
    }

    AppModel& model() { return app->model(); }
    bool cardShown() const { return overlay->card()->isVisible(); }
    bool buttonShown() const { return overlay->reopenButton()->isVisible(); }

    StartOverlay* overlay = nullptr;
};

TEST_F(StartCardTest, ShowsOnAnEmptyBedAndGoesWhenTextIsAdded)
{
    MainWindow& window = open();
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(cardShown());
    EXPECT_FALSE(buttonShown());
    EXPECT_TRUE(window.slotPane(MainWindow::Slot::startOverlay).isVisible());

    auto* text = overlay->card()->findChild<StartTile*>(QStringLiteral("textTile"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->size(), QSize(110, 110));
    QTest::mouseClick(text, Qt::LeftButton);
    settle();
    ASSERT_EQ(model().document().items.size(), 1u);
    EXPECT_EQ(model().document().items.front().x, 10);
    EXPECT_EQ(model().document().items.front().y, 10);
    EXPECT_FALSE(cardShown());
    EXPECT_FALSE(buttonShown());
    // Nothing is left over the canvas to catch the mouse.
    EXPECT_FALSE(window.slotPane(MainWindow::Slot::startOverlay).isVisible());
}

TEST_F(StartCardTest, EscapeClosesItAndTheButtonBringsItBack)
{
    MainWindow& window = open();
    QTest::keyClick(&window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(cardShown());
    EXPECT_TRUE(buttonShown());
    EXPECT_EQ(overlay->reopenButton()->text(), "Start a design");
    QTest::mouseClick(overlay->reopenButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(cardShown());
    EXPECT_FALSE(buttonShown());

    auto* close = overlay->card()->findChild<QToolButton*>(QStringLiteral("startCardClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(),
              "Close and look at the empty canvas. Add things any time with + Add in the toolbar.");
    QTest::mouseClick(close, Qt::LeftButton);
    settle();
    EXPECT_FALSE(cardShown());
    EXPECT_TRUE(buttonShown());
}

TEST_F(StartCardTest, AClosedCardReturnsWhenTheDesignEmptiesAgain)
{
    open();
    overlay->setStarterClosed(true);
    EXPECT_TRUE(buttonShown());
    AddCommands(model()).addShape(QStringLiteral("ellipse"));
    EXPECT_FALSE(cardShown());
    EXPECT_FALSE(buttonShown());
    ClearAndHistory(model()).clearNow();
    settle();
    EXPECT_TRUE(cardShown());
    EXPECT_FALSE(buttonShown());
}

TEST_F(StartCardTest, NothingShowsWhileAPenStrokeIsDrawn)
{
    MainWindow& window = open();
    for (const bool closed : {false, true}) {
        overlay->setStarterClosed(closed);
        model().setPenPoints(PenPoints{});
        EXPECT_FALSE(cardShown());
        EXPECT_FALSE(buttonShown());
        EXPECT_FALSE(window.slotPane(MainWindow::Slot::startOverlay).isVisible());
        model().setPenPoints(std::nullopt);
        EXPECT_EQ(cardShown(), !closed);
        EXPECT_EQ(buttonShown(), closed);
    }
}

TEST_F(StartCardTest, MenusListTheArtTheMaterialsAndTheProjects)
{
    open();
    QMenu* art = overlay->card()->artMenu();
    ASSERT_NE(art, nullptr);
    const QList<QAction*> arts = art->actions();
    ASSERT_GE(arts.size(), 3);
    EXPECT_EQ(arts.first()->text(), "Heart");
    EXPECT_EQ(arts.at(arts.size() - 2)->text(), "Kestrelcut mascot");
    EXPECT_EQ(arts.last()->text(), "Kestrelcut (detailed)");
    arts.first()->trigger();
    EXPECT_EQ(model().document().items.back().name, "Heart");

    QMenu* cards = overlay->card()->testCardMenu();
    ASSERT_NE(cards, nullptr);
    ASSERT_FALSE(cards->actions().isEmpty());
    EXPECT_TRUE(cards->actions().first()->isSeparator());
    EXPECT_EQ(cards->actions().first()->text(), "Test card for…");
    QStringList materials;
    for (QAction* action : cards->actions().mid(1))
        materials.append(action->text());
    EXPECT_EQ(texts(materials), texts(StarterDesigns::materialNames(model())));
    ASSERT_FALSE(materials.isEmpty());
    cards->actions().at(1)->trigger();
    EXPECT_EQ(model().material(), materials.first());
    EXPECT_FALSE(model().document().items.empty());

    QMenu* projects = overlay->card()->projectsMenu();
    ASSERT_NE(projects, nullptr);
    QStringList titles;
    for (QAction* action : projects->actions())
        titles.append(action->text());
    EXPECT_EQ(titles.size(), int(StarterProjects::available().size()));
    EXPECT_TRUE(titles.contains(QStringLiteral("Dragonfly 3D puzzle (Balsa)")));
    const int dragonfly = int(titles.indexOf(QStringLiteral("Dragonfly 3D puzzle (Balsa)")));
    projects->actions().at(dragonfly)->trigger();
    EXPECT_EQ(model().material(), "Balsa");
    EXPECT_FALSE(model().document().items.empty());
}

TEST_F(StartCardTest, DetailedMascotIsAddedAsAPhotoOrNothingWhenMissing)
{
    makeApp();
    AppModel& model = app->model();
    QTemporaryDir folder;
    addDetailedMascot(model, folder.filePath(QStringLiteral("missing.png")));
    EXPECT_TRUE(model.document().items.empty());
    EXPECT_EQ(model.lastError(), std::nullopt);
    addDetailedMascot(model, folder.path());
    EXPECT_TRUE(model.document().items.empty());
    EXPECT_EQ(model.lastError(), std::nullopt);

    addDetailedMascot(model);
    ASSERT_EQ(model.document().items.size(), 1u);
    EXPECT_EQ(model.document().items.front().name, "Kestrelcut (detailed)");
    EXPECT_TRUE(std::holds_alternative<ImageContent>(model.document().items.front().content));
}

} // namespace
} // namespace kc::test
