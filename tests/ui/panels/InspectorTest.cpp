// The inspector offscreen on a model: the content it chooses, the sections of one item, the
// multi-selection inspector, the text box's sender and the keys of its fields.
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/Copies.h"
#include "app/model/editing/Groups.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/TextItems.h"
#include "app/ui/editing/PackPiecesButton.h"
#include "app/ui/panels/FontFamilyPicker.h"
#include "app/ui/panels/InspectorSections.h"
#include "app/ui/panels/InspectorView.h"
#include "app/ui/panels/MultiSelectionInspector.h"
#include "app/ui/panels/TextContentEditor.h"
#include "tests/model/editing/EditingFixture.h"
#include "tests/ui/panels/PanelFixture.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace kc {
namespace {

using test::focus;
using test::settle;
using test::waitUntil;

struct InspectorFixture : test::EditingFixture {
    QWidget window;
    InspectorView* view = nullptr;

    InspectorFixture()
    {
        setWorkArea(400, 400);
        view = new InspectorView(app, nullptr, &window);
        window.resize(340, 1400);
        view->resize(340, 1400);
        window.show();
    }

    void refresh()
    {
        settle();
        view->refreshNow();
    }
    void select(std::initializer_list<std::size_t> indices, std::optional<std::size_t> primary = std::nullopt)
    {
        Selection(app).selectItems(ids(indices), primary ? std::optional<QUuid>(idAt(*primary)) : std::nullopt);
        refresh();
    }
    void selectOnly(std::size_t index)
    {
        app.setExtraSelection({});
        app.setSelection(idAt(index));
        refresh();
    }
    static void commit(PanelKit::NumberField* field, const QString& text)
    {
        field->setText(text);
        emit field->returnPressed();
    }
    JobItem text(const QString& words, const QUuid& layer = Document::defaultLayers().front().id) const
    {
        JobItem made;
        made.id = QUuid::createUuid();
        made.layerID = layer;
        made.content = TextContent{words, QStringLiteral("Helvetica-Bold")};
        made.x = 50;
        made.y = 50;
        TextItems::updateTextItem(made, std::nullopt, words, QStringLiteral("Helvetica-Bold"));
        return made;
    }
    JobItem picture() const
    {
        JobItem made = item(10, 10, 40, 30, std::nullopt, QStringLiteral("Photo"));
        made.content = ImageContent{};
        return made;
    }
    bool shown(QWidget* widget) const { return widget && widget->isVisibleTo(view); }
};

TEST(Inspector, ContentChoice)
{
    InspectorFixture f;
    // An empty design: only the hint.
    f.refresh();
    EXPECT_EQ(f.view->content(), InspectorView::Content::none);
    ASSERT_TRUE(f.view->hint());
    EXPECT_EQ(f.view->hint()->text(), "Select an object to edit it.");
    EXPECT_FALSE(f.view->wholeDesign());

    // One item: the turns and their help, no pack button.
    f.design({f.item(10, 10, 100, 50)});
    f.refresh();
    ASSERT_TRUE(f.view->wholeDesign());
    EXPECT_FALSE(f.view->designPackButton());

    f.design({f.item(10, 10, 100, 50), f.item(200, 10, 20, 20), f.picture()});
    f.refresh();
    ASSERT_TRUE(f.view->designPackButton());
    EXPECT_EQ(f.view->designPackButton()->text(), "Pack the pieces…");

    // Two selected: only the multi-selection inspector, whichever is primary.
    for (std::size_t primary : {0u, 1u}) {
        f.select({0, 1}, primary);
        EXPECT_EQ(f.view->content(), InspectorView::Content::multi);
        EXPECT_FALSE(f.view->objectSection());
    }
    // One id only in the extra selection: no selected item, so the hint.
    f.app.setSelection(std::nullopt);
    f.app.setExtraSelection({f.idAt(1)});
    f.refresh();
    EXPECT_EQ(f.view->content(), InspectorView::Content::none);
    EXPECT_TRUE(f.view->wholeDesign());

    // A shape: no photo, no group button.
    f.selectOnly(0);
    EXPECT_EQ(f.view->content(), InspectorView::Content::single);
    EXPECT_FALSE(f.view->photoSection());
    EXPECT_FALSE(f.shown(f.view->ungroupButton()));
}

TEST(Inspector, PhotoPlaceOnlyForAPicture)
{
    InspectorView::setPhotoSection([](AppModel&, const QUuid&, QWidget* parent) {
        auto* made = new QLabel(QStringLiteral("photo tools"), parent);
        return made;
    });
    InspectorFixture f;
    const QUuid group = QUuid::createUuid();
    f.design({f.picture(), f.item(100, 100, 10, 10, group), f.item(150, 100, 10, 10, group)});
    f.selectOnly(0);
    ASSERT_TRUE(f.view->photoSection());
    // Between "Cut outline" and "Delete".
    const auto* column = static_cast<QBoxLayout*>(f.view->body()->layout());
    const int photo = column->indexOf(f.view->photoSection());
    EXPECT_EQ(column->indexOf(f.view->cutOutlineSection()), photo - 1);
    EXPECT_EQ(column->indexOf(f.view->deleteButton()), photo + 1);
    EXPECT_FALSE(f.shown(f.view->objectSection()->burnAsPicker()));
    EXPECT_FALSE(f.shown(f.view->objectSection()->pointsCaption()));

    f.selectOnly(1);
    EXPECT_FALSE(f.view->photoSection());
    EXPECT_TRUE(f.shown(f.view->ungroupButton()));
    f.view->ungroupButton()->click();
    EXPECT_EQ(f.itemAt(1).groupID, std::nullopt);
    InspectorView::setPhotoSection({});
}

TEST(Inspector, ArrangeOperations)
{
    InspectorFixture f;
    JobItem turned = f.item(10, 10, 100, 50);
    turned.rotation = 300;
    f.design({f.item(10, 10, 100, 50), turned});
    const auto rotate = [&f] {
        f.view->arrangeSection()->findChildren<QToolButton*>().front()->click();
        f.refresh();
    };
    f.selectOnly(0);
    rotate();
    EXPECT_EQ(f.itemAt(0).rotation, 90);
    f.selectOnly(1);
    rotate();
    EXPECT_EQ(f.itemAt(1).rotation, 30);

    f.selectOnly(0);
    InspectorFixture::commit(f.view->angleField(), "370");
    EXPECT_EQ(f.itemAt(0).rotation, 370);
    for (const char* bad : {"inf", "nan", "abc"}) {
        InspectorFixture::commit(f.view->angleField(), bad);
        EXPECT_EQ(f.itemAt(0).rotation, 370) << bad;
    }

    f.design({f.item(10, 10, 100, 50)});
    f.selectOnly(0);
    for (QPushButton* button : f.view->arrangeSection()->findChildren<QPushButton*>()) {
        if (button->text() == "Center on bed")
            button->click();
    }
    EXPECT_EQ(f.itemAt(0).x, 150);
    EXPECT_EQ(f.itemAt(0).y, 175);
    InspectorFixture::commit(f.view->xField(), "12.5");
    InspectorFixture::commit(f.view->yField(), "7");
    EXPECT_EQ(f.itemAt(0).x, 12.5);
    EXPECT_EQ(f.itemAt(0).y, 7);

    // "Rotate 90° right" on the whole design turns each item by -90.
    f.app.setSelection(std::nullopt);
    f.refresh();
    for (QPushButton* button : f.view->wholeDesign()->findChildren<QPushButton*>()) {
        if (button->text() == "Rotate 90° right")
            button->click();
    }
    EXPECT_EQ(f.itemAt(0).rotation, -90);
}

TEST(Inspector, FieldWritesOnlyItsOwnFieldOfTheCurrentItem)
{
    InspectorFixture f;
    f.design({f.item(10, 10, 100, 50)});
    f.selectOnly(0);
    // The design moves on before the inspector's refresh runs.
    Document design = f.app.document();
    design.items[0].name = QStringLiteral("Renamed elsewhere");
    f.app.setDocument(design);
    InspectorFixture::commit(f.view->xField(), "20");
    EXPECT_EQ(f.itemAt(0).x, 20);
    EXPECT_EQ(f.itemAt(0).name, "Renamed elsewhere");
}

TEST(Inspector, SizeSection)
{
    InspectorFixture f;
    f.design({f.item(10, 10, 25.4, 50)});
    f.selectOnly(0);
    SizeSection* size = f.view->sizeSection();
    EXPECT_EQ(size->widthField()->text(), "1");
    EXPECT_EQ(size->unitsPicker()->selected(), 0);
    EXPECT_FALSE(f.shown(size->cornersRow()));

    InspectorFixture::commit(size->widthField(), "2");
    EXPECT_DOUBLE_EQ(f.itemAt(0).width, 50.8);
    EXPECT_DOUBLE_EQ(f.itemAt(0).height, 100);

    struct Case {
        bool keep;
        double width, height;
    };
    for (const Case c : {Case{true, 200, 100}, Case{false, 200, 50}}) {
        f.design({f.item(10, 10, 100, 50)});
        f.selectOnly(0);
        f.defaults.setBool("sizeInches", false);
        f.defaults.setBool("sizeKeepProportions", c.keep);
        f.refresh();
        EXPECT_EQ(f.view->sizeSection()->widthField()->text(), "100");
        InspectorFixture::commit(f.view->sizeSection()->widthField(), "200");
        EXPECT_EQ(f.itemAt(0).width, c.width);
        EXPECT_EQ(f.itemAt(0).height, c.height) << c.keep;
    }

    // A corner radius shows for one item; 0 or less changes nothing in any row.
    JobItem rounded = f.item(10, 10, 40, 40);
    rounded.cornerRadius = 3;
    f.design({rounded, f.item(100, 10, 10, 10)});
    f.selectOnly(0);
    ASSERT_TRUE(f.shown(f.view->sizeSection()->cornersRow()));
    EXPECT_EQ(f.view->sizeSection()->cornersField()->text(), "3");
    const Document before = f.app.document();
    for (PanelKit::NumberField* field : {f.view->sizeSection()->widthField(), f.view->sizeSection()->heightField(),
                                         f.view->sizeSection()->cornersField()}) {
        for (const char* bad : {"0", "-4", "inf"}) {
            InspectorFixture::commit(field, bad);
            EXPECT_EQ(f.app.document(), before) << bad;
        }
    }
    InspectorFixture::commit(f.view->sizeSection()->cornersField(), "5");
    EXPECT_EQ(f.itemAt(0).cornerRadius, 5);
    f.select({0, 1}, 0);
    EXPECT_FALSE(f.shown(f.view->multi()->size()->cornersRow()));
}

TEST(Inspector, SizeInAGermanLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    {
        InspectorFixture f;
        f.defaults.setBool("sizeInches", false);
        f.design({f.item(10, 10, 12.7, 10)});
        f.selectOnly(0);
        EXPECT_EQ(f.view->sizeSection()->widthField()->text(), "12,7");
        InspectorFixture::commit(f.view->sizeSection()->widthField(), "25,4");
        EXPECT_DOUBLE_EQ(f.itemAt(0).width, 25.4);
    }
    QLocale::setDefault(previous);
}

TEST(Inspector, CutLineAndBox)
{
    InspectorFixture f;
    JobItem hello = f.text(QStringLiteral("Hello"));
    hello.name = QStringLiteral("Hello");
    hello.x = 100;
    hello.y = 100;
    f.design({hello}, std::vector<Layer>{test::makeLayer("Engrave", LayerMode::fill), test::makeLayer("Score", LayerMode::line)});
    f.selectOnly(0);
    CutOutlineSection* outline = f.view->cutOutlineSection();
    EXPECT_EQ(outline->distanceField()->text(), "2");
    EXPECT_FALSE(outline->holesSwitch()->isChecked());
    EXPECT_TRUE(outline->boxButton()->button()->toolTip().contains(" 2 mm out"));
    EXPECT_EQ(outline->boxButton()->cornersField()->text(), "3");

    outline->cutLineButton()->click();
    f.finishShapeWork();
    ASSERT_EQ(f.app.document().items.size(), 2u);
    EXPECT_EQ(f.itemAt(1).name, "Hello outline");
    EXPECT_EQ(f.itemAt(1).layerID, f.app.document().layers[1].id);
    // Farther out with a larger distance, and the setting of the holes is kept.
    const double near = f.itemAt(1).width;
    f.selectOnly(0);
    InspectorFixture::commit(f.view->cutOutlineSection()->distanceField(), "5");
    f.view->cutOutlineSection()->holesSwitch()->setChecked(true);
    EXPECT_TRUE(f.defaults.boolValue("outlineHoles"));
    f.view->cutOutlineSection()->cutLineButton()->click();
    f.finishShapeWork();
    EXPECT_NEAR(f.app.document().items.back().width, near + 6, 0.2);

    f.selectOnly(0);
    EXPECT_TRUE(f.view->cutOutlineSection()->boxButton()->button()->toolTip().contains(" 5 mm out"));
    const Rect bounds = f.itemAt(0).bounds();
    f.view->cutOutlineSection()->boxButton()->button()->click();
    const JobItem box = f.app.document().items.back();
    EXPECT_EQ(box.name, "Box");
    EXPECT_NEAR(box.width, bounds.width + 10, 1e-9);
    EXPECT_NEAR(box.height, bounds.height + 10, 1e-9);
    EXPECT_EQ(box.cornerRadius, 3);

    // -4 is kept as the setting; the box gets square corners.
    f.selectOnly(0);
    InspectorFixture::commit(f.view->cutOutlineSection()->boxButton()->cornersField(), "-4");
    EXPECT_EQ(f.defaults.doubleValue("boxCornerRadius"), -4);
    f.view->cutOutlineSection()->boxButton()->button()->click();
    EXPECT_EQ(f.app.document().items.back().cornerRadius, 0);

    // The distance stays while the selection changes.
    f.selectOnly(0);
    EXPECT_EQ(f.view->cutOutlineSection()->distanceField()->text(), "5");
}

TEST(Inspector, ObjectSectionTextControls)
{
    InspectorFixture f;
    JobItem onPath = f.text(QStringLiteral("Round"));
    TextPath path;
    path.path = Polyline{{{0, 0}, {10, 0}, {10, 10}}, true};
    path.fontSize = 10;
    onPath.textStyle.onPath = path;
    JobItem onLine = onPath;
    onLine.id = QUuid::createUuid();
    onLine.textStyle.onPath->path.closed = false;
    f.design({f.text(QStringLiteral("One line")), onPath, onLine});
    f.selectOnly(0);
    ObjectSection* object = f.view->objectSection();
    EXPECT_FALSE(f.shown(object->linesPicker()));
    EXPECT_EQ(object->curveLabel()->text(), "Straight");
    EXPECT_FALSE(f.shown(object->straightButton()));
    EXPECT_FALSE(f.shown(object->pointsCaption()));
    // New texts are Helvetica-Bold: Liberation Sans with "B" on.
    EXPECT_EQ(object->fontPicker()->currentText(), "Liberation Sans");
    EXPECT_TRUE(object->styleButton(0)->isOn());
    EXPECT_TRUE(object->styleButton(0)->isEnabled());
    EXPECT_EQ(object->styleButton(0)->toolTip(), "Bold");
    EXPECT_FALSE(object->styleButton(1)->isOn());

    // Slider values snap to 5°; nothing is written inside a step from 0.
    const Document before = f.app.document();
    object->curveSlider()->setValue(2);
    EXPECT_EQ(f.app.document(), before);
    object->curveSlider()->setValue(3);
    EXPECT_EQ(f.itemAt(0).textStyle.curve, 5);
    f.refresh();
    EXPECT_EQ(f.view->objectSection()->curveLabel()->text(), "Arch 5°");
    EXPECT_TRUE(f.shown(f.view->objectSection()->straightButton()));
    f.view->objectSection()->straightButton()->click();
    EXPECT_EQ(f.itemAt(0).textStyle.curve, 0);

    // "B" switches to the regular face.
    f.refresh();
    f.view->objectSection()->styleButton(0)->click();
    EXPECT_EQ(std::get<TextContent>(f.itemAt(0).content).fontName, "LiberationSans");
    f.refresh();
    EXPECT_FALSE(f.view->objectSection()->styleButton(0)->isOn());

    // "Outline" toggles outline and fill.
    f.view->objectSection()->styleButton(4)->click();
    f.refresh();
    EXPECT_TRUE(f.view->objectSection()->styleButton(4)->isOn());
    f.view->objectSection()->styleButton(4)->click();
    f.refresh();
    EXPECT_FALSE(f.view->objectSection()->styleButton(4)->isOn());

    f.selectOnly(1);
    object = f.view->objectSection();
    EXPECT_TRUE(f.shown(object->alongPicker()));
    EXPECT_EQ(object->sidePicker()->segment(0)->text(), "Outside");
    EXPECT_EQ(object->sidePicker()->segment(2)->text(), "Inside");
    EXPECT_EQ(object->alongPicker()->toolTip(), "Centre: across the top of the shape. Start and End move it round.");
    f.selectOnly(2);
    object = f.view->objectSection();
    EXPECT_EQ(object->sidePicker()->segment(0)->text(), "Above");
    EXPECT_EQ(object->sidePicker()->segment(2)->text(), "Below");
    EXPECT_EQ(object->alongPicker()->toolTip(), "Where on the line the text sits");
}

TEST(Inspector, ObjectSectionLinesPointsAndUnknownFont)
{
    InspectorFixture f;
    JobItem unknown = f.text(QStringLiteral("Hi"));
    std::get<TextContent>(unknown.content).fontName = QStringLiteral("NoSuchFontAnywhere-Regular");
    JobItem many = f.item(10, 10, 50, 50);
    Polyline big;
    for (int i = 0; i < 25000; ++i)
        big.points.push_back({std::cos(i * 0.001), std::sin(i * 0.002)});
    many.content = ShapeContent{{big}};
    f.design({f.text(QStringLiteral("Two\nlines")), unknown, many, f.item(10, 10, 20, 20)});
    f.selectOnly(0);
    EXPECT_TRUE(f.shown(f.view->objectSection()->linesPicker()));
    EXPECT_EQ(f.view->objectSection()->linesPicker()->selected(), 1);

    f.selectOnly(1);
    ObjectSection* object = f.view->objectSection();
    EXPECT_EQ(object->fontPicker()->currentIndex(), -1);
    EXPECT_EQ(object->fontPicker()->placeholderText(), "Helvetica");
    EXPECT_FALSE(object->styleButton(0)->isEnabled());
    EXPECT_EQ(object->styleButton(0)->toolTip(), "This font doesn't come in a bold version");
    EXPECT_FALSE(object->styleButton(1)->isEnabled());
    EXPECT_EQ(object->styleButton(1)->toolTip(), "This font doesn't come in an italic version");

    f.selectOnly(2);
    object = f.view->objectSection();
    EXPECT_FALSE(f.shown(object->pointsButton()));
    EXPECT_EQ(object->pointsCaption()->text(),
              "This shape has 25000 points, too many to edit one by one. Simplify it first (Shape menu).");

    f.selectOnly(3);
    object = f.view->objectSection();
    ASSERT_TRUE(f.shown(object->pointsButton()));
    EXPECT_EQ(object->pointsButton()->text(), "Edit points");
    object->pointsButton()->click();
    EXPECT_EQ(f.app.editingPointsID(), f.idAt(3));
    f.refresh();
    EXPECT_EQ(f.view->objectSection()->pointsButton()->text(), "Done editing points");
    f.view->objectSection()->pointsButton()->click();
    EXPECT_EQ(f.app.editingPointsID(), std::nullopt);
}

// An undo takes away copies that were selected; the selection still holds their ids, but only
// items of the design count toward the choice of content.
TEST(Inspector, SelectedIdsOfItemsAnUndoTookAwayDoNotCount)
{
    InspectorFixture f;
    f.design({f.item(10, 10, 20, 20)});
    f.selectOnly(0);
    Copies(f.app).makeGrid(3, 1, 5);
    ASSERT_EQ(f.app.document().items.size(), 3u);
    f.select({0, 1, 2}, 0);
    EXPECT_EQ(f.view->content(), InspectorView::Content::multi);

    ClearAndHistory(f.app).undo();
    ASSERT_EQ(f.app.document().items.size(), 1u);
    f.refresh();
    EXPECT_EQ(f.view->content(), InspectorView::Content::single);
    ASSERT_TRUE(f.view->objectSection());
    EXPECT_EQ(f.view->objectSection()->nameField()->text(), "Shape");

    // The primary was a copy: one item left, and it is not the primary.
    Copies(f.app).makeGrid(3, 1, 5);
    f.select({0, 1, 2}, 2);
    ClearAndHistory(f.app).undo();
    f.refresh();
    EXPECT_EQ(f.view->content(), InspectorView::Content::none);
    EXPECT_TRUE(f.view->hint());
}

// Edit points starts point editing on the design's selected item as it is now, also when the
// section was drawn before a change that has not reached it yet: never on an item that is not
// selected, nor on one that can no longer be edited.
TEST(Inspector, EditPointsActsOnTheSelectedItemAsItIsNow)
{
    InspectorFixture f;
    ShapeContent many;
    Polyline big;
    for (int i = 0; i < 25000; ++i)
        big.points.push_back({std::cos(i * 0.001), std::sin(i * 0.002)});
    many.paths = {big};

    struct Case {
        const char* what;
        std::function<void()> sinceDrawn;
        std::optional<std::size_t> editing;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, 0},
        {"another shape selected", [&] { f.app.setSelection(f.idAt(1)); }, 1},
        {"nothing selected", [&] { f.app.setSelection(std::nullopt); }, std::nullopt},
        {"the shape grew too many points",
         [&] {
             JobItem grown = f.itemAt(0);
             grown.content = many;
             Selection(f.app).setSelectedItem(grown);
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        f.design({f.item(10, 10, 20, 20), f.item(50, 10, 20, 20)});
        f.selectOnly(0);
        QPushButton* button = f.view->objectSection()->pointsButton();
        ASSERT_TRUE(f.shown(button)) << c.what;
        c.sinceDrawn();
        button->click();
        EXPECT_EQ(f.app.editingPointsID(), c.editing ? std::optional<QUuid>(f.idAt(*c.editing)) : std::nullopt)
            << c.what;
        f.app.setEditingPointsID(std::nullopt);
        f.refresh();
    }
}

// Counts the model's document updates.
struct DocumentUpdates {
    int count = 0;
    explicit DocumentUpdates(AppModel& model)
    {
        QObject::connect(&model, &AppModel::changed, &model, [this](AppModel::Field field) {
            if (field == AppModel::Field::document)
                ++count;
        });
    }
};

QString wordsOf(const JobItem& item)
{
    return std::get<TextContent>(item.content).text;
}

TEST(InspectorTextBox, TypingIsSentInBatches)
{
    InspectorFixture f;
    f.design({f.text(QStringLiteral("Hi")), f.text(QStringLiteral("Other"))});
    f.selectOnly(0);
    TextContentEditor* box = f.view->objectSection()->textEditor();
    ASSERT_TRUE(focus(box));
    box->moveCursor(QTextCursor::End);
    DocumentUpdates updates(f.app);
    QTest::keyClicks(box, QStringLiteral("abc"));
    EXPECT_EQ(updates.count, 0);
    ASSERT_TRUE(waitUntil([&] { return wordsOf(f.itemAt(0)) == "Hiabc"; }));
    settle();
    EXPECT_EQ(updates.count, 1);

    // Characters typed after a send stay while the model's change arrives.
    QTest::keyClicks(box, QStringLiteral("d"));
    ASSERT_TRUE(waitUntil([&] { return wordsOf(f.itemAt(0)) == "Hiabcd"; }));
    QTest::keyClicks(box, QStringLiteral("e"));
    f.refresh();
    EXPECT_EQ(f.view->objectSection()->textEditor()->toPlainText(), "Hiabcde");
    ASSERT_TRUE(waitUntil([&] { return wordsOf(f.itemAt(0)) == "Hiabcde"; }));

    // Deleting every character sends the empty text.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return wordsOf(f.itemAt(0)).isEmpty(); }));
}

TEST(InspectorTextBox, ChangesMadeElsewhereWin)
{
    InspectorFixture f;
    f.design({f.text(QStringLiteral("Hi")), f.text(QStringLiteral("Other"))});
    f.selectOnly(0);
    TextContentEditor* box = f.view->objectSection()->textEditor();
    // An undo while typing: the box shows the undone text and the pending characters are dropped.
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral("x"));
    ASSERT_TRUE(waitUntil([&] { return wordsOf(f.itemAt(0)) == "Hix"; }));
    f.clock.advance(std::chrono::seconds(2));
    QTest::keyClicks(box, QStringLiteral("y"));
    ClearAndHistory(f.app).undo();
    f.refresh();
    EXPECT_EQ(box->toPlainText(), "Hi");
    QTest::qWait(TextSender::interval * 3);
    EXPECT_EQ(wordsOf(f.itemAt(0)), "Hi");

    // Another text item selected within the interval: the pending characters are not sent.
    QTest::keyClicks(box, QStringLiteral("z"));
    f.selectOnly(1);
    QTest::qWait(TextSender::interval * 3);
    EXPECT_EQ(wordsOf(f.itemAt(0)), "Hi");
    EXPECT_EQ(f.view->objectSection()->textEditor()->toPlainText(), "Other");
}

// The send can come due between an undo and the refresh that shows it in the box, and one
// refresh can carry both a send's echo and the undo of it: the words typed before the undo are
// not written over it, and the box shows the undone text.
TEST(InspectorTextBox, AnUndoNotYetShownInTheBoxIsNotWrittenOver)
{
    InspectorFixture f;
    f.design({f.text(QStringLiteral("Hi"))});
    f.selectOnly(0);
    TextContentEditor* box = f.view->objectSection()->textEditor();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral("x"));
    box->sender().flush();
    ASSERT_EQ(wordsOf(f.itemAt(0)), "Hix");
    f.clock.advance(std::chrono::seconds(2));

