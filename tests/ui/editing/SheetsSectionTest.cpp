// The Sheets section offscreen on a model, driven by synthesised clicks: its rows, the eye and
// its note, the buttons, the context menu, the issue rows and Make sheets.
#include "app/ui/editing/SheetsSection.h"

#include "LaserCore/document/Shapes.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "tests/model/editing/EditingFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kc {
namespace {

struct SectionFixture : test::EditingFixture, ::testing::Test {
    std::unique_ptr<SheetsSection> section;

    SheetsSection& open()
    {
        section = std::make_unique<SheetsSection>(app);
        section->resize(300, 400);
        section->show();
        return *section;
    }

    // The design with items on these sheets (none: on no sheet) and the count.
    void stack(const std::vector<std::optional<int>>& sheets, std::optional<int> count)
    {
        std::vector<JobItem> items;
        for (const std::optional<int>& sheet : sheets) {
            JobItem made = item(10.0 * double(items.size()), 0, 10, 10);
            made.sheet = sheet;
            items.push_back(made);
        }
        Document made;
        made.layers = Document::defaultLayers();
        made.items = std::move(items);
        made.sheetCount = count;
        app.setDocument(std::move(made));
        clock.advanceSeconds(1);
    }

    QWidget* content() const { return section->findChild<QWidget*>(QStringLiteral("sheetsContent")); }

    template <typename T = QWidget>
    QList<T*> all(const QString& name) const
    {
        return content()->findChildren<T*>(name);
    }

    template <typename T = QWidget>
    T* one(const QString& name) const
    {
        const QList<T*> found = all<T>(name);
        return found.size() == 1 ? found.front() : nullptr;
    }

    QWidget* row(int sheet) const { return one(QStringLiteral("sheetRow%1").arg(sheet)); }

    template <typename T = QWidget>
    T* inRow(int sheet, const QString& name) const
    {
        QWidget* found = row(sheet);
        return found ? found->findChild<T*>(name) : nullptr;
    }

    QStringList texts(const QString& name) const
    {
        QStringList found;
        for (QLabel* label : all<QLabel>(name))
            found << label->text();
        return found;
    }

    QLabel* labelReading(const QString& text) const
    {
        for (QLabel* label : content()->findChildren<QLabel*>()) {
            if (label->text() == text)
                return label;
        }
        return nullptr;
    }

    QPushButton* button(const QString& text) const
    {
        for (QPushButton* found : content()->findChildren<QPushButton*>()) {
            if (found->text() == text)
                return found;
        }
        return nullptr;
    }

    // Opens a row's context menu as a right click does and returns it.
    QMenu* contextMenu(int sheet)
    {
        QWidget* target = row(sheet);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3), target->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(target, &event);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible())
                return menu;
        }
        return nullptr;
    }
};

const QString hint = QStringLiteral(
    "For stacked designs: each sheet is a piece of wood, sheet 1 at the back. Add sheets, then put pieces on them. "
    "For a photo: draw an outline round each part that should stand out, select the photo and the outlines, and "
    "Make sheets.");
const QString note =
    QStringLiteral("Showing one sheet: only it frames and burns. Put that sheet's wood on the bed, burn, then do the next.");

TEST_F(SectionFixture, RowsRunFromTheFrontToTheBackWithTheirPieceCounts)
{
    struct Case {
        std::optional<int> count;
        QStringList titles;
        QStringList pieces;
    };
    const Case cases[] = {
        {3, {"Sheet 3 · front", "Sheet 2", "Sheet 1 · back"}, {"0 pieces", "1 piece", "2 pieces"}},
        {1, {"Sheet 1 · back"}, {"2 pieces"}},
    };
    for (const Case& c : cases) {
        // The hidden item on sheet 1 counts too.
        stack({1, 2, 1, std::nullopt}, c.count);
        Document hiding = app.document();
        hiding.items[2].hidden = true;
        app.setDocument(hiding);
        open();
        EXPECT_EQ(texts(QStringLiteral("sheetTitle")), c.titles);
        EXPECT_EQ(texts(QStringLiteral("pieceCount")), c.pieces);
        EXPECT_EQ(labelReading(hint), nullptr);
        EXPECT_NE(button(QStringLiteral("Check sheets")), nullptr);
        EXPECT_NE(button(QStringLiteral("Make cut outlines")), nullptr);
    }
}

