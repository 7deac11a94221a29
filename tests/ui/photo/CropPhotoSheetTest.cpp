// The crop sheet over a window, opened through the model and closed every way, with drags of its
// grips synthesised on the picture area.
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/ui/photo/CropPhotoSheet.h"
#include "app/ui/shell/PresentationHost.h"
#include "tests/model/photo/PhotoFixture.h"
#include "tests/support/WaitUntil.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kc {
namespace {

using Handle = CropBox::Handle;
using test::PhotoFixture;
using test::photoItem;
using test::photoPNG;

// Plays one whole drag in the area's own coordinates: press at from, a single move to the target,
// release there. Press and release are rounded to whole pixels while the move keeps its fractions,
// so a crop box that results is exact only to about a pixel.
void drag(CropArea* area, QPointF from, QPointF to)
{
    QTest::mousePress(area, Qt::LeftButton, {}, from.toPoint());
    // The move names no button of its own, since a move changes none, but lists the left one as
    // held. sendEvent delivers it before returning, which keeps it between the press and the
    // release.
    QMouseEvent move(QEvent::MouseMove, to, area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, {}, to.toPoint());
}

struct CropSheetTest : PhotoFixture, ::testing::Test {
    // Members are built in the order declared and destroyed in reverse. The host takes the window
    // in its initialiser, so it must stay below it, and it is gone before the window is.
    QWidget window;
    PresentationHost host{app, window};
    JobItem photo = photoItem(photoPNG(200, 100), 10, 20, 200, 100);

    CropSheetTest()
    {
        window.resize(900, 700);
        window.show();
        CropPhotoSheet::addTo(host, app);
        host.start();
    }

    // A dialog that is closed but still a child of the window is skipped, so null means that no
    // sheet is on screen.
    QDialog* sheet() const
    {
        for (QDialog* dialog : window.findChildren<QDialog*>())
            if (dialog->isVisible())
                return dialog;
        return nullptr;
    }

    // Looks the view up afresh at each call, so it turns null as soon as the sheet is hidden.
    CropPhotoView* view() const { return sheet() ? sheet()->findChild<CropPhotoView*>() : nullptr; }

    void open()
    {
        app.setCroppingPhotoID(photo.id);
        // Setting the ID is only a request; the sheet may come up in a later turn of the event
        // loop, so the view is waited for.
        ASSERT_TRUE(test::waitUntil([&] { return view() != nullptr; }));
    }
};

TEST_F(CropSheetTest, EveryWayOfClosingClearsTheCroppedID)
{
    selectOnly(photo);
    const std::function<void(CropPhotoView*)> closings[] = {
        [](CropPhotoView* v) { QTest::keyClick(v->window(), Qt::Key_Escape); },
        [](CropPhotoView* v) { QTest::mouseClick(v->cancelButton(), Qt::LeftButton); },
        [](CropPhotoView* v) { v->window()->close(); },
    };
    for (const auto& close : closings) {
        open();
        close(view());
        // Both conditions must hold before the next round: with the old sheet still visible,
        // open() would find its view at once and test nothing new.
        ASSERT_TRUE(test::waitUntil([&] { return !app.croppingPhotoID() && !sheet(); }));
        EXPECT_EQ(std::get<ImageContent>(only().content).data, std::get<ImageContent>(photo.content).data);
    }
}

TEST_F(CropSheetTest, AnIdOfNoItemOpensNothing)
{
    selectOnly(photo);
    app.setCroppingPhotoID(QUuid::createUuid());
    // There is no change to wait for when nothing should happen, so the event loop runs for 20 ms
    // to give a sheet the chance to appear.
    QTest::qWait(20);
    EXPECT_EQ(sheet(), nullptr);
}

TEST_F(CropSheetTest, ACornerDragThenReturnCropsTheItemAloneAndCloses)
{
    JobItem other = photoItem(photoPNG(20, 20), 300, 20, 20, 20, QStringLiteral("Cat"));
    design({photo, other});
    // Both photos are selected, so the check on the selection below can tell that cropping narrows
    // it to the cropped photo.
    Selection(app).selectItems({photo.id, other.id}, photo.id);
    open();
    CropPhotoView* crop = view();
    EXPECT_FALSE(crop->cropButton()->isEnabled());
    EXPECT_EQ(crop->keptLabel()->text(), "Keeps 200 mm × 100 mm");
    EXPECT_TRUE(crop->noteLabel()->isHidden());

    CropArea* area = crop->area();
    const QPointF corner = area->gripCentre(Handle::bottomRight);
    // Pulling the bottom right corner back by half the displayed picture halves both sides of the
    // box, from 1 to 0.5. The 200 mm wide item then ends up 200 × 0.5 = 100 mm wide.
    drag(area, corner, corner - QPointF(area->display().width() / 2, area->display().height() / 2));
    EXPECT_NEAR(crop->crop().box().width, 0.5, 0.01);
    EXPECT_NEAR(crop->crop().box().height, 0.5, 0.01);
    EXPECT_FALSE(crop->crop().dragging());
    ASSERT_TRUE(crop->cropButton()->isEnabled());

    QTest::keyClick(sheet(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return !app.croppingPhotoID() && !sheet(); }));
    EXPECT_EQ(Selection::selectedIDs(app), ItemIDs{photo.id});
    EXPECT_NEAR(app.document().items.at(0).width, 100, 1);
}

TEST_F(CropSheetTest, EdgesShowOnlyWhileFreeAndResetWholesTheBox)
{
    selectOnly(photo);
    open();
    CropPhotoView* crop = view();
    CropArea* area = crop->area();
    const QPointF leftEdge = area->gripCentre(Handle::left);
    EXPECT_EQ(area->handleAt(leftEdge), Handle::left);
    drag(area, leftEdge, leftEdge + QPointF(100, 0));
    EXPECT_GT(crop->crop().box().x, 0.1);

    crop->shapePicker()->setCurrentIndex(1); // Square
    // With a fixed shape the edge grips no longer count: the point where the left grip sits now
    // moves the whole box, while the corners still resize it.
    EXPECT_EQ(area->handleAt(area->gripCentre(Handle::left)), Handle::move);
    EXPECT_EQ(area->handleAt(area->gripCentre(Handle::topLeft)), Handle::topLeft);
    QTest::mouseClick(crop->resetButton(), Qt::LeftButton);
    EXPECT_TRUE(crop->crop().isWhole());
    EXPECT_EQ(crop->shapePicker()->currentIndex(), 0);
    EXPECT_FALSE(crop->cropButton()->isEnabled());
}

TEST_F(CropSheetTest, ATurnedItemShowsTheNote)
{
    const struct {
        double rotation;
        bool note;
    } cases[] = {{90, true}, {-90, true}, {0, false}, {360, false}};
    for (const auto& c : cases) {
        JobItem turned = photo;
        turned.rotation = c.rotation;
        // The view is built directly, without a sheet, and never shown. isHidden() still works
        // because it tells whether the label itself was hidden, not whether it is on screen.
        CropPhotoView crop(app, turned, {});
        EXPECT_EQ(!crop.noteLabel()->isHidden(), c.note) << c.rotation;
    }
}

} // namespace
} // namespace kc