    QTest::keyClicks(box, QStringLiteral("y"));
    ASSERT_TRUE(box->sender().pending());
    ClearAndHistory(f.app).undo();
    box->sender().flush(); // the timer, before the queued refresh
    EXPECT_EQ(wordsOf(f.itemAt(0)), "Hi");
    f.refresh();
    EXPECT_EQ(box->toPlainText(), "Hi");

    // Typing on from there is sent as usual.
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral("!"));
    box->sender().flush();
    EXPECT_EQ(wordsOf(f.itemAt(0)), "Hi!");
}

TEST(InspectorTextBox, DisappearingSendsOnlyToTheSameItem)
{
    InspectorFixture f;
    f.design({f.text(QStringLiteral("Hi")), f.item(10, 10, 10, 10)});
    f.selectOnly(0);
    TextContentEditor* box = f.view->objectSection()->textEditor();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral("!"));
    // The selection grows: the box goes away with "!" pending, and the text is still selected.
    f.select({0, 1}, 0);
    ASSERT_TRUE(waitUntil([&] { return wordsOf(f.itemAt(0)) == "Hi!"; }));

    f.selectOnly(0);
    box = f.view->objectSection()->textEditor();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral("?"));
    f.selectOnly(1);
    QTest::qWait(TextSender::interval * 3);
    EXPECT_EQ(wordsOf(f.itemAt(0)), "Hi!");
}

