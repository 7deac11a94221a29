// What the canvas draws where it matters for the user's trust: each picture as itself.
#include "tests/ui/canvas/CanvasFixture.h"

#include "app/ui/canvas/CanvasViews.h"
#include "tests/support/BandedPicture.h"
#include "tests/support/CutShortPicture.h"
#include "tests/support/EventLoop.h"


namespace kc {
namespace {

TEST(CanvasDrawing, PicturesOfEqualSizeDrawAsThemselves)
{
    test::CanvasFixture f;
    JobItem red = f.item(20, 20, 40, 40);
    red.layerID = Document::defaultLayers()[2].id;
    red.content = ImageContent{test::bandedPicture(Qt::red), {}};
    JobItem blue = red;
    blue.id = QUuid::createUuid();
    blue.x = 100;
    blue.content = ImageContent{test::bandedPicture(Qt::blue), {}};
    ASSERT_EQ(std::get<ImageContent>(red.content).data.size(), std::get<ImageContent>(blue.content).data.size());
    // A shape drawn before them, so that the pictures follow another item's drawing.
    f.design({f.item(150, 150, 20, 20), red, blue});

    QImage drawn = f.canvas.grab().toImage();
    const auto colourNearTop = [&](const JobItem& item) {
        // Just inside the picture's back edge, in the middle.
        const QPointF point = f.canvas.mapping().viewPoint({item.x + item.width / 2, item.y + item.height - 2});
        return drawn.pixelColor((point * f.canvas.devicePixelRatioF()).toPoint());
    };
    EXPECT_NE(colourNearTop(f.itemAt(1)), QColor(Qt::red)) << "the first pass draws a stand-in, never decodes";
    // Decoded pictures arrive from the workers and bring a new pass.
    EXPECT_TRUE(test::pumpUntil([&] {
        drawn = f.canvas.grab().toImage();
        return colourNearTop(f.itemAt(1)) == QColor(Qt::red) && colourNearTop(f.itemAt(2)) == QColor(Qt::blue);
    }));
}

// A picture too large to decode, or one whose bytes do not decode (saved cut short), is shown
// crossed out over a stand-in, never left blank.
TEST(CanvasDrawing, PicturesThatCannotBeShownAreCrossedOut)
{
    QByteArray gif = QByteArray("GIF89a\x80\x3E\x80\x3E\x00\x00\x00\x2C\x00\x00\x00\x00\x80\x3E\x80\x3E\x00\x08\x0A", 25);
    gif += QByteArray(10, '\x00');
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"too large", gif},
        {"PNG cut short", test::cutShortPicture("PNG")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::CanvasFixture f;
        JobItem picture = f.item(20, 20, 60, 60);
        picture.layerID = Document::defaultLayers()[2].id;
        picture.content = ImageContent{c.data, {}};
        f.design({picture});
        const BedMapping map = f.canvas.mapping();
        const double ratio = f.canvas.devicePixelRatioF();
        QImage drawn;
        const auto colourAt = [&](Point2 bedPoint) {
            return drawn.pixelColor((map.viewPoint(bedPoint) * ratio).toPoint());
        };
        const QColor bed = f.canvas.palette().color(QPalette::Base);
        // The box's diagonals pass through (72.5, 72.5); (66.5, 72.5) lies off them and away from
        // the caption. Half millimetres keep the points off the bed's grid.
        ASSERT_TRUE(test::pumpUntil([&] {
            drawn = f.canvas.grab().toImage();
            return colourAt({72.5, 72.5}) != colourAt({66.5, 72.5});
        })) << "no cross was drawn";
        EXPECT_NE(colourAt({66.5, 72.5}), bed) << "the stand-in covers the picture's place";
        EXPECT_EQ(colourAt({92.5, 72.5}), bed) << "nothing outside it";
    }
}

// A picture shows as itself until its burn preview is rendered, then as its dots; with the
// preview switch off, as itself again.
TEST(CanvasDrawing, PicturesAreDrawnAsTheyWillBurnOnceTheirPreviewArrives)
{
    test::CanvasFixture f;
    CanvasViews::showBurnPreviews(f.canvas, f.app);
    JobItem red = f.item(20, 20, 40, 40);
    red.layerID = Document::defaultLayers()[2].id;
    red.content = ImageContent{test::bandedPicture(Qt::red), {}};
    const auto colourNearTop = [&] {
        const QImage drawn = f.canvas.grab().toImage();
        const QPointF point = f.canvas.mapping().viewPoint({red.x + red.width / 2, red.y + red.height - 2});
        return drawn.pixelColor((point * f.canvas.devicePixelRatioF()).toPoint());
    };
    // The picture itself is decoded first, so that it is there while the preview renders.
    f.app.setShowBurnPreview(false);
    f.design({red});
    ASSERT_TRUE(test::pumpUntil([&] { return colourNearTop() == QColor(Qt::red); }));
    f.app.setShowBurnPreview(true);

    EXPECT_EQ(colourNearTop(), QColor(Qt::red)) << "drawn plain while the preview renders";
    ASSERT_TRUE(test::pumpUntil([&] { return !f.app.burnPreviews().isEmpty(); }));
    const QColor dots = colourNearTop();
    EXPECT_NE(dots, QColor(Qt::red));
    EXPECT_LT(std::abs(dots.red() - dots.blue()), 120)
        << "dark dots or the material between them, not the red picture: " << dots.name().toStdString();

    f.app.setShowBurnPreview(false);
    EXPECT_EQ(colourNearTop(), QColor(Qt::red));
}

TEST(CanvasDrawing, ItemsKeepTheirSizeAsTheZoomChanges)
{
    test::CanvasFixture f;
    f.design({f.item(100, 100, 20, 20)});
    const QColor bed = f.canvas.palette().color(QPalette::Base);
    for (const double zoom : {1.0, 1.06, 1.12, 2.0}) {
        f.canvas.setZoom(zoom);
        const QImage drawn = f.canvas.grab().toImage();
        const double ratio = f.canvas.devicePixelRatioF();
        const BedMapping map = f.canvas.mapping();
        const auto colourAt = [&](Point2 bedPoint, double pointsRight) {
            return drawn.pixelColor(((map.viewPoint(bedPoint) + QPointF(pointsRight, 0)) * ratio).toPoint());
        };
        // Inside the right edge the fill shows; a few points beyond it, the bed.
        EXPECT_NE(colourAt({120, 107.3}, -3), bed) << "zoom " << zoom;
        EXPECT_EQ(colourAt({120, 107.3}, 4), bed) << "zoom " << zoom;
    }
}

} // namespace
} // namespace kc
