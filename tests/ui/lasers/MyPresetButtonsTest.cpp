// The preset row and its save popover offscreen on a model, driven by clicks and keys.
#include "app/model/core/AppModel.h"
#include "app/model/core/JsonFileDefaults.h"
#include "app/model/lasers/MaterialPresets.h"
#include "app/ui/lasers/MyPresetButtons.h"
#include "app/ui/lasers/SaveMyPresetPopover.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::ModelFixture;
using test::waitUntil;

// Checks that saving, replacing and deleting a user's own material presets changes the model as
// the widgets promise. Small builders make layers and built-in materials, setUp loads them into a
// model, and RowFixture puts the row on top of it; the tests then click or type and read the
// result back from both the widgets and AppModel. Popups open and close through the event loop, so
// a test waits on saving() or confirmDelete() before it looks at what was stored. The last test
// builds its own models instead, because it needs two of them in turn over one settings file.
Layer layer(LayerMode mode, double power, double speed, int passes = 1, double lineInterval = 0.1)
{
    Layer made;
    made.id = QUuid::createUuid();
    made.mode = mode;
    made.powerPercent = power;
    made.speed = speed;
    made.passes = passes;
    made.lineInterval = lineInterval;
    return made;
}

MaterialPreset builtIn(const QString& material, LayerMode mode)
{
    MaterialPreset made;
    made.material = material;
    made.mode = mode;
    made.powerPercent = 30;
    made.speed = 1000;
    return made;
}

void setUp(AppModel& app, std::vector<Layer> layers)
{
    app.setLaserWatts(10);
    // Copied after the wattage is set, so writing the whole profile back cannot undo that call.
    // The user's own materials are not touched here, which the restart test relies on.
    MachineProfile profile = app.profile();
    profile.materials = {builtIn("Slate", LayerMode::fill), builtIn("Basswood", LayerMode::fill)};
    app.setProfile(profile);
    Document design = app.document();
    design.layers = std::move(layers);
    app.setDocument(design);
}

// A window holding the row, on a model with a 10 W laser offering Slate and Basswood.
struct RowFixture : ModelFixture {
    // The model belongs to the ModelFixture base and the row is a child of window, so teardown
    // deletes the row first and the model it refers to afterwards.
    AppModel& app = makeModel();
    QWidget window;
    MyPresetButtons* row = nullptr;

    // The default layers carry fractions and a pass count on purpose: 37.9 % and 800.5 mm/min show
    // how the popover shortens numbers, and 3 passes show the multiplier.
    explicit RowFixture(std::vector<Layer> layers = {layer(LayerMode::fill, 37.9, 800.5),
                                                     layer(LayerMode::line, 80, 300, 3)})
    {
        setUp(app, std::move(layers));
        row = new MyPresetButtons(app, &window);
        window.resize(400, 60);
        window.show();
    }

    SaveMyPresetPopover* open()
    {
        QTest::mouseClick(row->saveButton(), Qt::LeftButton);
        // The null check comes first, so popup() is not read before a popover exists. EXPECT is
        // used because ASSERT cannot return from a function with a result; on a timeout the caller
        // may therefore receive null.
        EXPECT_TRUE(waitUntil([&] { return row->popover() && row->popup()->isVisible(); }));
        return row->popover();
    }

    void type(SaveMyPresetPopover* popover, const QString& text)
    {
        // The field may already be filled in or hold text from an earlier step, and key clicks
        // would add to it.
        popover->nameField()->clear();
        QTest::keyClicks(popover->nameField(), text);
    }
};

