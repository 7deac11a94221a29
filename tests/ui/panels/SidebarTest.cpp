// The sidebar, its layer rows and its object list offscreen on a model.
#include "app/model/editing/Groups.h"
#include "app/model/editing/Selection.h"
#include "app/model/lasers/SavedMaterial.h"
#include "app/ui/editing/SheetsSection.h"
#include "app/ui/panels/LayerRow.h"
#include "app/ui/panels/ObjectList.h"
#include "app/ui/panels/SidebarView.h"
#include "LaserCore/document/DocumentJson.h"
#include "tests/ui/panels/PanelFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::focus;
using test::makeLayer;
using test::makePreset;
using test::settle;
using test::waitUntil;

JobItem picture(const QUuid& layer)
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = QStringLiteral("Photo");
    item.layerID = layer;
    item.content = ImageContent{};
    item.width = 40;
    item.height = 30;
    return item;
}

JobItem shape(const QString& name, const QUuid& layer)
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.name = name;
    item.layerID = layer;
    item.content = ShapeContent{};
    item.width = 49.9;
    item.height = 20.2;
    return item;
}

// A sidebar in a window on a 10 W laser whose machine offers Slate and Basswood.
struct SidebarFixture : test::ModelFixture {
    // Members go in reverse order and before the base, so the window, with the sidebar as its
    // child, is gone before ModelFixture is torn down.
    AppModel& app = makeModel();
    QWidget window;
    SidebarView* sidebar = nullptr;
    Layer fill = makeLayer(LayerMode::fill, "Engrave");
    Layer line = makeLayer(LayerMode::line, "Cut");
    Layer photo = makeLayer(LayerMode::image, "Photo");

    explicit SidebarFixture(bool sheetsEnabled = false)
    {
        // Written before the sidebar is built, since a test checks the sheets section straight
        // after construction, with no refresh in between.
        defaults.setBool(QStringLiteral("sheetsEnabled"), sheetsEnabled);
        app.setLaserWatts(10);
        MachineProfile profile = app.profile();
        profile.maxFeed = 6000;
        // The order matters: the picker and the preset menus list materials as they come here.
        // Slate has no line preset, and just Basswood's fill preset carries an interval of its
        // own.
        profile.materials = {makePreset("Slate", LayerMode::fill, 30, 1000),
                             makePreset("Slate", LayerMode::image, 35, 1500),
                             makePreset("Basswood", LayerMode::fill, 40, 1200, 0.07),
                             makePreset("Basswood", LayerMode::line, 90, 300),
                             makePreset("Basswood", LayerMode::image, 45, 2000)};
        app.setProfile(profile);
        Document design;
        design.layers = {fill, line, photo};
        app.setDocument(design);
        sidebar = new SidebarView(app, &window);
        window.resize(320, 900);
        window.show();
    }

    void refresh()
    {
        // Posted events run first, then the flush brings the sidebar up to date at once, so that
        // checks after refresh() need not wait for it.
        settle();
        sidebar->refresher().flush();
    }
    QStringList pickerEntries() const
    {
        QStringList entries;
        for (int i = 0; i < sidebar->materialPicker()->count(); ++i)
            entries.append(sidebar->materialPicker()->itemText(i));
        return entries;
    }
    // Plays a user's choice. QComboBox emits activated for user action and not for
    // setCurrentIndex, so the signal is sent by hand. A missing entry gives index -1, and the
    // assertion then leaves this helper but not the test that called it.
    void choose(const QString& entry)
    {
        const int index = sidebar->materialPicker()->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        sidebar->materialPicker()->setCurrentIndex(index);
        emit sidebar->materialPicker()->activated(index);
        refresh();
    }
    // isVisibleTo() asks whether the note would show if the sidebar did, so the answer doesn't
    // depend on the window itself being on screen.
    bool noteShown() const { return sidebar->marksLightNote()->isVisibleTo(sidebar); }
    // Returns a copy, so call it again after an edit. The id must belong to a layer still in the
    // document, because the lookup is dereferenced without a check.
    Layer layer(const QUuid& id) const { return *app.document().layer(id); }
};

TEST(Sidebar, PickerEntriesWithAndWithoutSavedMaterials)
{
    SidebarFixture f;
    EXPECT_EQ(f.pickerEntries(), (QStringList{"Choose…", "Slate", "Basswood"}));
    EXPECT_EQ(f.sidebar->materialPicker()->currentText(), "Choose…");
    EXPECT_EQ(f.sidebar->materialPicker()->toolTip(), SidebarView::materialHelp);

    f.app.setMyMaterials({SavedMaterial{"Slate", 10, false, {makePreset("Slate", LayerMode::fill, 20, 900)}},
                          SavedMaterial{"Walnut", 10, false, {}}, SavedMaterial{"Cork", 10.5, true, {}}});
    f.refresh();
    // The saved Slate takes the place of the machine's own entry, and Walnut is listed even
    // without presets. Cork was saved at 10.5 W, which is not the laser's 10 W, so it gets no
    // entry. A row without text parts the saved materials from the rest.
    EXPECT_EQ(f.pickerEntries(), (QStringList{"Choose…", "★ Slate", "★ Walnut", "", "Basswood"}));

    // A chosen name no entry carries shows no entry.
    f.app.setMaterial(QStringLiteral("Cork"));
    f.refresh();
    EXPECT_EQ(f.sidebar->materialPicker()->currentIndex(), -1);
}

