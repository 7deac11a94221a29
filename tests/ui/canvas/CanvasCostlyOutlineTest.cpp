// Outlines too costly to draw in the drawing pass: a stand-in first, then the picture a worker
// drew, which shows the outline as the pass would have drawn it.
#include "tests/ui/canvas/CanvasFixture.h"

#include "LaserCore/base/WorkerThreads.h"
#include "app/model/editing/Duplication.h"
#include "tests/support/EventLoop.h"
#include "tests/support/PoolHold.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace kc {
namespace {

// `count` thin bars through the middle of a 100-unit square at even turns, as one shape: every
// bar crosses every other, which makes the fill cost far more than its few points suggest.
std::vector<Polyline> lattice(int count)
{
    std::vector<Polyline> bars;
    for (int i = 0; i < count; ++i) {
        const double angle = std::numbers::pi * i / count;
        const double cx = 50 + 3 * std::sin(i * 7.0), cy = 50 + 3 * std::cos(i * 11.0);
        const double dx = std::cos(angle) * 46, dy = std::sin(angle) * 46;
        const double nx = -std::sin(angle) * 0.3, ny = std::cos(angle) * 0.3;
        bars.push_back(Polyline{{{cx - dx - nx, cy - dy - ny},
                                 {cx + dx - nx, cy + dy - ny},
                                 {cx + dx + nx, cy + dy + ny},
                                 {cx - dx + nx, cy - dy + ny}},
                                true});
    }
    return bars;
}

// The largest difference of one colour channel between two pictures of the same size.
int largestDifference(const QImage& a, const QImage& b)
{
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < first.height(); ++y) {
        const auto* one = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* other = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x) {
            largest = std::max({largest, std::abs(qRed(one[x]) - qRed(other[x])),
                                std::abs(qGreen(one[x]) - qGreen(other[x])), std::abs(qBlue(one[x]) - qBlue(other[x]))});
        }
    }
    return largest;
}

struct CostlyOutline : ::testing::Test, test::CanvasFixture {
    OutlineRenders& renders = canvas.outlineRenders();

    // A 200 mm lattice whose front-left corner lies on a whole pixel of the view, so that its
    // picture lands exactly where the pass would draw it.
    JobItem bars() const
    {
        const Point2 corner = canvas.mapping().bedPoint(QPointF(300, 500));
        JobItem made = item(corner.x, corner.y, 200, 200);
        made.content = ShapeContent{lattice(60)};
        return made;
    }

    // Waits for the pictures under way and the pass they bring.
    QImage drawnOnceRendered()
    {
        renders.waitForRendering();
        QCoreApplication::processEvents();
        return canvas.grab().toImage();
    }
};

TEST_F(CostlyOutline, IsShownAsAStandInThenAsThePictureTheWorkerDrew)
{
    const std::vector<JobItem>& placed = design({bars()});

    // What the pass draws when it may spend what it likes on an outline: the reference.
    CanvasView direct(app);
    direct.resize(canvas.size());
    direct.outlineRenders().setPassWork(std::numeric_limits<double>::infinity());
    const QImage drawnDirectly = direct.grab().toImage();
    EXPECT_EQ(direct.outlineRenders().rendersStarted(), 0);

    std::optional<test::PoolHold> hold(std::in_place, WorkerThreads::pool());
    const QImage standIn = canvas.grab().toImage();
    EXPECT_EQ(renders.rendersStarted(), 1) << "the outline is handed to a worker";
    EXPECT_GT(largestDifference(standIn, drawnDirectly), 64) << "a stand-in, not the outline, while the worker is held";
    const QPointF centre = canvas.mapping().viewPoint({placed[0].x + 100, placed[0].y + 100});
    EXPECT_NE(standIn.pixelColor((centre * canvas.devicePixelRatioF()).toPoint()),
              canvas.palette().color(QPalette::Base))
        << "the stand-in covers the outline's place";

    hold.reset();
    const QImage rendered = drawnOnceRendered();
    EXPECT_LE(largestDifference(rendered, drawnDirectly), 3) << "the picture shows what the pass would draw";
    EXPECT_EQ(renders.rendersStarted(), 1) << "a kept picture is not drawn again";
}

TEST_F(CostlyOutline, APictureFollowsItsItemAndServesADuplicateAndGoesWhenTheShapeChanges)
{
    design({bars()});
    app.setSelection(idAt(0));
    canvas.grab();
    drawnOnceRendered();
    ASSERT_EQ(renders.rendersStarted(), 1);

    // With the worker held, any drawing asked for now would wait and leave a stand-in.
    test::PoolHold hold(WorkerThreads::pool());
    JobItem moved = itemAt(0);
    moved.x += 5;
    design({moved});
    app.setSelection(idAt(0));
    canvas.grab();
    EXPECT_EQ(renders.rendersStarted(), 1) << "a moved item keeps its picture";

    Duplication(app).duplicateSelection();
    ASSERT_EQ(app.document().items.size(), 2u);
    canvas.grab();
    EXPECT_EQ(renders.rendersStarted(), 1) << "the duplicate is drawn from the same picture";

    JobItem wider = itemAt(1);
    wider.width += 20;
    design({itemAt(0), wider});
    canvas.grab();
    EXPECT_EQ(renders.rendersStarted(), 2) << "a changed shape is drawn again";
    hold.release();
    renders.waitForRendering();
}

} // namespace
} // namespace kc