TEST(MyPresetButtons, DeleteShowsOnlyForOwnMaterialsAtThisPower)
{
    RowFixture f;
    // With the laser at 10 W, Walnut matches in both name and power, while Cork is the user's own
    // but was saved at 5 W, so its delete button must stay hidden.
    f.app.setMyMaterials({SavedMaterial{"Walnut", 10, false, {}}, SavedMaterial{"Cork", 5, false, {}}});
    struct Case {
        std::optional<QString> material;
        bool deletable;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{QString("Slate"), false}, Case{QString("Cork"), false},
                          Case{QString("Walnut"), true}}) {
        f.app.setMaterial(c.material);
        EXPECT_EQ(f.row->deleteButton()->isVisibleTo(&f.window), c.deletable) << c.material.value_or("none").toStdString();
        EXPECT_TRUE(f.row->saveButton()->isVisibleTo(&f.window));
    }
    EXPECT_EQ(f.row->saveButton()->text(), "Save as my preset…");
    EXPECT_EQ(f.row->saveButton()->toolTip(), "Keep these power and speed settings as a material of your own");
}

TEST(MyPresetButtons, PopoverShowsTheLayerSettings)
{
    RowFixture f;
    SaveMyPresetPopover* popover = f.open();
    ASSERT_TRUE(popover);
    EXPECT_EQ(popover->moduleLine()->text(), "Keeps this design's settings for your 10W laser:");
    // Numbers are cut, not rounded: 37.9 reads 37 and 800.5 reads 800. A single pass is left out,
    // while the line layer's 3 passes appear as "× 3".
    EXPECT_EQ(popover->rows(), (QList<QPair<QString, QString>>{{"Engrave", "37% @ 800 mm/min · Normal"},
                                                             {"Cut / score", "80% @ 300 mm/min × 3"}}));
    EXPECT_EQ(popover->nameField()->placeholderText(), "Name, e.g. Walnut coasters");
    EXPECT_EQ(popover->width(), 320);

    QLabel* marksLight = nullptr;
    // The label is found by its wording, then clicked itself, since the point is that the text
    // toggles the box and not just the box itself.
    for (QLabel* label : popover->findChildren<QLabel*>()) {
        if (label->text() == "Marks light, like slate (burn photos as a negative)")
            marksLight = label;
    }
    ASSERT_TRUE(marksLight);
    EXPECT_FALSE(popover->marksLightBox()->isChecked());
    QTest::mouseClick(marksLight, Qt::LeftButton);
    EXPECT_TRUE(popover->marksLightBox()->isChecked()) << "the label toggles its box";

    // Without a line layer there is no "Cut / score" row at all, rather than an empty one.
    RowFixture fillOnly({layer(LayerMode::fill, 37.9, 800.5)});
    EXPECT_EQ(fillOnly.open()->rows().size(), 1);
}

TEST(MyPresetButtons, OpeningOnAnOwnMaterialFillsItIn)
{
    RowFixture f;
    // Saved with no presets, so the two found after saving can only come from the fixture's two
    // layers. The list must still hold one entry, which shows that the same name at the same power
    // replaces.
    f.app.setMyMaterials({SavedMaterial{"Walnut", 10, true, {}}});
    f.app.setMaterial(QStringLiteral("Walnut"));
    SaveMyPresetPopover* popover = f.open();
    EXPECT_EQ(popover->nameField()->text(), "Walnut");
    EXPECT_TRUE(popover->marksLightBox()->isChecked());
    EXPECT_EQ(popover->note()->text(), "Replaces your preset with this name.");

    QTest::mouseClick(popover->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !f.row->saving(); }));
    ASSERT_EQ(f.app.myMaterials().size(), 1u);
    EXPECT_EQ(f.app.myMaterials().front().presets.size(), 2u) << "replaced with the current layer settings";
    EXPECT_TRUE(f.app.myMaterials().front().marksLight);
}