TEST(Sidebar, MarksLightRuleAndInvertFlags)
{
    SidebarFixture f;
    Document design = f.app.document();
    // The pictures sit on different layers on purpose. Choosing a material reaches both, while a
    // preset applied to the photo layer's row reaches the first alone.
    design.items = {picture(f.photo.id), picture(f.fill.id)};
    f.app.setDocument(design);
    f.refresh();
    // Reads the flags in item order. std::get throws on other content, so the design may hold
    // nothing but pictures while this is used.
    const auto inverted = [&f] {
        std::vector<bool> flags;
        for (const JobItem& item : f.app.document().items)
            flags.push_back(std::get<ImageContent>(item.content).adjustments.invert);
        return flags;
    };

    f.choose("Slate");
    EXPECT_EQ(f.app.material(), QStringLiteral("Slate"));
    EXPECT_TRUE(f.noteShown());
    EXPECT_EQ(inverted(), (std::vector<bool>{true, true}));
    f.choose("Basswood");
    EXPECT_FALSE(f.noteShown());
    EXPECT_EQ(inverted(), (std::vector<bool>{false, false}));
    f.choose("Slate");
    f.choose("Choose…");
    EXPECT_EQ(f.app.material(), std::nullopt);
    EXPECT_FALSE(f.noteShown());
    EXPECT_EQ(inverted(), (std::vector<bool>{true, true})) << "Choose… leaves the pictures as they are";

    // A preset of a material that does not mark light clears the flags on its layer alone.
    f.sidebar->rowFor(f.photo.id)->applyPreset(makePreset("Basswood", LayerMode::image, 45, 2000));
    f.refresh();
    EXPECT_EQ(inverted(), (std::vector<bool>{false, true}));
    EXPECT_EQ(f.layer(f.photo.id).powerPercent, 45);

    // Saved materials decide first, exactly by name and power.
    struct Case {
        SavedMaterials saved;
        QString material;
        bool note;
    };
    // A saved Slate at 10 W that does not mark light overrules the built-in answer. The one at
    // 10.01 W is no match for 10 W, so the built-in answer stands. Lower-case "slate" is not known
    // as a light-marking material, and Walnut gets the note from its saved flag.
    const Case cases[] = {
        {{}, "Slate", true},
        {{SavedMaterial{"Slate", 10, false, {}}}, "Slate", false},
        {{SavedMaterial{"Slate", 10.01, false, {}}}, "Slate", true},
        {{}, "slate", false},
        {{SavedMaterial{"Walnut", 10, true, {}}}, "Walnut", true},
    };
    for (const Case& c : cases) {
        f.app.setMyMaterials(c.saved);
        f.app.setMaterial(c.material);
        f.refresh();
        EXPECT_EQ(f.noteShown(), c.note) << c.material.toStdString();
    }
}

TEST(Sidebar, GuideEntrySheetsHintAndDeleteLayer)
{
    SidebarFixture f;
    struct Case {
        LayerMode mode;
        QString name;
        bool enabled;
    };
    // A line layer named exactly "Guide" disables the entry; a fill layer of that name or a
    // different case does not. The last case has to be one that leaves the entry enabled, because
    // it is triggered right after the loop.
    for (const Case& c : {Case{LayerMode::line, "Guide", false}, Case{LayerMode::fill, "Guide", true},
                          Case{LayerMode::line, "guide", true}}) {
        Document design = f.app.document();
        design.layers = {f.fill, makeLayer(c.mode, c.name)};
        f.app.setDocument(design);
        f.refresh();
        EXPECT_EQ(f.sidebar->guideEntry()->isEnabled(), c.enabled) << c.name.toStdString();
    }
    f.sidebar->guideEntry()->trigger();
    f.refresh();
    EXPECT_EQ(f.app.document().layers.back().name, "Guide");
    EXPECT_FALSE(f.sidebar->guideEntry()->isEnabled());

    // Sheets: shown for a stack, or always when switched on.
    struct Sheets {
        bool enabled;
        std::optional<int> count;
        bool shown;
    };
    // With the setting off, a count of 1 is enough to show the section, while no count and a count
    // of 0 are not. With the setting on, the count makes no difference.
    for (const Sheets& c : {Sheets{false, std::nullopt, false}, Sheets{false, 0, false}, Sheets{false, 1, true},
                            Sheets{true, std::nullopt, true}, Sheets{true, 0, true}}) {
        EXPECT_EQ(SidebarView::showsSheets(c.enabled, c.count), c.shown);
    }
    EXPECT_FALSE(f.sidebar->sheetsSection()->isVisibleTo(f.sidebar));
    Document stacked = f.app.document();
    stacked.sheetCount = 2;
    f.app.setDocument(stacked);
    f.refresh();
    EXPECT_TRUE(f.sidebar->sheetsSection()->isVisibleTo(f.sidebar));
    SidebarFixture enabled(true);
    EXPECT_TRUE(enabled.sidebar->sheetsSection()->isVisibleTo(enabled.sidebar));

    // Hint while the design is empty.
    EXPECT_TRUE(f.sidebar->hint()->isVisibleTo(f.sidebar));
    EXPECT_EQ(f.sidebar->hint()->text(), "Use + to add text, a photo or a shape.");
    Document one = f.app.document();
    one.items = {shape("A", f.fill.id)};
    f.app.setDocument(one);
    f.refresh();
    EXPECT_FALSE(f.sidebar->hint()->isVisibleTo(f.sidebar));

    // "Delete layer", disabled on the last layer.
    const QUuid first = f.app.document().layers.front().id;
    // The caller takes ownership of the menu, so it is held in a unique_ptr.
    std::unique_ptr<QMenu> menu(f.sidebar->layerMenu(first));
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().front()->text(), "Delete layer");
    EXPECT_TRUE(menu->actions().front()->isEnabled());
    menu->actions().front()->trigger();
    f.refresh();
    EXPECT_FALSE(f.app.document().layer(first));
    EXPECT_FALSE(f.sidebar->rowFor(first));
    // The menu is made anew on each pass because the front layer changes with every deletion. The
    // temporary unique_ptr lives to the end of the statement, so the menu outlasts trigger().
    while (f.app.document().layers.size() > 1) {
        std::unique_ptr<QMenu>(f.sidebar->layerMenu(f.app.document().layers.front().id))->actions().front()->trigger();
        f.refresh();
    }
    std::unique_ptr<QMenu> last(f.sidebar->layerMenu(f.app.document().layers.front().id));
    EXPECT_FALSE(last->actions().front()->isEnabled());
}