TEST_F(SectionFixture, AHugeSheetCountFromAFileListsALimitedNumberOfRows)
{
    stack({1, 3}, 2'000'000'000);
    open();
    const QStringList titles = texts(QStringLiteral("sheetTitle"));
    ASSERT_EQ(titles.size(), SheetsSection::listedSheetsLimit);
    EXPECT_EQ(titles.back(), "Sheet 1 · back");
    EXPECT_EQ(texts(QStringLiteral("pieceCount")).mid(titles.size() - 3),
              (QStringList{"1 piece", "0 pieces", "1 piece"}));
}

TEST_F(SectionFixture, ThePlusTurnsTheHintIntoTheBackSheet)
{
    stack({std::nullopt}, std::nullopt);
    open();
    ASSERT_NE(labelReading(hint), nullptr);
    EXPECT_TRUE(texts(QStringLiteral("sheetTitle")).isEmpty());
    EXPECT_EQ(button(QStringLiteral("Check sheets")), nullptr);
    auto* add = one<QToolButton>(QStringLiteral("addSheet"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->toolTip(), "Add a sheet (a piece of wood) in front of the others");

    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(app.document().sheetCount, 1);
    EXPECT_EQ(texts(QStringLiteral("sheetTitle")), QStringList{"Sheet 1 · back"});
    EXPECT_EQ(labelReading(hint), nullptr);
    EXPECT_NE(button(QStringLiteral("Check sheets")), nullptr);
}

TEST_F(SectionFixture, TheEyeShowsOneSheetWithItsNoteAndShowsAllAgain)
{
    stack({1, 2, 3}, 3);
    open();
    EXPECT_EQ(labelReading(note), nullptr);
    auto* eye = inRow<QToolButton>(2, QStringLiteral("eye"));
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->toolTip(), "Show and burn only this sheet");
    const QColor plain = row(2)->grab().toImage().pixelColor(3, row(2)->height() / 2);

    QTest::mouseClick(eye, Qt::LeftButton);
    EXPECT_EQ(app.sheetFilter(), 2);
    ASSERT_NE(labelReading(note), nullptr);
    EXPECT_EQ(inRow<QToolButton>(2, QStringLiteral("eye"))->toolTip(), "Show every sheet again");
    EXPECT_EQ(inRow<QToolButton>(1, QStringLiteral("eye"))->toolTip(), "Show and burn only this sheet");
    // The shown row is tinted orange.
    const QColor shown = row(2)->grab().toImage().pixelColor(3, row(2)->height() / 2);
    EXPECT_GT(shown.red() - shown.blue(), plain.red() - plain.blue() + 10);

    QTest::mouseClick(inRow<QToolButton>(2, QStringLiteral("eye")), Qt::LeftButton);
    EXPECT_EQ(app.sheetFilter(), std::nullopt);
    EXPECT_EQ(labelReading(note), nullptr);

    QTest::mouseClick(inRow<QToolButton>(2, QStringLiteral("eye")), Qt::LeftButton);
    QTest::mouseClick(inRow<QToolButton>(1, QStringLiteral("eye")), Qt::LeftButton);
    EXPECT_EQ(app.sheetFilter(), 1);
}

TEST_F(SectionFixture, PutHereWaitsForASelectionThenPutsItOnTheRowsSheet)
{
    stack({std::nullopt, 1}, 2);
    open();
    auto* putHere = inRow<QPushButton>(2, QStringLiteral("putHere"));
    ASSERT_NE(putHere, nullptr);
    EXPECT_FALSE(putHere->isEnabled());
    EXPECT_EQ(putHere->toolTip(), "Put what's selected on this sheet");

    Selection(app).selectItems(ids({0}));
    putHere = inRow<QPushButton>(2, QStringLiteral("putHere"));
    ASSERT_TRUE(putHere->isEnabled());
    QTest::mouseClick(putHere, Qt::LeftButton);
    EXPECT_EQ(itemAt(0).sheet, 2);
    EXPECT_EQ(texts(QStringLiteral("pieceCount")), (QStringList{"1 piece", "1 piece"}));
}

TEST_F(SectionFixture, AClickOnARowSelectsItsPieces)
{
    stack({1, 2, 1}, 2);
    open();
    QTest::mouseClick(row(1), Qt::LeftButton, {}, QPoint(3, row(1)->height() / 2));
    EXPECT_EQ(Selection::selectedIDs(app), ids({0, 2}));
    EXPECT_EQ(app.selection(), idAt(2));
}

TEST_F(SectionFixture, TheContextMenuSelectsTakesOffAndRemoves)
{
    stack({1, 2, 3}, 3);
    open();
    QMenu* menu = contextMenu(2);
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            entries << action->text();
    }
    EXPECT_EQ(entries, (QStringList{"Select its pieces", "Take what's selected off its sheet", "Remove sheet 2"}));
    EXPECT_FALSE(menu->actions().at(1)->isEnabled());
    menu->actions().at(0)->trigger();
    menu->close();
    EXPECT_EQ(Selection::selectedIDs(app), ids({1}));

    menu = contextMenu(2);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().at(1)->isEnabled());
    menu->actions().at(1)->trigger();
    menu->close();
    EXPECT_EQ(itemAt(1).sheet, std::nullopt);

    clock.advanceSeconds(1);
    menu = contextMenu(3);
    ASSERT_NE(menu, nullptr);
    menu->actions().back()->trigger();
    menu->close();
    EXPECT_EQ(app.document().sheetCount, 2);
    EXPECT_EQ(texts(QStringLiteral("sheetTitle")), (QStringList{"Sheet 2 · front", "Sheet 1 · back"}));
}

