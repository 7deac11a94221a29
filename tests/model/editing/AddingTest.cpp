#include "LaserCore/document/TextOutlines.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/Selection.h"
#include "tests/model/editing/EditingFixture.h"
#include "tests/support/ClaimedPictures.h"
#include "tests/support/CutShortPicture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <limits>

namespace kc {
namespace {

using test::EditingFixture;
using test::makeLayer;

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(128);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The new item is the last, selected alone, and one step was added.
void expectAddedAlone(const EditingFixture& f, std::size_t stepsBefore, const char* what)
{
    ASSERT_FALSE(f.app.document().items.empty()) << what;
    EXPECT_EQ(f.app.selection(), f.app.document().items.back().id) << what;
    EXPECT_TRUE(f.app.extraSelection().isEmpty()) << what;
    EXPECT_EQ(f.undoSteps(), stepsBefore + 1) << what;
}

TEST(Adding, TextTakesItsOwnProportionsWithinTheWorkArea)
{
    // Widths come from the text as this system measures it, whatever face the font resolves to.
    const auto measuredWidth = [](const QString& text) {
        const Rect bounds = Shapes::bounds(Shapes::text(text, AddCommands::textFont, 100, TextStyle()));
        return bounds.width * 15 / bounds.height;
    };
    struct Case {
        const char* name;
        QString text;
        double x;
        double width;
        QString itemName;
    };
    // The work area is 400 mm wide.
    const Case cases[] = {
        {"a word", "Hello", 10, measuredWidth("Hello"), "Hello"},
        {"only spaces", "   ", 10, 40, "Text"},
        {"narrowed to the right edge", "A rather long line of text", 390, 10, "A rather long line of te…"},
        {"second line named from the first", "Top\nBottom", 10, measuredWidth("Top\nBottom"), "Top"},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({f.item(0, 0, 5, 5)}, std::vector<Layer>{makeLayer("Cut", LayerMode::line)});
        const std::size_t steps = f.undoSteps();

        AddCommands(f.app).addText(c.text, c.x, 20);

        expectAddedAlone(f, steps, c.name);
        const JobItem& item = f.app.document().items.back();
        EXPECT_EQ(item.content, ItemContent(TextContent{c.text, "Helvetica-Bold"})) << c.name;
        EXPECT_EQ(item.name, c.itemName) << c.name;
        EXPECT_NEAR(item.width, c.width, 1e-9) << c.name;
        EXPECT_EQ(item.height, 15) << c.name;
        EXPECT_EQ(item.x, c.x) << c.name;
        EXPECT_EQ(item.textStyle, TextStyle()) << c.name;
        // The design had no fill layer: one was added in the same step.
        ASSERT_EQ(f.app.document().layers.size(), 2u) << c.name;
        EXPECT_EQ(f.app.document().layers[1].name, "Engrave 1") << c.name;
        EXPECT_EQ(item.layerID, f.app.document().layers[1].id) << c.name;
    }
}

TEST(Adding, ShapesAndArt)
{
    struct Case {
        QString kind;
        QString name;
        std::optional<double> cornerRadius;
        std::size_t points;
    };
    const Case cases[] = {{"ellipse", "Circle", std::nullopt, 96}, {"rectangle", "Rectangle", 0.0, 4},
                          {"star", "Rectangle", 0.0, 4}};
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({});
        const std::size_t steps = f.undoSteps();
        AddCommands(f.app).addShape(c.kind);

        expectAddedAlone(f, steps, qPrintable(c.kind));
        const JobItem& item = f.app.document().items.back();
        EXPECT_EQ(item.name, c.name);
        EXPECT_EQ(item.cornerRadius, c.cornerRadius) << c.kind.toStdString();
        EXPECT_EQ(item.frame(), Rect(10, 10, 30, 30));
        EXPECT_EQ(std::get<ShapeContent>(item.content).paths.front().points.size(), c.points);
        EXPECT_EQ(item.layerID, Document::defaultLayers()[1].id) << "the first line layer";
    }