TEST(Inspector, KeysEditTheFocusedField)
{
    InspectorFixture f;
    f.design({f.text(QStringLiteral("Hello")), f.item(10, 10, 10, 10)});
    f.selectOnly(0);
    QLineEdit* name = f.view->objectSection()->nameField();
    ASSERT_TRUE(focus(name));
    name->setText(QStringLiteral("Sign"));
    emit name->textEdited(name->text());
    EXPECT_EQ(f.itemAt(0).name, "Sign");
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(f.itemAt(0).name, "Sig");
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(name->selectedText(), "Sig");
    QTest::keyClick(name, Qt::Key_Delete);
    EXPECT_EQ(f.itemAt(0).name, "");
    f.refresh();
    EXPECT_EQ(f.app.document().items.size(), 2u);
    EXPECT_EQ(f.app.selection(), f.idAt(0));
    EXPECT_TRUE(f.view->objectSection()->nameField()->hasFocus());
}

TEST(MultiSelection, TwoItemsAndAGroup)
{
    InspectorFixture f;
    f.design({f.item(10, 10, 10, 10), f.item(50, 10, 10, 10)});
    f.select({0, 1});
    MultiSelectionInspector* multi = f.view->multi();
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->selectionSection()->title()->text(), "2 objects selected");
    EXPECT_FALSE(f.shown(multi->nameField()));
    EXPECT_FALSE(multi->spacingRow()->isEnabled());
    EXPECT_EQ(multi->lineUpCaption()->text(), "Lines up with the outermost object. Groups stay together.");
    EXPECT_EQ(multi->deleteButton()->text(), "Delete 2 objects");
    EXPECT_EQ(multi->groupButton()->toolTip(), "Keep these together: they select and move as one (Ctrl+G)");
    // The platform's own writing of Shift+Ctrl+G.
    EXPECT_EQ(multi->ungroupButton()->toolTip(),
              QStringLiteral("Separate them again (%1)")
                  .arg(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_G).toString(QKeySequence::NativeText)));
    EXPECT_FALSE(f.shown(multi->textSection()));

    const QUuid group = QUuid::createUuid();
    f.design({f.item(10, 10, 10, 10, group), f.item(50, 10, 10, 10, group), f.item(90, 10, 10, 10, group),
              f.item(130, 10, 10, 10, group)});
    f.select({0, 1, 2, 3});
    multi = f.view->multi();
    EXPECT_EQ(multi->selectionSection()->title()->text(), "Group");
    EXPECT_TRUE(f.shown(multi->nameField()));
    EXPECT_EQ(multi->nameField()->placeholderText(), "Group of 4");
    EXPECT_FALSE(multi->groupButton()->isEnabled());
    EXPECT_TRUE(multi->ungroupButton()->isEnabled());
    EXPECT_EQ(multi->lineUpCaption()->text(), "A group lines up with the bed.");
    EXPECT_EQ(multi->deleteButton()->text(), "Delete group");
    multi->lineUpButton(0)->click();
    EXPECT_EQ(f.itemAt(0).x, 0);

    // The name: a trailing space typed before the next word stays in the field.
    ASSERT_TRUE(focus(multi->nameField()));
    QTest::keyClicks(multi->nameField(), QStringLiteral("Coasters "));
    f.refresh();
    EXPECT_EQ(f.app.document().groupName(group), "Coasters");
    EXPECT_EQ(f.view->multi()->nameField()->text(), "Coasters ");
    QTest::keyClicks(f.view->multi()->nameField(), QStringLiteral("set"));
    f.refresh();
    EXPECT_EQ(f.app.document().groupName(group), "Coasters set");
    // Only spaces remove the name; the placeholder shows again.
    f.view->multi()->nameField()->selectAll();
    QTest::keyClicks(f.view->multi()->nameField(), QStringLiteral("  "));
    f.refresh();
    EXPECT_EQ(f.app.document().groupName(group), std::nullopt);
}

