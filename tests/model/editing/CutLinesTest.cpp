#include "app/model/editing/CutLines.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/vector/PathOps.h"
#include "tests/model/editing/EditingFixture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::EditingFixture;
using test::makeLayer;
using test::shapeAt;

// 200 × 100 pixels, transparent but for an opaque 60-pixel square at (20, 20) from the top left,
// with a 20-pixel see-through hole in its middle when asked.
QByteArray subjectPicture(bool hole)
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(20, 20, 60, 60, QColor(120, 60, 30));
    if (hole) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.fillRect(40, 40, 20, 20, Qt::transparent);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Engrave, Photo and Cut layers on a 400 × 300 mm work area.
struct CutFixture : EditingFixture {
    Layer engrave = makeLayer("Engrave", LayerMode::fill);
    Layer photo = makeLayer("Photo", LayerMode::image);
    Layer cut = makeLayer("Cut", LayerMode::line);

    std::vector<Layer> layers() const { return {engrave, photo, cut}; }

    // The picture on a 40 × 20 mm frame at (100, 100): 0.2 mm a pixel.
    JobItem picture(const QByteArray& data) const
    {
        JobItem item = shapeAt(photo.id, 100, 100, 40, 20, "Sticker");
        item.content = ImageContent{data, ImageAdjustments{}};
        return item;
    }

    void addAround(const JobItem& item, bool holes, double distance)
    {
        design({item}, layers());
        app.setSelection(idAt(0));
        CutLines(app).addCutLineAround(holes, distance);
        finishShapeWork();
    }

    const JobItem& line() const { return app.document().items.back(); }
    const std::vector<Polyline>& lineOutlines() const { return std::get<ShapeContent>(line().content).paths; }
};

TEST(CutLines, TextIsFollowedAsItIsLaidOut)
{
    CutFixture f;
    JobItem text = shapeAt(f.engrave.id, 100, 100, 60, 20, "Hello");
    text.content = TextContent{QStringLiteral("Hello"), QStringLiteral("Helvetica-Bold")};
    text.textStyle.curve = 90;
    text.rotation = 30;
    text.flipY = true;
    f.addAround(text, false, 2);

    ASSERT_EQ(f.app.document().items.size(), 2u);
    EXPECT_EQ(f.itemAt(0), text) << "the text itself stays";
    const std::vector<Polyline> expected = PathOps::outline(GCodeGenerator::paths(text), 2, false);
    EXPECT_EQ(f.lineOutlines(), expected);
    const Rect bounds = Shapes::bounds(expected);
    EXPECT_EQ(f.line().frame(), bounds);
    EXPECT_EQ(f.line().name, QStringLiteral("Hello outline"));
    EXPECT_EQ(f.line().layerID, f.cut.id);
    EXPECT_EQ(f.line().rotation, 0);
    EXPECT_EQ(f.line().cornerRadius, std::nullopt);
    EXPECT_EQ(f.app.selection(), f.line().id);
    EXPECT_EQ(f.app.lastError(), std::nullopt);
}

TEST(CutLines, PictureIsCutAroundItsSubjectAsItLiesOnTheBed)
{
    struct Case {
        const char* name;
        double rotation;
        bool flipX;
        bool hole, holes;
        Rect bounds;
        std::size_t outlines;
    };
    // The subject covers 12 × 12 mm at (104, 104); its hole 4 × 4 mm; the line runs 1 mm out.
    const Case cases[] = {
        {"upright", 0, false, false, false, Rect(103, 103, 14, 14), 1},
        {"flipped", 0, true, false, false, Rect(123, 103, 14, 14), 1},
        {"turned a quarter", 90, false, false, false, Rect(113, 93, 14, 14), 1},
        {"hole kept", 0, false, true, true, Rect(103, 103, 14, 14), 2},
        {"hole left", 0, false, true, false, Rect(103, 103, 14, 14), 1},
    };
    for (const Case& c : cases) {
        CutFixture f;
        JobItem item = f.picture(subjectPicture(c.hole));
        item.rotation = c.rotation;
        item.flipX = c.flipX;
        f.addAround(item, c.holes, 1);

        const Rect bounds = f.line().frame();
        EXPECT_NEAR(bounds.x, c.bounds.x, 0.3) << c.name;
        EXPECT_NEAR(bounds.y, c.bounds.y, 0.3) << c.name;
        EXPECT_NEAR(bounds.width, c.bounds.width, 0.5) << c.name;
        EXPECT_NEAR(bounds.height, c.bounds.height, 0.5) << c.name;
        EXPECT_EQ(f.lineOutlines().size(), c.outlines) << c.name;
        EXPECT_EQ(f.line().name, QStringLiteral("Sticker outline")) << c.name;
    }
}

TEST(CutLines, UnreadablePictureIsCutAroundItsRectangle)
{
    CutFixture f;
    f.addAround(f.picture(QByteArray("not a picture")), true, 1);
    const Rect bounds = f.line().frame();
    EXPECT_NEAR(bounds.x, 99, 1e-6);
    EXPECT_NEAR(bounds.y, 99, 1e-6);
    EXPECT_NEAR(bounds.width, 42, 1e-6);
    EXPECT_NEAR(bounds.height, 22, 1e-6);
    EXPECT_EQ(f.app.lastError(), std::nullopt);
}

TEST(CutLines, DesignWithoutACutLayerGetsOne)
{
    CutFixture f;
    f.design({shapeAt(f.engrave.id, 10, 10, 20, 20)}, std::vector<Layer>{f.engrave});
    f.app.setSelection(f.idAt(0));
    CutLines(f.app).addCutLineAround(false, 2);
    f.finishShapeWork();
    ASSERT_EQ(f.app.document().layers.size(), 2u);
    EXPECT_EQ(f.app.document().layers.back().mode, LayerMode::line);
    EXPECT_EQ(f.line().layerID, f.app.document().layers.back().id);
}

TEST(CutLines, LinePastTheEdgeIsAddedAndTheUserTold)
{
    CutFixture f;
    f.addAround(shapeAt(f.engrave.id, 1, 100, 20, 20), false, 2);
    EXPECT_EQ(f.app.document().items.size(), 2u);
    EXPECT_EQ(f.app.selection(), f.line().id);
    EXPECT_EQ(f.app.lastError(),
              QStringLiteral("The outline goes past the edge of the work area — move or shrink the design."));
}

TEST(CutLines, NothingToOutlineChangesNothing)
{
    CutFixture f;
    JobItem empty = shapeAt(f.engrave.id, 10, 10, 20, 20);
    empty.content = ShapeContent{};
    f.design({empty}, f.layers());
    f.app.setSelection(f.idAt(0));
    const Document before = f.app.document();
    CutLines(f.app).addCutLineAround(false, 2);
    f.finishShapeWork();
    EXPECT_EQ(f.app.document(), before);
    EXPECT_EQ(f.app.lastError(), QStringLiteral("Couldn't make an outline for that."));

    f.app.setLastError(std::nullopt);
    f.app.setSelection(std::nullopt);
    CutLines(f.app).addCutLineAround(false, 2);
    f.finishShapeWork();
    EXPECT_EQ(f.app.document(), before);
    EXPECT_EQ(f.app.lastError(), std::nullopt);
}

} // namespace
} // namespace kc