TEST(MyPresetButtons, OpeningOnABuiltInMaterialLeavesTheNameEmpty)
{
    RowFixture f;
    f.app.setMaterial(QStringLiteral("Slate"));
    SaveMyPresetPopover* popover = f.open();
    EXPECT_TRUE(popover->nameField()->text().isEmpty());
    EXPECT_TRUE(popover->marksLightBox()->isChecked()) << "Slate marks light";
    EXPECT_FALSE(popover->note()->isVisibleTo(popover));
    f.type(popover, "Slate");
    EXPECT_EQ(popover->note()->text(), "Used instead of the built-in “Slate” settings.");
    // The typed tags make this a different name from the built-in Slate, so the note goes away.
    // Plain text format keeps a typed name from being rendered as markup when the note quotes it.
    f.type(popover, "<b>Slate</b>");
    EXPECT_FALSE(popover->note()->isVisibleTo(popover));
    EXPECT_EQ(popover->note()->textFormat(), Qt::PlainText);
}

TEST(MyPresetButtons, NameOfSpacesCannotBeSaved)
{
    RowFixture f;
    SaveMyPresetPopover* popover = f.open();
    f.type(popover, "   ");
    EXPECT_FALSE(popover->saveButton()->isEnabled());
    // The disabled button alone is not enough, because Return reaches the name field by another
    // route and must be refused there too.
    QTest::keyClick(popover->nameField(), Qt::Key_Return);
    EXPECT_TRUE(f.row->saving()) << "Return neither saves nor closes";
    EXPECT_TRUE(f.app.myMaterials().empty());
}

TEST(MyPresetButtons, CancelAndEscapeCloseWithoutSaving)
{
    RowFixture f;
    SaveMyPresetPopover* popover = f.open();
    f.type(popover, "Walnut");
    QTest::mouseClick(popover->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !f.row->saving(); }));

    // Opening again in the same fixture also shows that a cancelled popover leaves the row usable.
    popover = f.open();
    f.type(popover, "Walnut");
    QTest::keyClick(popover->nameField(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !f.row->saving(); }));
    EXPECT_TRUE(f.app.myMaterials().empty());
}

TEST(MyPresetButtons, ReturnSavesTheTrimmedNameAndShowsDelete)
{
    RowFixture f;
    SaveMyPresetPopover* popover = f.open();
    f.type(popover, "  Walnut coasters ");
    QTest::keyClick(popover->nameField(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return !f.row->saving(); }));
    // Saving also selects the new material. That selection, at the current 10 W, is what brings up
    // the delete button checked next.
    EXPECT_EQ(f.app.material(), "Walnut coasters");
    EXPECT_TRUE(f.row->deleteButton()->isVisibleTo(&f.window));
}

TEST(MyPresetButtons, DeleteConfirmationActsOnTheNameChosenWhenItOpened)
{
    RowFixture f;
    // Two entries share a name and two share a power, so a deletion that matched on only one of
    // them would remove too much.
    f.app.setMyMaterials({SavedMaterial{"Walnut", 10, false, {}}, SavedMaterial{"Walnut", 5, false, {}},
                          SavedMaterial{"Cork", 10, false, {}}});
    f.app.setMaterial(QStringLiteral("Walnut"));

    QTest::mouseClick(f.row->deleteButton(), Qt::LeftButton);
    QMessageBox* box = f.row->deleteConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Delete your preset “Walnut”?");
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // Changed directly on the model while the question is open. Had the delete read the current
    // selection on confirming, it would remove Cork and keep the 10 W Walnut.
    f.app.setMaterial(QStringLiteral("Cork"));
    QPushButton* confirm = nullptr;
    for (QAbstractButton* button : box->buttons()) {
        if (box->buttonRole(button) == QMessageBox::DestructiveRole)
            confirm = qobject_cast<QPushButton*>(button);
    }
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text(), "Delete");
    // Shown in red, as every button that throws work away.
    EXPECT_TRUE(confirm->property("destructive").toBool());
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !f.row->confirmDelete(); }));

    std::vector<std::pair<QString, double>> kept;
    for (const SavedMaterial& saved : f.app.myMaterials())
        kept.emplace_back(saved.name, saved.watts);
    EXPECT_EQ(kept, (std::vector<std::pair<QString, double>>{{"Walnut", 5}, {"Cork", 10}}));
}