TEST(MultiSelection, UnitsTextSectionAndCenter)
{
    InspectorFixture f;
    const QUuid group = QUuid::createUuid();
    JobItem words = f.text(QStringLiteral("Hello"));
    f.design({f.item(10, 10, 10, 10, group), f.item(30, 10, 10, 10, group), f.item(100, 10, 10, 10), words});
    f.select({0, 1, 2});
    EXPECT_EQ(f.view->multi()->selectionSection()->title()->text(), "3 objects selected");
    EXPECT_FALSE(f.view->multi()->spacingRow()->isEnabled()); // a group and one item: two units
    f.select({2, 3});
    EXPECT_TRUE(f.shown(f.view->multi()->textSection()));
    f.select({0, 2, 3});
    EXPECT_FALSE(f.shown(f.view->multi()->textSection()));

    f.design({f.item(150, 175, 50, 25), f.item(200, 200, 50, 25)});
    f.select({0, 1});
    const Document before = f.app.document();
    f.view->multi()->centerButton()->click();
    EXPECT_EQ(f.app.document(), before);
}

TEST(CopiesSection, DefaultsSteppersAndPackWording)
{
    InspectorFixture f;
    f.design({f.item(10, 10, 10, 10), f.item(50, 10, 10, 10)});
    f.selectOnly(0);
    CopiesSection* copies = f.view->copiesSection();
    EXPECT_EQ(copies->columnsStepper()->text(), "Columns: 3");
    EXPECT_EQ(copies->rowsStepper()->text(), "Rows: 2");
    EXPECT_EQ(copies->gapField()->text(), "5");
    EXPECT_EQ(copies->packButton()->text(), "Pack copies by shape…");
    EXPECT_EQ(copies->packNote()->text(),
              "Pack copies by shape tucks copies into each other, so more fit on your board.");
    for (int i = 0; i < 25; ++i)
        copies->columnsStepper()->stepUp();
    EXPECT_EQ(copies->columnsStepper()->value(), 20);
    EXPECT_EQ(f.defaults.integerObject("gridColumns"), 20);
    for (int i = 0; i < 25; ++i)
        copies->rowsStepper()->stepDown();
    EXPECT_EQ(copies->rowsStepper()->value(), 1);

    f.select({0, 1});
    EXPECT_EQ(f.view->multi()->copies()->packButton()->text(), "Pack the pieces…");

    // Make grid takes the stored numbers.
    f.selectOnly(0);
    f.view->copiesSection()->gridButton()->click();
    EXPECT_EQ(f.app.document().items.size(), 2u + 19u);
}

} // namespace
} // namespace kc
