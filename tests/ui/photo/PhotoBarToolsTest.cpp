// The photo bar, its adjustment sliders and "Mask to shape", offscreen on a model, pressed through
// their real controls.
#include "LaserCore/document/Shapes.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/photo/PhotoAdjustments.h"
#include "app/ui/editing/DesignBarParts.h"
#include "app/ui/photo/PhotoAdjustSliders.h"
#include "app/ui/photo/PhotoBarTools.h"
#include "tests/model/photo/PhotoFixture.h"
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

namespace kc {
namespace {

using test::PhotoFixture;
using test::photoItem;
using test::photoPNG;

struct PhotoBarTest : PhotoFixture, ::testing::Test {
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
        QLocale::setDefault(QLocale::c());
        PhotoBarTools::build(row, app);
        QObject::connect(&app, &AppModel::changed, &row, [this] { row.refresh(app); });
    }

    template <typename Widget>
    Widget* named(const char* name) const
    {
        return row.findChild<Widget*>(QString::fromLatin1(name));
    }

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
    EXPECT_EQ(std::get<ImageContent>(only().content).adjustments, ImageAdjustments());
    EXPECT_FALSE(invert->isOn());
}

TEST_F(PhotoBarTest, TheStyleMenuEditsTheLayerAndShowsStuckiWithoutOne)
{
    photo.layerID = dots.id;
    show(photo, withDots());
    auto* style = named<QToolButton>("style");
    EXPECT_EQ(style->text(), "Style: Threshold");
    QAction* halftone = nullptr;
    for (QAction* action : style->menu()->actions())
        if (action->text() == "Halftone")
            halftone = action;
    ASSERT_TRUE(halftone);
    halftone->trigger();
    EXPECT_EQ(app.document().layer(dots.id)->dither, DitherMethod::halftone);
    EXPECT_EQ(style->text(), "Style: Halftone");
    EXPECT_TRUE(halftone->isChecked());

    photo.layerID = QUuid::createUuid();
    show(photo, withDots());
    EXPECT_EQ(style->text(), "Style: ");
    for (QAction* action : style->menu()->actions()) {
        if (action->isCheckable()) {
            EXPECT_EQ(action->isChecked(), action->text() == "Stucki") << action->text().toStdString();
        }
    }
    const Document before = app.document();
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
    BarRow selectionRow;
    PhotoBarTools::buildSelectionMask(selectionRow, app);
    JobItem circle = item(15, 22, 10, 10);
    circle.content = ShapeContent{Shapes::ellipse(1, 1, 24)};
    design({photo, circle});
    Selection(app).selectItems({photo.id}, photo.id);
    selectionRow.refresh(app);
    auto* mask = selectionRow.findChild<BarButton*>(QStringLiteral("maskToShape"));
    EXPECT_FALSE(mask->isVisibleTo(&selectionRow));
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
    EXPECT_EQ(values, QStringList({"0.00", "0.00", "1.00", "0.00"}));
    EXPECT_FALSE(sliders.resetButton()->isEnabled());

    struct Case {
        int row;
        int position;
        double ImageAdjustments::*field;
        double stored;
    };
    const Case cases[] = {
        {0, 0, &ImageAdjustments::brightness, -1.0},
        {0, 2000, &ImageAdjustments::brightness, 1.0},
        {2, 0, &ImageAdjustments::gamma, 0.2},
        {2, 2800, &ImageAdjustments::gamma, 3.0},
        {3, 0, &ImageAdjustments::sharpen, 0.0},
    };
    for (const Case& c : cases) {
        sliders.slider(c.row)->setValue(c.position);
        EXPECT_EQ(PhotoAdjustments::selectedAdjustments(app).value().*c.field, c.stored) << c.row << ' ' << c.position;
    }
    EXPECT_TRUE(sliders.resetButton()->isEnabled());
    EXPECT_EQ(sliders.valueLabel(2)->text(), "3.00");

    ASSERT_TRUE(sliders.showsThreshold());
    EXPECT_EQ(sliders.thresholdValue()->text(), "128");
    sliders.thresholdSlider()->setValue(200);
    EXPECT_EQ(app.document().layer(dots.id)->threshold, 200);

    QTest::mouseClick(sliders.resetButton(), Qt::LeftButton);
    EXPECT_EQ(PhotoAdjustments::selectedAdjustments(app), ImageAdjustments());
    EXPECT_FALSE(sliders.resetButton()->isEnabled());

    photo.layerID = Document::defaultLayers().at(2).id;
    show(photo, withDots());
    EXPECT_FALSE(sliders.showsThreshold());
}

} // namespace
} // namespace kc