TEST(MyPresetButtons, DismissingTheConfirmationDeletesNothing)
{
    RowFixture f;
    f.app.setMyMaterials({SavedMaterial{"Walnut", 10, false, {}}});
    f.app.setMaterial(QStringLiteral("Walnut"));
    QTest::mouseClick(f.row->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(f.row->deleteConfirmation());
    f.row->deleteConfirmation()->reject();
    EXPECT_TRUE(waitUntil([&] { return !f.row->confirmDelete(); }));
    EXPECT_EQ(f.app.myMaterials().size(), 1u);
}

// Saving "Walnut coasters", finding it first on offer, restarting on the same settings file and
// deleting it, through the real widgets.
TEST(MyPresetButtons, SaveRestartAndDeleteThroughTheSettingsFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("defaults.json");
    test::FakeKeepAwake keepAwake;
    test::FakeActivationSource activation;
    test::FakeClock clock;
    // Declared outside the inner block, along with the fakes, because both models are given them
    // and they have to outlive each one.
    ActivationGuard guard(activation, clock);
    const std::vector<Layer> layers{layer(LayerMode::fill, 40, 3000), layer(LayerMode::line, 90, 300)};
    {
        // Declared before the model that uses it, so it is destroyed after it. The block ends the
        // first session completely before the file is opened again.
        JsonFileDefaults defaults(path);
        AppModel app(defaults, keepAwake, guard, clock);
        setUp(app, layers);
        QWidget window;
        auto* row = new MyPresetButtons(app, &window);
        window.show();
        QTest::mouseClick(row->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return row->popover() != nullptr; }));
        QTest::keyClicks(row->popover()->nameField(), "Walnut coasters");
        QTest::mouseClick(row->popover()->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !row->saving(); }));
        EXPECT_EQ(MaterialPresets::materialPresets(app).front().material, "Walnut coasters") << "offered first";
        // Forces the settings out to the file; the second session has nothing else to read the
        // preset from.
        ASSERT_TRUE(defaults.flush());
    }
    JsonFileDefaults defaults(path);
    AppModel restarted(defaults, keepAwake, guard, clock);
    // Supplies the wattage, built-ins and layers again but no own materials, so the one counted
    // next was loaded from the file.
    setUp(restarted, layers);
    ASSERT_EQ(restarted.myMaterials().size(), 1u);
    EXPECT_EQ(restarted.myMaterials().front().name, "Walnut coasters");
    EXPECT_EQ(MaterialPresets::materialPresets(restarted).front().material, "Walnut coasters");

    restarted.setMaterial(QStringLiteral("Walnut coasters"));
    QWidget window;
    auto* row = new MyPresetButtons(restarted, &window);
    window.show();
    ASSERT_TRUE(row->deleteButton()->isVisible());
    QTest::mouseClick(row->deleteButton(), Qt::LeftButton);
    ASSERT_TRUE(row->deleteConfirmation());
    for (QAbstractButton* button : row->deleteConfirmation()->buttons()) {
        if (row->deleteConfirmation()->buttonRole(button) == QMessageBox::DestructiveRole) {
            QTest::mouseClick(button, Qt::LeftButton);
            // The loop condition asks for deleteConfirmation() afresh each turn, and the click may
            // already have closed the box, so the loop must stop here.
            break;
        }
    }
    EXPECT_TRUE(waitUntil([&] { return !row->confirmDelete(); }));
    EXPECT_TRUE(restarted.myMaterials().empty());
    EXPECT_FALSE(row->deleteButton()->isVisible());
    ASSERT_TRUE(defaults.flush());
    // A fresh reader on the same path shows that the deletion reached the file and not only the
    // model's memory.
    JsonFileDefaults reread(path);
    EXPECT_TRUE(loadSavedMaterials(reread).empty());
}

} // namespace
} // namespace kc