TEST(Sidebar, ADeletedLayersRowReadsItsCopyAndIgnoresEdits)
{
    SidebarFixture f;
    // The pointer is fetched while the layer still exists. From the setDocument() below to the end
    // of the test no refresh may run, as it would remove the row this points to.
    LayerRow* row = f.sidebar->rowFor(f.line.id);
    Document without = f.app.document();
    // Index 1 is the "Cut" layer, since the fixture lays out fill, line and photo in that order.
    without.layers.erase(without.layers.begin() + 1);
    f.app.setDocument(without);
    // Before the refresh removes it, the row is still drawn.
    const Document before = f.app.document();
    row->setShowAdvanced(true);
    row->airAssistBox()->click();
    // Comparing whole documents catches a write to any other layer too, not just a return of the
    // deleted one.
    EXPECT_EQ(f.app.document(), before);
    EXPECT_EQ(row->nameLabel()->text(), "Cut");
}

TEST(LayerRow, ControlsPerKindOfLayer)
{
    SidebarFixture f;
    Document design = f.app.document();
    Layer guide = makeLayer(LayerMode::line, "Guide");
    // The trailing space makes this an ordinary line layer, as the name is compared without
    // trimming.
    Layer notGuide = makeLayer(LayerMode::line, "Guide ");
    Layer threshold = makeLayer(LayerMode::image, "Dots");
    threshold.dither = DitherMethod::threshold;
    design.layers = {f.fill, f.line, f.photo, guide, notGuide, threshold};
    f.app.setDocument(design);
    f.refresh();
    struct Case {
        QUuid layer;
        // Some columns answer for two controls: scan for the angle picker and the cross-hatch box,
        // air for the air assist and pause boxes. values is checked on the power field.
        bool guideCaption, values, detail, presets, more, scan, threshold, both, air;
    };
    // The guide row shows its caption and none of the other controls, even with the advanced
    // section asked for. Scan controls belong to fill layers, both to fill and image layers, and
    // the threshold line to the image layer whose dither is threshold.
    const Case cases[] = {
        {f.line.id, false, true, false, true, true, false, false, false, true},
        {guide.id, true, false, false, false, false, false, false, false, false},
        {notGuide.id, false, true, false, true, true, false, false, false, true},
        {f.fill.id, false, true, true, true, true, true, false, true, true},
        {f.photo.id, false, true, true, true, true, false, false, true, true},
        {threshold.id, false, true, true, true, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        LayerRow* row = f.sidebar->rowFor(c.layer);
        ASSERT_TRUE(row);
        // Opened on every row, so that a control found hidden is hidden because of the kind of
        // layer and not because the section is closed.
        row->setShowAdvanced(true);
        const auto shown = [row](QWidget* w) { return w->isVisibleTo(row); };
        const std::string name = row->nameLabel()->text().toStdString();
        EXPECT_EQ(shown(row->guideCaption()), c.guideCaption) << name;
        EXPECT_EQ(shown(row->powerField()), c.values) << name;
        EXPECT_EQ(shown(row->detailPicker()), c.detail) << name;
        EXPECT_EQ(shown(row->presetMenuButton()), c.presets) << name;
        EXPECT_EQ(shown(row->moreButton()), c.more) << name;
        EXPECT_EQ(shown(row->scanAnglePicker()), c.scan) << name;
        EXPECT_EQ(shown(row->crossHatchBox()), c.scan) << name;
        EXPECT_EQ(shown(row->thresholdLine()), c.threshold) << name;
        EXPECT_EQ(shown(row->bidirectionalBox()), c.both) << name;
        EXPECT_EQ(shown(row->airAssistBox()), c.air) << name;
        EXPECT_EQ(shown(row->pauseAfterBox()), c.air) << name;
    }
    EXPECT_EQ(f.sidebar->rowFor(guide.id)->guideCaption()->text(), "Shows on the bed to line things up. Never burns.");
    // The button reads "Less" because the loop above left this row's advanced section open.
    EXPECT_EQ(f.sidebar->rowFor(f.line.id)->moreButton()->text(), "Less");
}

TEST(LayerRow, PresetTitlesAndApplying)
{
    SidebarFixture f;
    LayerRow* row = f.sidebar->rowFor(f.fill.id);
    QStringList titles;
    for (QAction* action : row->presetMenuButton()->menu()->actions())
        titles.append(action->text());
    // Just the two fill presets of the five in the profile are offered on a fill layer. The titles
    // carry power and speed but not the interval.
    EXPECT_EQ(titles, (QStringList{"Slate — 30% @ 1000", "Basswood — 40% @ 1200"}));
    row->presetMenuButton()->menu()->actions().at(0)->trigger();
    f.refresh();
    // 0.1 is the interval a new layer starts with, as makeLayer() sets none. Slate's preset brings
    // no interval, so it must not reset this, whereas Basswood's replaces it with 0.07 below.
    EXPECT_EQ(f.layer(f.fill.id).lineInterval, 0.1) << "a preset without an interval keeps the layer's";
    EXPECT_EQ(f.layer(f.fill.id).powerPercent, 30);
    row->presetMenuButton()->menu()->actions().at(1)->trigger();
    f.refresh();
    EXPECT_EQ(f.layer(f.fill.id).lineInterval, 0.07);
    EXPECT_EQ(row->detailPicker()->selected(), 2) << "the detail picker follows";
}

TEST(LayerRow, DetailAndCustomLinesPerInch)
{
    SidebarFixture f;
    LayerRow* row = f.sidebar->rowFor(f.fill.id);
    struct Case {
        double interval;
        std::optional<int> segment;
        bool caption;
    };
    // 0.1004 still counts as the 0.1 segment and 0.1006 does not, so the tolerance lies between
    // 0.0004 and 0.0006. Outside it no segment is selected and the custom caption appears.
    for (const Case& c : {Case{0.1, 1, false}, Case{0.1004, 1, false}, Case{0.1006, std::nullopt, true}}) {
        Layer changed = f.layer(f.fill.id);
        changed.lineInterval = c.interval;
        Document design = f.app.document();
        design.layers[0] = changed;
        f.app.setDocument(design);
        f.refresh();
        EXPECT_EQ(row->detailPicker()->selected(), c.segment) << c.interval;
        EXPECT_EQ(row->customCaption()->isVisibleTo(row), c.caption) << c.interval;
    }
    // The interval left by the last case gives 25.4 / 0.1006 = 252.48 lines per inch, rounded to
    // 252.
    EXPECT_EQ(row->customCaption()->text(), "Custom: 252 lines per inch");

    row->detailPicker()->segment(0)->click();
    f.refresh();
    EXPECT_EQ(f.layer(f.fill.id).lineInterval, 0.15);
    row->customButton()->click();
    ASSERT_TRUE(waitUntil([&] { return row->showCustomDetail(); }));
    // The custom field starts from the layer's current interval: 25.4 / 0.15 = 169.33, shown as
    // 169.
    EXPECT_EQ(row->customLPI(), 169);
    EXPECT_EQ(row->customField()->text(), "169");

    struct Typed {
        QString text;
        double interval;
        QString preview;
    };
    // The preview follows the typed number, while the stored interval is held to 50 to 1000 lines
    // per inch. 300 gives 25.4 / 300, stored as 0.0847 and previewed as 0.085. 1200 previews 0.021
    // but stores 25.4 / 1000 = 0.0254, and 40 previews 0.635 but stores 25.4 / 50 = 0.508.
    // Unreadable text keeps the layer's interval, so the last three cases rely on the 0.508 left
    // by "40" and must come after it.
    for (const Typed& c : {Typed{"300", 0.0847, "= 0.085 mm apart"}, Typed{"1200", 0.0254, "= 0.021 mm apart"},
                           Typed{"40", 0.508, "= 0.635 mm apart"}, Typed{"inf", 0.508, "= 0.508 mm apart"},
                           Typed{"nan", 0.508, "= 0.508 mm apart"}, Typed{"abc", 0.508, "= 0.508 mm apart"}}) {
        // Return closes the custom detail, so it is opened again for each case. The focus arrives
        // later through the event loop and has to be waited for.
        row->openCustomDetail();
        ASSERT_TRUE(waitUntil([&] { return row->customField()->hasFocus(); }));
        row->customField()->selectAll();
        QTest::keyClicks(row->customField(), c.text);
        EXPECT_EQ(row->customPreview()->text(), c.preview) << c.text.toStdString();
        QTest::keyClick(row->customField(), Qt::Key_Return);
        f.refresh();
        EXPECT_EQ(f.layer(f.fill.id).lineInterval, c.interval) << c.text.toStdString();
        EXPECT_FALSE(row->showCustomDetail());
    }
}

TEST(LayerRow, RenameCommitsDefaultsAndEscapes)
{
    SidebarFixture f;
    LayerRow* row = f.sidebar->rowFor(f.fill.id);
    struct Case {
        QString typed;
        QString name;
    };
    // A name of blanks leaves "Engrave" in place, and blanks around a real name are cut off. The
    // second case starts from the name the first one left.
    for (const Case& c : {Case{"   ", "Engrave"}, Case{"  Top  ", "Top"}}) {
        row->startRename();
        ASSERT_TRUE(waitUntil([&] { return row->nameField()->hasFocus(); }));
        row->nameField()->selectAll();
        QTest::keyClicks(row->nameField(), c.typed);
        QTest::keyClick(row->nameField(), Qt::Key_Return);
        f.refresh();
        EXPECT_EQ(f.layer(f.fill.id).name, c.name);
        EXPECT_FALSE(row->renaming());
    }
    // Focus moving away commits.
    row->startRename();
    ASSERT_TRUE(waitUntil([&] { return row->nameField()->hasFocus(); }));
    row->nameField()->selectAll();
    QTest::keyClicks(row->nameField(), "Lid");
    ASSERT_TRUE(focus(f.sidebar->rowFor(f.line.id)->powerField()->field()));
    f.refresh();
    EXPECT_EQ(f.layer(f.fill.id).name, "Lid");
    // Escape keeps the name, and the next rename starts from it.
    row->startRename();
    ASSERT_TRUE(waitUntil([&] { return row->nameField()->hasFocus(); }));
    row->nameField()->selectAll();
    QTest::keyClicks(row->nameField(), "Abandoned");
    QTest::keyClick(row->nameField(), Qt::Key_Escape);
    f.refresh();
    EXPECT_EQ(f.layer(f.fill.id).name, "Lid");
    EXPECT_FALSE(row->nameField()->isVisibleTo(row));
    // The text is there as soon as startRename() returns, so no wait for the focus is needed to
    // read it. The abandoned text must not turn up again.
    row->startRename();
    EXPECT_EQ(row->nameField()->text(), "Lid");
    row->cancelRename();

    // An unnamed layer offers its mode's name.
    Document design = f.app.document();
    // Index 1 is the line layer. Its mode's name stands in on the label and is also the text a
    // rename starts from.
    design.layers[1].name.clear();
    f.app.setDocument(design);
    f.refresh();
    EXPECT_EQ(f.sidebar->rowFor(f.line.id)->nameLabel()->text(), "Cut / score");
    f.sidebar->rowFor(f.line.id)->startRename();
    EXPECT_EQ(f.sidebar->rowFor(f.line.id)->nameField()->text(), "Cut / score");
}

TEST(LayerRow, SpeedIsHeldWithinTheMachine)
{
    SidebarFixture f;
    LayerRow* row = f.sidebar->rowFor(f.fill.id);
    // 9000 is held to the profile's maxFeed of 6000, and 50 is raised to the lower bound of 100.
    for (const auto& [typed, stored] : {std::pair{"9000", 6000.0}, std::pair{"50", 100.0}}) {
        ASSERT_TRUE(focus(row->speedField()->field()));
        row->speedField()->field()->selectAll();
        QTest::keyClicks(row->speedField()->field(), typed);
        QTest::keyClick(row->speedField()->field(), Qt::Key_Return);
        f.refresh();
        EXPECT_EQ(f.layer(f.fill.id).speed, stored) << typed;
    }
    // A slower machine leaves stored speeds as they are until edited.
    MachineProfile slow = f.app.profile();
    slow.maxFeed = 3000;
    f.app.setProfile(slow);
    Document design = f.app.document();
    design.layers[0].speed = 5000;
    f.app.setDocument(design);
    f.refresh();
    // 5000 is above the new maximum of 3000, yet it is neither shown nor stored any lower: the
    // limit applies when a speed is typed, not when one is displayed.
    EXPECT_EQ(row->speedField()->field()->text(), "5000");
    EXPECT_EQ(f.layer(f.fill.id).speed, 5000);
}

TEST(Refresh, TypingIntoALayerKeepsFocusCaretAndOtherRowsState)
{
    SidebarFixture f;
    LayerRow* row = f.sidebar->rowFor(f.fill.id);
    LayerRow* other = f.sidebar->rowFor(f.photo.id);
    other->setShowAdvanced(true);
    QLineEdit* speed = row->speedField()->field();
    ASSERT_TRUE(focus(speed));
    speed->selectAll();
    std::vector<double> stored;
    for (const char c : {'1', '2', '0', '0'}) {
        QTest::keyClick(speed, c);
        // A refresh after each key is the hard case: the model holds 100 while the text reads "1"
        // or "12". Rebuilding the row here would lose the focus and leave row and speed pointing
        // at widgets that are gone.
        f.refresh();
        stored.push_back(f.layer(f.fill.id).speed);
        EXPECT_TRUE(speed->hasFocus());
        EXPECT_EQ(speed->cursorPosition(), speed->text().size());
        EXPECT_EQ(f.sidebar->rowFor(f.fill.id), row) << "the row is kept, not rebuilt";
    }
    // 1 and 12 are below the lower bound and stored as 100. From 120 on the typed number is stored
    // as it is.
    EXPECT_EQ(stored, (std::vector<double>{100, 100, 120, 1200}));
    EXPECT_EQ(speed->text(), "1200");

    // Adding a layer keeps the other rows and their open sections.
    f.sidebar->addLayerButton()->menu()->actions().at(0)->trigger();
    f.refresh();
    EXPECT_EQ(f.sidebar->rowCount(), 4);
    // The same pointer as before shows that the photo row was kept, and with it the advanced
    // section opened at the start.
    EXPECT_EQ(f.sidebar->rowFor(f.photo.id), other);
    EXPECT_TRUE(other->showAdvanced());
    EXPECT_TRUE(other->advancedSection()->isVisibleTo(other));
}

// A design of as many layers as a design may hold shows at once: rows are built as they come into
// view, a batch at a turn of the event loop, not one for every layer.
TEST(Sidebar, ManyLayersGetTheirRowsAsTheyComeIntoView)
{
    SidebarFixture f;
    Document design;
    for (qsizetype index = 0; index < DocumentJson::Limits{}.maximumLayers; ++index)
        design.layers.push_back(makeLayer(LayerMode::line, QStringLiteral("Cut %1").arg(index)));
    f.app.setDocument(design);
    f.refresh();
    // rowCount() counts the rows built, not the layers in the design, so it stops at firstRows
    // here.
    EXPECT_EQ(f.sidebar->rowCount(), SidebarView::firstRows);
    // The index pair marks the exact boundary: the last row of the first batch exists and the one
    // after it does not.
    EXPECT_NE(f.sidebar->rowFor(design.layers[SidebarView::firstRows - 1].id), nullptr);
    EXPECT_EQ(f.sidebar->rowFor(design.layers[SidebarView::firstRows].id), nullptr);
    QScrollBar* scroll = f.sidebar->verticalScrollBar();
    // Room is kept for layers whose rows are not built yet, so the scroll range goes well beyond
    // the rows that exist.
    EXPECT_GT(scroll->maximum(), SidebarView::firstRows * 100) << "the scroll bar tells the length of the list";

    // The room below the last row built scrolls into view.
    QWidget* lastBuilt = f.sidebar->rowFrame(design.layers[SidebarView::firstRows - 1].id);
    // Maps the bottom edge of the last built row into the coordinates of the scrolled content.
    // Scrolling there brings the empty room below it into view, which is what asks for more rows.
    scroll->setValue(lastBuilt->mapTo(f.sidebar->widget(), QPoint(0, lastBuilt->height())).y());
    EXPECT_TRUE(waitUntil([&] { return f.sidebar->rowCount() > SidebarView::firstRows; }));
    EXPECT_NE(f.sidebar->rowFor(design.layers[SidebarView::firstRows].id), nullptr);
    f.refresh();
    EXPECT_LT(f.sidebar->rowCount(), int(design.layers.size())) << "rows out of view stay unbuilt";

    // Fewer layers again: the rows of the layers gone go.
    design.layers.resize(2);
    f.app.setDocument(design);
    f.refresh();
    EXPECT_EQ(f.sidebar->rowCount(), 2);
    // Either outcome will do: the scroll bar is hidden, or its range has shrunk along with the
    // list.
    EXPECT_FALSE(scroll->isVisible() && scroll->maximum() > SidebarView::firstRows * 100);
}

// --- Object list ---

struct ListFixture : SidebarFixture {
    // Adds four shapes to the sidebar's design, with B and D in one group. While the group is
    // closed the rows are A, the group and C, so row numbers and item numbers differ: C is item 2
    // and row 2, but row 1 stands for items 1 and 3.
    QUuid group = QUuid::createUuid();
    ListFixture()
    {
        Document design = app.document();
        for (const char* name : {"A", "B", "C", "D"})
            design.items.push_back(shape(QString::fromLatin1(name), fill.id));
        // The members are not neighbours in the document, so the tests also cover a group that
        // gathers items from different places. It is listed where its first member stands.
        design.items[1].groupID = group;
        design.items[3].groupID = group;
        app.setDocument(design);
        refresh();
    }
    ObjectList* list() const { return sidebar->objectList(); }
    QUuid id(int i) const { return app.document().items[std::size_t(i)].id; }
    // Finds a row by its id text, because row numbers shift when a group opens. Gives -1 when the
    // row is not listed, and that must not be passed on to click().
    int rowOf(const QString& rowID) const
    {
        for (int i = 0; i < int(list()->rows().size()); ++i) {
            if (list()->rows()[std::size_t(i)].id() == rowID)
                return i;
        }
        return -1;
    }
    // Builds the id from a Row of the default kind with the item's key, so it goes through the
    // same id() as the list's own rows.
    QString itemRow(int item) const
    {
        ObjectListRows::Row row;
        row.key = id(item);
        return row.id();
    }
    QString groupRow() const
    {
        ObjectListRows::Row row;
        row.kind = ObjectListRows::Row::Kind::group;
        row.key = group;
        return row.id();
    }
    // Clicks a row, its eye or its chevron, then refreshes; eye wins if both are set. Eye and
    // chevron are hit in their centre, a plain row click 40 pixels to the right of the row's
    // centre. The rectangles are taken from the list as it is laid out at that moment.
    void click(int row, Qt::KeyboardModifiers modifiers = {}, bool eye = false, bool chevron = false)
    {
        const QRect area = eye ? list()->eyeRect(row) : chevron ? list()->disclosureRect(row) : list()->rowRect(row);
        QTest::mouseClick(list(), Qt::LeftButton, modifiers, area.center() + QPoint(eye || chevron ? 0 : 40, 0));
        refresh();
    }
    QStringList menu(int row)
    {
        std::unique_ptr<QMenu> made(list()->menuFor(row));
        QStringList titles;
        for (QAction* action : made->actions())
            titles.append(action->text());
        return titles;
    }
};

TEST(ObjectList, RowsOpenAndClose)
{
    ListFixture f;
    EXPECT_EQ(f.list()->rows().size(), 3u);
    f.click(f.rowOf(f.groupRow()), {}, false, true);
    // Opening adds the two members to the three rows, giving A, the group, B, D and C. Row 2 is
    // then B, which is indented under its group.
    EXPECT_EQ(f.list()->rows().size(), 5u);
    EXPECT_TRUE(f.list()->rows()[2].indented);
    EXPECT_EQ(f.list()->toolTipAt(f.list()->disclosureRect(1).center()), "Hide what's in this group");
    f.click(f.rowOf(f.groupRow()), {}, false, true);
    EXPECT_EQ(f.list()->rows().size(), 3u);
    EXPECT_EQ(f.list()->toolTipAt(f.list()->disclosureRect(1).center()), "Show what's in this group");
}

TEST(ObjectList, APaintOrClickBeforeTheRefreshShowsTheRowsOfTheNewDesign)
{
    ListFixture f;
    // Taken while three rows exist. After the design shrinks to one item, the same point lies
    // below the last row.
    const QPoint thirdRow = f.list()->rowRect(2).center() + QPoint(40, 0);
    const QUuid first = f.id(0);
    // One item left, in a list of its own length, before the list's refresh has run.
    Document design = f.app.document();
    design.items = {design.items.front()};
    f.app.setDocument(design);
    // grab() paints at once, without a turn of the event loop, so the list has to catch up with
    // the new design by itself.
    f.list()->grab();
    EXPECT_EQ(f.list()->rows().size(), 1u);
    // Sent through QTest directly, because click() refreshes afterwards and the second click would
    // then no longer come before the refresh.
    QTest::mouseClick(f.list(), Qt::LeftButton, {}, thirdRow);
    EXPECT_TRUE(Selection::selectedIDs(f.app).isEmpty()) << "a click below the only row selects nothing";
    QTest::mouseClick(f.list(), Qt::LeftButton, {}, f.list()->rowRect(0).center() + QPoint(40, 0));
    EXPECT_EQ(f.app.selection(), first);
}

TEST(ObjectList, EyesOfItemsAndOfPartlyHiddenGroups)
{
    ListFixture f;
    f.click(0, {}, true);
    EXPECT_TRUE(f.app.document().items[0].hidden);
    EXPECT_EQ(f.list()->toolTipAt(f.list()->eyeRect(0).center()), "Hidden: not shown and not burned. Click to show.");
    Document design = f.app.document();
    // Hides B but not D. A group with one visible member still offers to hide, so the first click
    // below hides both and the second shows both.
    design.items[1].hidden = true;
    f.app.setDocument(design);
    f.refresh();
    EXPECT_EQ(f.list()->toolTipAt(f.list()->eyeRect(1).center()), "Click to hide (it won't burn while hidden)");
    f.click(1, {}, true);
    EXPECT_TRUE(f.app.document().items[1].hidden && f.app.document().items[3].hidden) << "a partly hidden group hides whole";
    f.click(1, {}, true);
    EXPECT_FALSE(f.app.document().items[1].hidden || f.app.document().items[3].hidden);
}

TEST(ObjectList, ClicksWithAndWithoutModifiers)
{
    ListFixture f;
    struct Case {
        ItemIDs before;
        std::optional<QUuid> primaryBefore;
        Qt::KeyboardModifiers modifiers;
        ItemIDs after;
        std::optional<QUuid> primaryAfter;
    };
    const QUuid a = f.id(0), c = f.id(2);
    // The click lands on A each time. Without a modifier it replaces the selection; Shift and Ctrl
    // both toggle A. Adding A makes it the primary item in place of C, and taking away the last
    // item leaves no primary.
    const Case cases[] = {
        {{c}, c, {}, {a}, a},
        {{a}, a, Qt::ShiftModifier, {}, std::nullopt},
        {{a}, a, Qt::ControlModifier, {}, std::nullopt},
        {{c}, c, Qt::ShiftModifier, {a, c}, a},
        {{c}, c, Qt::ControlModifier, {a, c}, a},
    };
    for (const Case& k : cases) {
        Selection(f.app).selectItems(k.before, k.primaryBefore);
        f.refresh();
        f.click(0, k.modifiers);
        EXPECT_EQ(Selection::selectedIDs(f.app), k.after);
        EXPECT_EQ(f.app.selection(), k.primaryAfter);
    }
    // A group row selects every member, hidden ones too, whatever keys are held.
    Document design = f.app.document();
    design.items[3].hidden = true;
    f.app.setDocument(design);
    f.refresh();
    // A and C are still selected from the last case. With Shift held the group's members replace
    // them instead of joining them, and the first member, B, becomes the primary item.
    f.click(1, Qt::ShiftModifier);
    EXPECT_EQ(Selection::selectedIDs(f.app), (ItemIDs{f.id(1), f.id(3)}));
    EXPECT_EQ(f.app.selection(), f.id(1));
}

TEST(ObjectList, TheThreeMenus)
{
    ListFixture f;
    EXPECT_EQ(f.menu(1), (QStringList{"Select group", "Rename…", "Ungroup", "Delete group"}));
    Selection(f.app).selectItems({f.id(0), f.id(2)}, f.id(0));
    f.refresh();
    // Neither A nor C is in a group, so there is no "Ungroup" here. It appears below once B and D
    // are selected as well, and the titles then count 3 items although the selection covers just
    // two rows.
    EXPECT_EQ(f.menu(0), (QStringList{"Duplicate 2 objects", "Group", "Delete 2 objects"}));
    Selection(f.app).selectItems({f.id(0), f.id(1), f.id(3)}, f.id(0));
    f.refresh();
    EXPECT_EQ(f.menu(0), (QStringList{"Duplicate 3 objects", "Group", "Ungroup", "Delete 3 objects"}));

    // An item outside a selection of several gets the one-item menu; its Delete removes it alone.
    Selection(f.app).selectItems({f.id(0), f.id(1), f.id(3)}, f.id(0));
    f.refresh();
    const QUuid c = f.id(2);
    const int row = f.rowOf(f.itemRow(2));
    EXPECT_EQ(f.menu(row), (QStringList{"Rename…", "Duplicate", "Delete"}));
    std::unique_ptr<QMenu> menu(f.list()->menuFor(row));
    // Index 2 is "Delete" in the titles checked above. It acts on C, the item the menu was opened
    // on, and not on the three that are selected.
    menu->actions().at(2)->trigger();
    f.refresh();
    EXPECT_EQ(f.app.document().items.size(), 3u);
    EXPECT_FALSE(std::any_of(f.app.document().items.begin(), f.app.document().items.end(),
                             [&c](const JobItem& item) { return item.id == c; }));
    // A, B and D are still in the design, but deleting C has cleared their selection.
    EXPECT_TRUE(Selection::selectedIDs(f.app).isEmpty());
}

TEST(ObjectList, RenamesBlankNamesAndAnItemAdded)
{
    ListFixture f;
    // Renames a row as a user would and takes the name with Return. The row is a row number, not
    // an item number. The assertion inside leaves this lambda alone, so the checks after a failed
    // call still run.
    const auto rename = [&f](int row, const QString& typed) {
        f.list()->startRename(f.list()->rows()[std::size_t(row)]);
        ASSERT_TRUE(waitUntil([&] { return f.list()->renameField()->hasFocus(); }));
        f.list()->renameField()->selectAll();
        QTest::keyClicks(f.list()->renameField(), typed);
        QTest::keyClick(f.list()->renameField(), Qt::Key_Return);
        f.refresh();
    };
    rename(0, "   ");
    EXPECT_EQ(f.app.document().items[0].name, "A");
    rename(0, "  Lid  ");
    EXPECT_EQ(f.app.document().items[0].name, "Lid");
    // Row 1 is the group, so the name goes to the group and its members keep theirs.
    rename(1, "Feet");
    EXPECT_EQ(f.app.document().groupName(f.group), "Feet");
    f.list()->startRename(f.list()->rows()[1]);
    EXPECT_EQ(f.list()->renameField()->text(), "Feet");
    f.list()->cancelRename();
    // Blanks mean something else for a group than for an item. An item keeps its old name, while a
    // group loses its own and is shown by its count as "Group of 2".
    rename(1, "  ");
    EXPECT_EQ(f.app.document().groupName(f.group), std::nullopt);
    EXPECT_EQ(Groups::groupName(f.app, f.group), "Group of 2");

    // A rename survives an item being added meanwhile.
    f.list()->startRename(f.list()->rows()[2]);
    ASSERT_TRUE(waitUntil([&] { return f.list()->renameField()->hasFocus(); }));
    f.list()->renameField()->selectAll();
    QTest::keyClicks(f.list()->renameField(), "Wh");
    // E is added at the end while "Wh" stands in the field, so C keeps its place as item 2 and row
    // 2.
    Document design = f.app.document();
    design.items.push_back(shape("E", f.fill.id));
    f.app.setDocument(design);
    f.refresh();
    // The refresh must leave the focus, the typed text and the caret alone. The rest of the word
    // is typed into the same edit and completes "Wheel".
    EXPECT_TRUE(f.list()->renameField()->hasFocus());
    QTest::keyClicks(f.list()->renameField(), "eel");
    QTest::keyClick(f.list()->renameField(), Qt::Key_Return);
    f.refresh();
    EXPECT_EQ(f.app.document().items[2].name, "Wheel");
    // A, the closed group, C and the added E, under their present names.
    EXPECT_EQ(f.list()->rows().size(), 4u);
}

} // namespace
} // namespace kc
