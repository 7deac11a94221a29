// The photo bar, its adjustment sliders and "Mask to shape", offscreen on a model, pressed through
// their real controls.
#include "LaserCore/document/Shapes.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/photo/PhotoAdjustments.h"
#include "app/ui/editing/DesignBar.h"
#include "app/ui/editing/DesignBarParts.h"
#include "app/ui/photo/PhotoAdjustSliders.h"
#include "app/ui/photo/PhotoBarTools.h"
#include "tests/model/photo/PhotoFixture.h"
#include "tests/ui/photo/BarTitles.h"
#include "tests/support/WaitUntil.h"

#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace kc {
namespace {

using test::PhotoFixture;
using test::photoItem;
using test::photoPNG;
using test::titleOf;

// The More menu's entry with that title, a submenu's included.
QAction* entryTitled(QMenu& menu, const QString& title)
{
    // Only the menu's own entries are searched. A submenu is found by its title, but the entries
    // inside it are not.
    for (QAction* action : menu.actions()) {
        if (action->text() == title)
            return action;
    }
    // Null is a valid answer here: tests use it to check that an entry is absent.
    return nullptr;
}

// Layout requests are posted events, so after a resize the geometry is stale until they are
// delivered. Only that kind is sent, to every receiver, and the rounds repeat because laying out
// one widget can post a request for another.
void laidOut()
{
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

struct PhotoBarTest : PhotoFixture, ::testing::Test {
    // A threshold layer with a known value, for the style and threshold tests. The photo is not on
    // it until a test sets its layerID and passes withDots().
    Layer dots = [] {
        Layer layer = test::makeLayer(QStringLiteral("Dots"), LayerMode::image);
        layer.dither = DitherMethod::threshold;
        layer.threshold = 128;
        return layer;
    }();
    JobItem photo = photoItem(photoPNG(40, 20), 10, 20, 40, 20);
    BarRow row;

    PhotoBarTest()
    {
        // The expected texts, such as "1.00", need a decimal point whatever the machine's locale.
        // The default locale is process-wide, so it is set before the row is built.
        QLocale::setDefault(QLocale::c());
        PhotoBarTools::build(row, app);
        // The row is the connection's context, so the connection ends when the row is destroyed.
        // Thanks to it the tests can change the model and read the controls without a refresh of
        // their own.
        QObject::connect(&app, &AppModel::changed, &row, [this] { row.refresh(app); });
    }

    // Finds a control by its object name, not its title, and returns null if the name or the
    // widget type does not match.
    template <typename Widget>
    Widget* named(const char* name) const
    {
        return row.findChild<Widget*>(QString::fromLatin1(name));
    }

    // Refreshes explicitly as well, so the row is up to date on return without relying on the
    // signal.
    void show(const JobItem& item, std::vector<Layer> layers)
    {
        selectOnly(item, std::move(layers));
        row.refresh(app);
    }

    std::vector<Layer> withDots() const
    {
        std::vector<Layer> layers = Document::defaultLayers();
        layers.push_back(dots);
        return layers;
    }
};

TEST_F(PhotoBarTest, TheMaskButtonAndTheHintTakeTurns)
{
    Polyline clip;
    clip.points = {{0, 0}, {1, 0}, {1, 1}};
    clip.closed = true;
    photo.clip = std::vector<Polyline>{clip};
    show(photo, Document::defaultLayers());
    // The row itself is not shown in this test, so isVisible() would be false throughout.
    // isVisibleTo asks whether the control would appear if the row did.
    EXPECT_TRUE(named<BarButton>("removeMask")->isVisibleTo(&row));
    EXPECT_FALSE(named<QLabel>("maskHint")->isVisibleTo(&row));

    QTest::mouseClick(named<BarButton>("removeMask"), Qt::LeftButton);
    EXPECT_FALSE(only().clip);
    EXPECT_FALSE(named<BarButton>("removeMask")->isVisibleTo(&row));
    EXPECT_TRUE(named<QLabel>("maskHint")->isVisibleTo(&row));
}

TEST_F(PhotoBarTest, ABusyRemovalShowsTheSpinnerAndTakesNoClicks)
{
    show(photo, Document::defaultLayers());
    auto* background = named<PhotoToggle>("removeBackground");
    app.setRemovingBackground(true);
    EXPECT_TRUE(background->isBusy());
    EXPECT_FALSE(background->isEnabled());
    // A click on the disabled toggle must reach nothing: no edit may start while the removal runs.
    QTest::mouseClick(background, Qt::LeftButton);
    EXPECT_TRUE(app.photoEdits().isEmpty());
    app.setRemovingBackground(false);
    EXPECT_FALSE(background->isBusy());
    EXPECT_TRUE(background->isEnabled());
    EXPECT_FALSE(background->isOn());
}

TEST_F(PhotoBarTest, InvertTwiceReturnsToTheFirstState)
{
    show(photo, Document::defaultLayers());
    auto* invert = named<PhotoToggle>("invert");
    QTest::mouseClick(invert, Qt::LeftButton);
    EXPECT_TRUE(std::get<ImageContent>(only().content).adjustments.invert);
    EXPECT_TRUE(invert->isOn());
    QTest::mouseClick(invert, Qt::LeftButton);
    // Compared with a default struct, so the second click must leave no trace in the other
    // adjustments either.
    EXPECT_EQ(std::get<ImageContent>(only().content).adjustments, ImageAdjustments());
    EXPECT_FALSE(invert->isOn());
}

TEST_F(PhotoBarTest, TheStyleMenuEditsTheLayerAndShowsStuckiWithoutOne)
{
    photo.layerID = dots.id;
    show(photo, withDots());
    auto* style = named<QToolButton>("style");
    EXPECT_EQ(style->text(), "Style: Threshold");
    // The action is kept and triggered again further down, after the row has been refreshed for
    // another layer, so the test also relies on the menu keeping its actions across refreshes.
    QAction* halftone = nullptr;
    for (QAction* action : style->menu()->actions())
        if (action->text() == "Halftone")
            halftone = action;
    ASSERT_TRUE(halftone);
    halftone->trigger();
    EXPECT_EQ(app.document().layer(dots.id)->dither, DitherMethod::halftone);
    EXPECT_EQ(style->text(), "Style: Halftone");
    EXPECT_TRUE(halftone->isChecked());

    // With an ID of no layer the button names no style, yet the menu ticks Stucki alone. Entries
    // that cannot be checked are left out of the comparison.
    photo.layerID = QUuid::createUuid();
    show(photo, withDots());
    EXPECT_EQ(style->text(), "Style: ");
    for (QAction* action : style->menu()->actions()) {
        if (action->isCheckable()) {
            EXPECT_EQ(action->isChecked(), action->text() == "Stucki") << action->text().toStdString();
        }
    }
    const Document before = app.document();
    // There is no layer to write to, so picking a style must leave the document exactly as it was.
    halftone->trigger();
    EXPECT_EQ(app.document(), before);
}

TEST_F(PhotoBarTest, PreviewIsTheDesignsSwitch)
{
    show(photo, Document::defaultLayers());
    auto* preview = named<QCheckBox>("preview");
    EXPECT_TRUE(preview->isChecked());
    preview->click();
    EXPECT_FALSE(app.showBurnPreview());
}

TEST_F(PhotoBarTest, AdjustOpensThePopupAndItsClosingReleasesTheButton)
{
    show(photo, Document::defaultLayers());
    // Really shown here, as the popup is asked for its true visibility below.
    row.show();
    auto* adjust = named<BarButton>("adjust");
    QTest::mouseClick(adjust, Qt::LeftButton);
    EXPECT_TRUE(adjust->isChecked());
    QFrame* popup = PhotoBarTools::adjustPopup(row);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    popup->hide(); // as a click elsewhere does
    EXPECT_FALSE(adjust->isChecked());
}

TEST_F(PhotoBarTest, MaskToShapeIsOfferedForAPictureWithAShape)
{
    // This row is separate from the fixture's and not connected to the model, so it needs a
    // refresh by hand after each change of selection.
    BarRow selectionRow;
    PhotoBarTools::buildSelectionMask(selectionRow, app);
    JobItem circle = item(15, 22, 10, 10);
    circle.content = ShapeContent{Shapes::ellipse(1, 1, 24)};
    design({photo, circle});
    Selection(app).selectItems({photo.id}, photo.id);
    selectionRow.refresh(app);
    auto* mask = selectionRow.findChild<BarButton*>(QStringLiteral("maskToShape"));
    EXPECT_FALSE(mask->isVisibleTo(&selectionRow));
    // The same two items stay in the document throughout; it is selecting the circle along with
    // the photo that brings the button up.
    Selection(app).selectItems({photo.id, circle.id}, photo.id);
    selectionRow.refresh(app);
    ASSERT_TRUE(mask->isVisibleTo(&selectionRow));
    QTest::mouseClick(mask, Qt::LeftButton);
    EXPECT_TRUE(app.document().items.at(0).clip);
}

TEST_F(PhotoBarTest, SlidersShowNeutralValuesAndReachTheirBoundsExactly)
{
    photo.layerID = dots.id;
    show(photo, withDots());
    PhotoAdjustSliders sliders(app);
    QStringList values;
    for (int index = 0; index < 4; ++index)
        values << sliders.valueLabel(index)->text();
    // Gamma is the odd one out: its neutral value is 1.00, the others' is 0.00.
    EXPECT_EQ(values, QStringList({"0.00", "0.00", "1.00", "0.00"}));
    EXPECT_FALSE(sliders.resetButton()->isEnabled());

    struct Case {
        int row;
        int position;
        double ImageAdjustments::*field;
        double stored;
    };
    // Brightness spans 2000 steps from -1 to 1 and gamma 2800 steps from 0.2 to 3, which makes
    // 0.001 a step: 0.2 + 2800 × 0.001 = 3. The stored values are compared with EXPECT_EQ, so a
    // bound that is off by a rounding error fails.
    const Case cases[] = {
        {0, 0, &ImageAdjustments::brightness, -1.0},
        {0, 2000, &ImageAdjustments::brightness, 1.0},
        {2, 0, &ImageAdjustments::gamma, 0.2},
        {2, 2800, &ImageAdjustments::gamma, 3.0},
        {3, 0, &ImageAdjustments::sharpen, 0.0},
    };
    // The cases build on one another on the same photo. Gamma is last set to 3, which the label
    // check after the loop depends on.
    for (const Case& c : cases) {
        sliders.slider(c.row)->setValue(c.position);
        EXPECT_EQ(PhotoAdjustments::selectedAdjustments(app).value().*c.field, c.stored) << c.row << ' ' << c.position;
    }
    EXPECT_TRUE(sliders.resetButton()->isEnabled());
    EXPECT_EQ(sliders.valueLabel(2)->text(), "3.00");

    ASSERT_TRUE(sliders.showsThreshold());
    EXPECT_EQ(sliders.thresholdValue()->text(), "128");
    // Unlike the four adjustments, the threshold is written to the layer, not to the photo.
    sliders.thresholdSlider()->setValue(200);
    EXPECT_EQ(app.document().layer(dots.id)->threshold, 200);

    QTest::mouseClick(sliders.resetButton(), Qt::LeftButton);
    EXPECT_EQ(PhotoAdjustments::selectedAdjustments(app), ImageAdjustments());
    EXPECT_FALSE(sliders.resetButton()->isEnabled());

    // Moving the photo to a default layer must hide the threshold again. The sliders get no
    // refresh call, so they have to follow the model themselves.
    photo.layerID = Document::defaultLayers().at(2).id;
    show(photo, withDots());
    EXPECT_FALSE(sliders.showsThreshold());
}

// The design bar with the photo tools, as the application makes it.
struct PhotoDesignBarTest : PhotoBarTest {
    // Plugs the photo tools into the parts that design bars are made from. The fixture's
    // constructor runs before the test body, so they are in place when a test creates its bar.
    PhotoDesignBarTest()
    {
        DesignBar::parts().pictureTools = &PhotoBarTools::build;
        DesignBar::parts().selectionMask = &PhotoBarTools::buildSelectionMask;
    }

    BarRow& pictures(DesignBar& bar) const { return bar.itemRow(DesignBar::ItemKind::picture); }

    // The controls of the row that its rules show, on the row or in its More menu, from left to
    // right.
    static QList<QWidget*> rowControls(BarRow& row)
    {
        QList<QWidget*> made;
        // Controls moved into More are no longer visible in the row but are still its children, so
        // they are recognised by this list.
        const QList<QWidget*> moved = row.movedControls();
        for (QWidget* control : row.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Skips the More button, which is no tool, and child widgets that are windows of their
            // own, such as a popup.
            if (control == row.moreButton() || control->isWindow())
                continue;
            if (control->isVisibleTo(&row) || moved.contains(control))
                made.append(control);
        }
        return made;
    }

    // Titles of the row's controls in order, whether shown or moved. Dividers and other controls
    // without a title drop out, so equal lists mean that no tool got lost.
    static QStringList tools(BarRow& row)
    {
        QStringList made;
        for (QWidget* control : rowControls(row)) {
            if (!titleOf(control).isEmpty())
                made.append(titleOf(control));
        }
        return made;
    }
};

TEST_F(PhotoDesignBarTest, ANarrowBarShowsIconsAloneThenMovesItsLastToolsIntoMore)
{
    show(photo, Document::defaultLayers());
    DesignBar bar(app, false);
    // Wide enough for every tool, so the list taken below is the complete one that each narrower
    // width is held against.
    bar.resize(3000, DesignBar::rowHeight);
    bar.show();
    BarRow& row = pictures(bar);
    ASSERT_EQ(&bar.currentRow(), &row);
    const QStringList everything = tools(row);
    // The row's full width plus 20 is the narrowest bar that shows every title; the cases below
    // step just under it.
    const int full = row.fullWidth() + 20;
    DesignBar unshown(app, true);
    EXPECT_EQ(unshown.sizeHint().width(), full) << "a floating bar asks for its room before it is shown";

    // Works at any width because a button that shows only its icon still keeps its title in
    // text().
    auto button = [&row](const char* title) {
        for (BarButton* made : row.findChildren<BarButton*>()) {
            if (made->text() == QLatin1String(title))
                return made;
        }
        // The cast gives both returns the same type, which a lambda without a declared return type
        // needs.
        return static_cast<BarButton*>(nullptr);
    };
    struct Case {
        int width;
        bool firstIconOnly; // Crop, at the row's start
        bool lastIconOnly;  // Same layer, at its end
        bool more;
    };
    // Narrowing and widening again: each width lays the row out afresh.
    const Case cases[] = {
        {full, false, false, false}, {full - 1, false, true, false}, {320, true, true, true},
        {120, true, true, true},     {full + 200, false, false, false},
    };
    for (const Case& c : cases) {
        bar.resize(c.width, DesignBar::rowHeight);
        // Without this the checks would read the layout of the previous width.
        laidOut();
        EXPECT_EQ(row.isCompact(), c.lastIconOnly) << c.width;
        EXPECT_EQ(button("Crop")->compact(), c.firstIconOnly) << c.width;
        EXPECT_EQ(button("Same layer")->compact(), c.lastIconOnly) << c.width;
        // Once the title is off the button, the tooltip has to carry it, as a first line above the
        // description.
        EXPECT_EQ(button("Same layer")->toolTip(),
                  c.lastIconOnly ? "Same layer\nSelect everything on the same layer" : "Select everything on the same layer");
        EXPECT_EQ(row.moreButton()->isVisibleTo(&row), c.more) << c.width;
        EXPECT_EQ(row.movedControls().isEmpty(), !c.more) << c.width;
        // The hint must not follow the current width: at 120 it is still the full one, so the bar
        // can get its titles back.
        EXPECT_EQ(bar.sizeHint().width(), full) << "the bar asks for the room of every title";
        for (QWidget* control : row.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (control->isVisibleTo(&row)) {
                // Maps the control's right edge into the bar's coordinates and holds it against
                // the bar's width.
                EXPECT_LE(control->mapTo(&bar, QPoint(control->width(), 0)).x(), c.width)
                    << c.width << ' ' << titleOf(control).toStdString() << " lies past the bar's end";
            }
        }
        EXPECT_EQ(tools(row), everything) << c.width << ": no tool is dropped";
        const QList<QWidget*> controls = rowControls(row);
        const QList<QWidget*> moved = row.movedControls();
        // With 10 controls of which 3 moved, mid(7) has to equal the moved list, and the last one
        // shown is at index 6.
        EXPECT_EQ(controls.mid(controls.size() - moved.size()), moved) << c.width << ": the last ones move, in order";
        // If every control has moved, the index is -1 and value() gives null; the cast then yields
        // null too and the check passes.
        const QWidget* lastShown = controls.value(controls.size() - moved.size() - 1);
        EXPECT_FALSE(c.more && dynamic_cast<const BarDivider*>(lastShown)) << "no divider stands in front of More";
    }
}

TEST_F(PhotoDesignBarTest, TheMoreMenuActsAsTheToolsAndShowsTheirStates)
{
    Polyline clip;
    clip.points = {{0, 0}, {1, 0}, {1, 1}};
    clip.closed = true;
    photo.clip = std::vector<Polyline>{clip};
    // Inverted and masked from the start, so the menu has a ticked entry to show and offers
    // "Remove mask" instead of the hint.
    std::get<ImageContent>(photo.content).adjustments.invert = true;
    show(photo, Document::defaultLayers());
    DesignBar bar(app, false);
    // Too narrow for the tools, which forces them into the More menu.
    bar.resize(80, DesignBar::rowHeight);
    bar.show();
    laidOut();
    BarRow& row = pictures(bar);
    ASSERT_TRUE(row.moreButton()->isVisible());

    QMenu* menu = row.moreMenu();
    QAction* invert = entryTitled(*menu, QStringLiteral("Invert"));
    ASSERT_TRUE(invert);
    EXPECT_TRUE(invert->isCheckable());
    EXPECT_TRUE(invert->isChecked());
    EXPECT_EQ(invert->toolTip(), "Burn the light parts instead (slate, black tiles, anodized aluminium)");
    QAction* style = entryTitled(*menu, QStringLiteral("Style: Stucki"));
    ASSERT_TRUE(style && style->menu());
    const QList<QAction*> styles = style->menu()->actions();
    // Counts just the entries that can be ticked, the eight styles; whatever else the submenu
    // holds is left out.
    EXPECT_EQ(std::count_if(styles.begin(), styles.end(), [](QAction* action) { return action->isCheckable(); }), 8);
    ASSERT_TRUE(entryTitled(*menu, QStringLiteral("Trace")));
    EXPECT_FALSE(entryTitled(*menu, QStringLiteral("Mask: select with a shape")));

    invert->trigger();
    EXPECT_FALSE(std::get<ImageContent>(only().content).adjustments.invert);
    // The menu is asked for anew after each change instead of reusing the earlier pointers, so the
    // entries read are those of the current state.
    EXPECT_FALSE(entryTitled(*row.moreMenu(), QStringLiteral("Invert"))->isChecked());

    app.setRemovingBackground(true);
    EXPECT_FALSE(entryTitled(*row.moreMenu(), QStringLiteral("Remove background"))->isEnabled());
    app.setRemovingBackground(false);

    // The mask's button gives way to the hint while both are in the menu.
    entryTitled(*row.moreMenu(), QStringLiteral("Remove mask"))->trigger();
    EXPECT_FALSE(only().clip);
    menu = row.moreMenu();
    EXPECT_FALSE(entryTitled(*menu, QStringLiteral("Remove mask")));
    QAction* hint = entryTitled(*menu, QStringLiteral("Mask: select with a shape"));
    ASSERT_TRUE(hint);
    // The hint is plain information, so in the menu it appears as an entry that cannot be chosen.
    EXPECT_FALSE(hint->isEnabled());

    entryTitled(*menu, QStringLiteral("Adjust"))->trigger();
    QFrame* popup = PhotoBarTools::adjustPopup(row);
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    // The lower left corner of the More button on the screen. The popup may open up to 4 pixels
    // from it, counted across and down together.
    const QPoint belowMore = row.moreButton()->mapToGlobal(QPoint(0, row.moreButton()->height()));
    EXPECT_LE((popup->pos() - belowMore).manhattanLength(), 4)
        << "the popup opens below the More button, not at the hidden Adjust button";
    popup->hide();
}

// Three model switches are set in a row and no refresh is called: the bar itself has to pick up
// each change, in both directions for the two busy states.
TEST_F(PhotoDesignBarTest, TheBarFollowsTheBusyStatesAndThePreviewSwitch)
{
    show(photo, Document::defaultLayers());
    DesignBar bar(app, false);
    bar.resize(3000, DesignBar::rowHeight);
    bar.show();
    BarRow& row = pictures(bar);
    auto* background = row.findChild<PhotoToggle*>(QStringLiteral("removeBackground"));
    auto* laserReady = row.findChild<PhotoToggle*>(QStringLiteral("laserReady"));
    auto* preview = row.findChild<QCheckBox*>(QStringLiteral("preview"));
    app.setRemovingBackground(true);
    // The enhancing state belongs to the laser-ready toggle, the removal to the background one;
    // both can be busy at the same time.
    app.setEnhancingPhoto(true);
    app.setShowBurnPreview(false);
    EXPECT_TRUE(background->isBusy());
    EXPECT_TRUE(laserReady->isBusy());
    EXPECT_FALSE(preview->isChecked());
    app.setRemovingBackground(false);
    app.setEnhancingPhoto(false);
    EXPECT_FALSE(background->isBusy());
    EXPECT_FALSE(laserReady->isBusy());
}

} // namespace
} // namespace kc