TEST_F(SectionFixture, IssueRowsShowTheMessagesAndSelectTheirItems)
{
    stack({1, 1, 2}, 2);
    open();
    const Sheets::Issue loose{1, Sheets::Issue::Kind::loose, {idAt(0), idAt(1)}, QStringLiteral("Sheet 1 comes off.")};
    const Sheets::Issue under{2, Sheets::Issue::Kind::nothingUnder, {idAt(2)}, QStringLiteral("Sheet 2 floats.")};
    app.setSheetIssues({under, loose});
    const QList<QAbstractButton*> rows = all<QAbstractButton>(QStringLiteral("issue"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->text(), "Sheet 2 floats.");
    EXPECT_EQ(rows[1]->text(), "Sheet 1 comes off.");
    EXPECT_EQ(rows[0]->toolTip(), "Select it");
    EXPECT_NE(labelReading(QStringLiteral("Sheet 1 comes off.")), nullptr);

    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(Selection::selectedIDs(app), ids({0, 1}));
    QTest::mouseClick(all<QAbstractButton>(QStringLiteral("issue"))[0], Qt::LeftButton);
    EXPECT_EQ(Selection::selectedIDs(app), ids({2}));

    // The check fills them in.
    clock.advanceSeconds(1);
    Document apart = app.document();
    apart.items[1].x = 100;
    app.setDocument(apart);
    QTest::mouseClick(button(QStringLiteral("Check sheets")), Qt::LeftButton);
    EXPECT_EQ(all<QAbstractButton>(QStringLiteral("issue")).size(), int(app.sheetIssues().size()));
    EXPECT_FALSE(app.sheetIssues().empty());
}

TEST_F(SectionFixture, MakeSheetsIsOfferedOnlyForAPictureWithOutlinesDrawnOnIt)
{
    JobItem photo = item(0, 0, 40, 40, {}, QStringLiteral("Photo"));
    photo.layerID = Document::defaultLayers()[2].id;
    photo.content = ImageContent{QByteArray("no picture"), {}};
    JobItem circle = item(10, 10, 10, 10, {}, QStringLiteral("Circle"));
    circle.content = ShapeContent{Shapes::ellipse(1, 1, 64)};
    design({photo, circle});
    open();
    EXPECT_EQ(one(QStringLiteral("makeSheets")), nullptr);

    Selection(app).selectItems(ids({0}));
    EXPECT_EQ(one(QStringLiteral("makeSheets")), nullptr);
    Selection(app).selectItems(ids({0, 1}));
    auto* make = one<QPushButton>(QStringLiteral("makeSheets"));
    ASSERT_NE(make, nullptr) << "offered while the design has no sheets yet";
    EXPECT_EQ(make->text(), "Make sheets from this picture");
    EXPECT_TRUE(make->toolTip().startsWith(QStringLiteral("The back sheet is the whole picture;")));

    QTest::mouseClick(make, Qt::LeftButton);
    EXPECT_EQ(app.document().sheetCount, 2);
    EXPECT_EQ(texts(QStringLiteral("sheetTitle")), (QStringList{"Sheet 2 · front", "Sheet 1 · back"}));
    // The new items are selected, and they hold no other picture to stack.
    EXPECT_EQ(one(QStringLiteral("makeSheets")), nullptr);
}

} // namespace
} // namespace kc
