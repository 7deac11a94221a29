// The inspector's photo section, offscreen on a model.
#include "app/model/core/AppModel.h"
#include "app/model/photo/PhotoAdjustments.h"
#include "app/ui/photo/InspectorPhotoSection.h"
#include "tests/model/photo/PhotoFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::PhotoFixture;
using test::photoItem;
using test::photoPNG;

// The section is built on the fixture's model and never shown, so the tests ask isHidden() about
// single controls; isVisible() would be false for all of them.
struct PhotoSectionTest : PhotoFixture, ::testing::Test {
    JobItem photo = photoItem(photoPNG(40, 20), 10, 20, 40, 20);
    InspectorPhotoSection section{app};
};

TEST_F(PhotoSectionTest, ARunningRemovalDisablesItsRowAndShowsTheStatus)
{
    selectOnly(photo);
    app.setRemovingBackground(true);
    app.setBackgroundStatus(QStringLiteral("Downloading the background remover… 40%"));
    EXPECT_FALSE(section.backgroundSwitch()->isEnabled());
    EXPECT_FALSE(section.backgroundSpinner()->isHidden());
    // Only the background row is locked while the removal runs; the laser-ready switch beside it
    // stays usable.
    EXPECT_TRUE(section.laserReadySwitch()->isEnabled());
    EXPECT_FALSE(section.statusLabel()->isHidden());
    EXPECT_EQ(section.statusLabel()->text(), "Downloading the background remover… 40%");
    app.setBackgroundStatus(std::nullopt);
    app.setRemovingBackground(false);
    EXPECT_TRUE(section.statusLabel()->isHidden());
    EXPECT_TRUE(section.backgroundSwitch()->isEnabled());
}

TEST_F(PhotoSectionTest, MaskStyleAndGammaFollowTheItemAndItsLayer)
{
    selectOnly(photo);
    EXPECT_TRUE(section.removeMaskButton()->isHidden());
    EXPECT_FALSE(section.stylePicker()->isHidden());
    // The lowest position of slider 2 stands for gamma 0.2. Comparing the whole struct also proves
    // that the other adjustments kept their defaults.
    section.slider(2)->setValue(0);
    ImageAdjustments expected;
    expected.gamma = 0.2;
    EXPECT_EQ(PhotoAdjustments::selectedAdjustments(app), expected);

    // A fresh ID matches no existing layer, so there is no style to pick and the picker must hide.
    photo.layerID = QUuid::createUuid();
    Polyline clip;
    clip.points = {{0, 0}, {1, 0}, {1, 1}};
    clip.closed = true;
    photo.clip = std::vector<Polyline>{clip};
    // The photo here is the test's own copy; its new clip and layer reach the section only when it
    // is put into the document again.
    selectOnly(photo);
    EXPECT_FALSE(section.removeMaskButton()->isHidden());
    EXPECT_TRUE(section.stylePicker()->isHidden());
}

TEST_F(PhotoSectionTest, InvertWritesTheCurrentItemNotTheOneDrawn)
{
    selectOnly(photo);
    // A finished cut-out replaces the picture without the section drawing in between.
    {
        // With the model's signals blocked, the section is not told of the new picture and still
        // holds the 40 × 20 one. The block ends with this scope, before the click.
        const QSignalBlocker quiet(&app);
        JobItem changed = only();
        std::get<ImageContent>(changed.content).data = photoPNG(10, 10);
        Document document = app.document();
        document.items[0] = changed;
        app.setDocument(document);
    }
    section.invertSwitch()->click();
    EXPECT_TRUE(std::get<ImageContent>(only().content).adjustments.invert);
    // Writing back the item as last drawn would bring the 40 × 20 picture back; the 10 × 10 one
    // survives only if the click starts from the current document.
    EXPECT_EQ(std::get<ImageContent>(only().content).data, photoPNG(10, 10));
}

TEST_F(PhotoSectionTest, CropAsksForTheSheet)
{
    selectOnly(photo);
    section.cropButton()->click();
    EXPECT_EQ(app.croppingPhotoID(), photo.id);
}

} // namespace
} // namespace kc