    EditingFixture f;
    f.design({});
    AddCommands(f.app).addArt("Leaf", {Polyline{{Point2(5, 7), Point2(9, 7), Point2(7, 12)}, true}});
    const JobItem& art = f.app.document().items.back();
    EXPECT_EQ(art.name, "Leaf");
    EXPECT_EQ(art.frame(), Rect(20, 20, 40, 40));
    EXPECT_EQ(art.layerID, Document::defaultLayers()[0].id);
    EXPECT_EQ(std::get<ShapeContent>(art.content).paths,
              (std::vector<Polyline>{Polyline{{Point2(0, 0), Point2(4, 0), Point2(2, 5)}, true}}));
}

TEST(Adding, PicturesFitTheWorkArea)
{
    struct Case {
        const char* name;
        int pixelsWide;
        int pixelsHigh;
        double workWidth;
        double width;
        double height;
    };
    const Case cases[] = {
        {"wide", 1000, 500, 150, 60, 30},
        {"tall: the work height less 20", 500, 2000, 150, 45, 180},
        {"narrower than 60 allowed", 1000, 500, 70, 50, 25},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.setWorkArea(c.workWidth, 200);
        f.design({}, std::vector<Layer>{makeLayer("Cut", LayerMode::line)});
        const std::size_t steps = f.undoSteps();

        AddCommands(f.app).addPhoto(png(c.pixelsWide, c.pixelsHigh), "Dog");

        expectAddedAlone(f, steps, c.name);
        const JobItem& item = f.app.document().items.back();
        EXPECT_EQ(item.name, "Dog") << c.name;
        EXPECT_DOUBLE_EQ(item.width, c.width) << c.name;
        EXPECT_DOUBLE_EQ(item.height, c.height) << c.name;
        EXPECT_EQ(f.app.document().layers.back().name, "Photo 1") << c.name;
        EXPECT_FALSE(std::get<ImageContent>(item.content).adjustments.invert) << c.name;
    }
}

TEST(Adding, PicturesOnALightMarkingMaterialAndUnreadableOnes)
{
    EditingFixture f;
    f.design({});
    f.app.setMaterial("Slate");
    AddCommands(f.app).addPhoto(png(10, 10), "Dog");
    EXPECT_TRUE(std::get<ImageContent>(f.app.document().items.back().content).adjustments.invert);

    // Refused when added, not placed as an empty frame that only the burn would refuse.
    const struct {
        const char* what;
        QByteArray data;
    } unreadable[] = {
        {"no picture", "not a picture"},
        {"PNG cut short", test::cutShortPicture("PNG")},
        {"WebP cut short", test::cutShortPicture("WEBP")},
    };
    for (const auto& c : unreadable) {
        f.app.setLastError(std::nullopt);
        const Document before = f.app.document();
        AddCommands(f.app).addPhoto(c.data, "Junk");
        EXPECT_EQ(f.app.document(), before) << c.what;
        EXPECT_EQ(f.app.lastError(), "Couldn't open that image.") << c.what;
    }

    // A JPEG cut short still decodes, its missing rows filled in: it is placed as it decodes.
    f.app.setLastError(std::nullopt);
    AddCommands(f.app).addPhoto(test::cutShortPicture("JPEG"), "Half");
    EXPECT_EQ(f.app.document().items.back().name, "Half");
    EXPECT_EQ(f.app.lastError(), std::nullopt);
}

// A phone's 200-megapixel JPEG is placed as it is, read scaled wherever it is shown or burned;
// pictures of other formats that size would have to be held whole and are refused, saying why.
TEST(Adding, PhotosLargerThanThePictureBudget)
{
    EditingFixture f;
    f.design({});
    const QByteArray phone = test::flatJpeg({QSize(16320, 12240)});
    AddCommands(f.app).addPhoto(phone, "Phone");
    ASSERT_EQ(f.app.document().items.size(), 1u);
    const JobItem& placed = f.app.document().items.back();
    EXPECT_EQ(std::get<ImageContent>(placed.content).data, phone) << "the design keeps the file's own bytes";
    EXPECT_DOUBLE_EQ(placed.width, 60);
    EXPECT_DOUBLE_EQ(placed.height, 45);
    EXPECT_EQ(f.app.lastError(), std::nullopt);

    AddCommands(f.app).addPhoto(test::flatJpeg({QSize(16320, 12240), 6}), "Portrait");
    EXPECT_DOUBLE_EQ(f.app.document().items.back().width / f.app.document().items.back().height, 0.75)
        << "placed upright";

    const QString larger = QStringLiteral("That picture is 16320 \u00D7 12240 pixels, larger than the 128 megapixels "
                                          "Kestrelcut can open.");
    const QString shortOfItsSize = QStringLiteral("That picture is 16320 × 12240 pixels, but its file holds too little "
                                                  "picture for that size: it looks cut short or damaged. Save it again "
                                                  "from the original.");
    const struct {
        const char* what;
        QByteArray data;
        QString sentence;
    } refused[] = {
        {"PNG", test::pngClaiming(16320, 12240), larger},
        {"GIF", test::truncatedGifClaiming(16320, 12240), larger},
        {"JPEG cut short", phone.left(5000), shortOfItsSize},
        {"JPEG padded with zeros", test::paddedJpegClaiming(QSize(16320, 12240), phone.size()), shortOfItsSize},
        {"progressive JPEG", test::progressiveJpegClaiming(16320, 12240),
         QStringLiteral("That picture is 16320 × 12240 pixels, and a progressive JPEG that size can’t be read in parts. "
                        "Save it as a baseline JPEG, or at 128 megapixels or less.")},
        {"JPEG with a scan for each component", test::flatJpeg({QSize(16320, 12240), 1, true}),
         QStringLiteral("That picture is 16320 × 12240 pixels, and a JPEG that size with its colours stored one after "
                        "another can’t be read in parts. Save it as a baseline JPEG, or at 128 megapixels or less.")},
    };
    for (const auto& c : refused) {
        f.app.setLastError(std::nullopt);
        const Document before = f.app.document();
        AddCommands(f.app).addPhoto(c.data, "Too large");
        EXPECT_EQ(f.app.document(), before) << c.what;
        EXPECT_EQ(f.app.lastError(), c.sentence) << c.what;
    }
}

TEST(Adding, BoxesAroundTheSelection)
{
    const QUuid group = QUuid::createUuid();
    struct Case {
        const char* name;
        std::initializer_list<std::size_t> selected;
        double margin;
        double radius;
        Rect frame;
        std::optional<QUuid> group;
        bool pastTheEdge;
    };
    // Item 0 (grouped): 20 × 10 at (50, 50); item 1: 10 × 10 at (100, 60); item 2 at the bed's corner.
    const Case cases[] = {
        {"one grouped item joins its group", {0}, 2, 1.5, Rect(48, 48, 24, 14), group, false},
        {"two items: no group", {0, 1}, 0, 0, Rect(50, 50, 60, 20), std::nullopt, false},
        {"negative margin and radius count as 0", {1}, -4, -3, Rect(100, 60, 10, 10), std::nullopt, false},
        {"past the edge: added and told", {2}, 5, 0, Rect(-3, -3, 16, 16), std::nullopt, true},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({f.item(50, 50, 20, 10, group), f.item(100, 60, 10, 10), f.item(2, 2, 6, 6)});
        Selection(f.app).selectItems(f.ids(c.selected));
        const std::size_t steps = f.undoSteps();

        AddCommands(f.app).addBoxAround(c.margin, c.radius);

        expectAddedAlone(f, steps, c.name);
        const JobItem& box = f.app.document().items.back();
        EXPECT_EQ(box.name, "Box") << c.name;
        EXPECT_EQ(box.frame(), c.frame) << c.name;
        EXPECT_EQ(box.groupID, c.group) << c.name;
        EXPECT_EQ(box.cornerRadius, std::max(c.radius, 0.0)) << c.name;
        EXPECT_EQ(box.layerID, Document::defaultLayers()[1].id) << c.name;
        EXPECT_EQ(f.app.lastError().has_value(), c.pastTheEdge) << c.name;
        if (c.pastTheEdge) {
            EXPECT_EQ(f.app.lastError(), "The box goes past the edge of the work area — move or shrink the design.");
        }
    }

    EditingFixture f;
    f.design({f.item(0, 0, 5, 5)});
    AddCommands(f.app).addBoxAround(2, 0);
    EXPECT_EQ(f.app.document().items.size(), 1u) << "nothing selected";
}

TEST(Adding, CornerRadius)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double radius;
        double stored;
    };
    const Case cases[] = {{2.5, 2.5}, {-3, 0}, {nan, 0}, {inf, 0}, {0, 0}};
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({f.item(0, 0, 10, 10), f.item(20, 0, 10, 10)});
        f.app.setSelection(f.idAt(0));
        AddCommands(f.app).setCornerRadius(c.radius);
        EXPECT_EQ(f.itemAt(0).cornerRadius, c.stored) << c.radius;
        EXPECT_EQ(f.itemAt(1).cornerRadius, std::nullopt) << c.radius;
    }

    EditingFixture f;
    f.design({f.item(0, 0, 10, 10)});
    const Document before = f.app.document();
    AddCommands(f.app).setCornerRadius(4);
    EXPECT_EQ(f.app.document(), before) << "nothing selected";
}

} // namespace
} // namespace kc
