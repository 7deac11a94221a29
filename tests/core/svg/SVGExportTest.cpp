/*
 * Compares the SVG text that SVGExporter makes from small designs with exact expected strings,
 * then checks two whole-pipeline results: reading the drawing back through SVGImporter and
 * painting it with QSvgRenderer. The helpers build layers and items linked by id, makeDesign joins
 * them into a Document, and exported() writes that on a 200 × 100 mm bed. Bed y points up while
 * SVG y points down, so expected coordinates have y replaced by 100 − y. Layer colours follow from
 * mode and layer order, so changing a test's layers can change its expected text.
 */
#include "LaserCore/base/NumberText.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/profiles/MachineProfile.h"
#include "LaserCore/svg/SVGExporter.h"
#include "LaserCore/svg/SVGImporter.h"
#include "tests/support/TestData.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

namespace kc {
namespace {

// The size in millimetres equals the viewBox size, which makes one unit one millimetre. It has to
// agree with the bed that exported() passes, because most tests compare the complete output with
// this prefix.
const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                          "version=\"1.1\" width=\"200mm\" height=\"100mm\" viewBox=\"0 0 200 100\">\n"
                          "<!-- Made with Kestrelcut. 1 unit = 1 mm. -->\n";

// A fresh id per call keeps layers apart even when their names match; items and colours are looked
// up by id, and copying a layer keeps it.
Layer layer(const char* name, LayerMode mode)
{
    Layer made;
    made.id = QUuid::createUuid();
    made.name = QString::fromUtf8(name);
    made.mode = mode;
    return made;
}

// Four corners with no repeated first point, since the closed flag supplies the last side. An
// item's frame stretches it, so corner (1, 1) lands on the frame's far corner.
const std::vector<Polyline> unitSquare{Polyline{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true}};

Document makeDesign(std::vector<Layer> layers, std::vector<JobItem> items)
{
    Document design;
    design.layers = std::move(layers);
    design.items = std::move(items);
    return design;
}

// The item stores only the layer's id, so the same layer must also go into makeDesign, or the item
// counts as an orphan and is left out. The frame is in bed millimetres, with y measured upwards.
JobItem shape(const Layer& on, Rect frame, std::vector<Polyline> paths = unitSquare)
{
    JobItem item;
    item.id = QUuid::createUuid();
    item.layerID = on.id;
    item.content = ShapeContent{std::move(paths)};
    item.x = frame.x;
    item.y = frame.y;
    item.width = frame.width;
    item.height = frame.height;
    return item;
}

QByteArray pngBytes(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs a device open for writing; the buffer writes straight into bytes.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

JobItem picture(const Layer& on, const QByteArray& data)
{
    JobItem item = shape(on, Rect(10, 20, 30, 40));
    // Only the content is replaced, so the id, the layer link and the 30 × 40 frame at (10, 20)
    // stay as shape() set them.
    item.content = ImageContent{data, {}};
    return item;
}

// Leaving out the filter exports every item that may be written, whereas an empty set selects
// nothing.
QByteArray exported(const Document& design, const std::optional<QSet<QUuid>>& only = std::nullopt)
{
    return SVGExporter::exportSVG(design, 200, 100, MachineProfile::genericGRBL(), only);
}

QByteArray fixture(const char* name)
{
    return test::testData("pictures", name);
}

TEST(SVGExport, EmptyDesignIsFourLines)
{
    EXPECT_EQ(exported(Document{}), header + "</svg>\n");
}

TEST(SVGExport, WorkedExample)
{
    const Layer cut = layer("Cut", LayerMode::line);
    // The frame's lower edge at y = 30 becomes 100 − 30 = 70 and its upper edge at y = 40 becomes
    // 60. The path therefore starts at 20,70 and moves to smaller y.
    const Document design = makeDesign({cut}, {shape(cut, Rect(20, 30, 10, 10))});
    EXPECT_EQ(exported(design), header + "<g id=\"Cut\">\n"
                                         "<path fill=\"none\" stroke=\"#007AFF\" stroke-width=\"0.1\" "
                                         "d=\"M20,70 L30,70 L30,60 L20,60 Z\"/>\n"
                                         "</g>\n</svg>\n");
}

TEST(SVGExport, FillLayersAreEvenOddAreasWithoutStroke)
{
    const Layer engrave = layer("Engrave", LayerMode::fill);
    // A vector shape on an image layer is still written as a stroked outline; only the fill mode
    // gives a filled area.
    const Layer photo = layer("Photo", LayerMode::image);
    const Document design = makeDesign({engrave, photo}, {shape(engrave, Rect(0, 0, 1, 1)), shape(photo, Rect(0, 0, 1, 1))});
    EXPECT_EQ(exported(design), header + "<g id=\"Engrave\">\n"
                                         "<path fill=\"#FF9400\" fill-rule=\"evenodd\" stroke=\"none\" "
                                         "d=\"M0,100 L1,100 L1,99 L0,99 Z\"/>\n</g>\n"
                                         "<g id=\"Photo\">\n"
                                         "<path fill=\"none\" stroke=\"#B052DE\" stroke-width=\"0.1\" "
                                         "d=\"M0,100 L1,100 L1,99 L0,99 Z\"/>\n</g>\n</svg>\n");
}

TEST(SVGExport, Numbers)
{
    // Values are rounded to three decimals and trailing zeros dropped, so 99.9996 becomes 100 and
    // 7.0001 becomes 7. A result of zero loses its minus sign. The powers of two lie beyond 64-bit
    // integers and must still print every digit without an exponent, while NaN and the infinities
    // become 0 to keep the path data parseable.
    const std::vector<std::pair<double, std::string>> cases{
        {150, "150"},        {12.5, "12.5"},    {0.1234, "0.123"}, {7.0001, "7"},
        {99.9996, "100"},    {-2.25, "-2.25"},  {-0.0004, "0"},    {0.0005, "0.001"},
        {-0.0005, "-0.001"}, {-0.0, "0"},       {std::ldexp(1.0, 70), "1180591620717411303424"},
        {-std::ldexp(1.0, 64), "-18446744073709551616"},
        {std::ldexp(1.0, 100), "1267650600228229401496703205376"},
        {std::numeric_limits<double>::max(), NumberText::fixed(std::numeric_limits<double>::max(), 0)},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
        {-std::numeric_limits<double>::infinity(), "0"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(SVGExporter::number(value), text) << value;
}

TEST(SVGExport, LayerColours)
{
    Document design = makeDesign({layer("Engrave", LayerMode::fill), layer("Cut / score", LayerMode::line),
                     layer("Photo", LayerMode::image), layer("Fill 2", LayerMode::fill),
                     layer("Line 2", LayerMode::line)},
                    {});
    // A lone line layer gets #007AFF in the other tests, so the mode picks the first colour. The
    // second fill and second line layer find theirs taken and move on to the next free ones.
    const std::vector<QString> firstFive{"#FF9400", "#007AFF", "#B052DE", "#33C759", "#FFCC00"};
    QHash<QUuid, QString> colors = SVGExporter::layerColors(design);
    for (std::size_t i = 0; i < firstFive.size(); ++i)
        EXPECT_EQ(colors.value(design.layers[i].id), firstFive[i]) << i;

    // Adds line layers up to 21, one more than the 20 colours compared below, to reach the point
    // where colours repeat.
    while (design.layers.size() < 21)
        design.layers.push_back(layer("More", LayerMode::line));
    colors = SVGExporter::layerColors(design);
    for (std::size_t i = 0; i < 20; ++i)
        EXPECT_EQ(colors.value(design.layers[i].id), SVGExporter::palette()[i]) << i;
    EXPECT_EQ(colors.value(design.layers[20].id), "#FF9400");
    // A second call must give the same mapping, because separate exports of one design should
    // agree on colours.
    EXPECT_EQ(SVGExporter::layerColors(design), colors);
}

TEST(SVGExport, LayerNamesAreEscaped)
{
    // An ampersand is escaped even when it already begins an entity, so the name reads back
    // exactly as typed. Characters that XML 1.0 forbids, here U+0007 and U+FFFE, are dropped,
    // while the tab stays. A proper surrogate pair passes through whole.
    const std::vector<std::pair<QString, QString>> cases{
        {"Tom & \"Jerry\" <3>", "Tom &amp; &quot;Jerry&quot; &lt;3&gt;"},
        {"&amp;", "&amp;amp;"},
        {QString::fromUtf8("Bell\x07 tab\t é ✂") + QChar(0xFFFE) + QChar(0xD800),
         QString::fromUtf8("Bell tab\t é ✂") + QChar(0xFFFD)}, // a lone surrogate reads as U+FFFD
        {QString::fromUcs4(U"😀"), QString::fromUcs4(U"😀")},
    };
    for (const auto& [name, escaped] : cases)
        EXPECT_EQ(SVGExporter::escapedName(name), escaped) << name.toStdString();

    Layer odd = layer("", LayerMode::line);
    odd.name = cases[0].first;
    const Document design = makeDesign({odd}, {shape(odd, Rect(0, 0, 1, 1))});
    EXPECT_TRUE(exported(design).contains("<g id=\"Tom &amp; &quot;Jerry&quot; &lt;3&gt;\">\n"));
}

TEST(SVGExport, WhichItemsAreWritten)
{
    const Layer cut = layer("Cut", LayerMode::line);
    const Layer other = layer("Other", LayerMode::line);
    JobItem shown = shape(cut, Rect(0, 0, 1, 1));
    JobItem hidden = shape(cut, Rect(5, 5, 1, 1));
    hidden.hidden = true;
    JobItem orphan = shape(cut, Rect(7, 7, 1, 1));
    // This id belongs to no layer in the design, so the item has no group to go in.
    orphan.layerID = QUuid::createUuid();
    JobItem hiddenOnly = shape(other, Rect(9, 9, 1, 1));
    hiddenOnly.hidden = true;
    JobItem dot = shape(other, Rect(0, 0, 1, 1), {Polyline{{{0, 0}}, false}});
    dot.hidden = false;
    const Document design = makeDesign({cut, other}, {shown, hidden, orphan, hiddenOnly});
    const QByteArray one = "<g id=\"Cut\">\n<path fill=\"none\" stroke=\"#007AFF\" stroke-width=\"0.1\" "
                           "d=\"M0,100 L1,100 L1,99 L0,99 Z\"/>\n</g>\n";
    EXPECT_EQ(exported(design), header + one + "</svg>\n");
    // The filter narrows the visible items but doesn't bring back a hidden one, even when its id
    // is listed.
    EXPECT_EQ(exported(design, QSet<QUuid>{shown.id, hidden.id}), header + one + "</svg>\n");
    // With nothing left to write on either layer, the groups disappear too.
    EXPECT_EQ(exported(design, QSet<QUuid>{hidden.id, hiddenOnly.id}), header + "</svg>\n");
    EXPECT_EQ(exported(design, QSet<QUuid>{}), header + "</svg>\n");

    // An item whose outlines have fewer than two points gives no element, its group stays.
    const Document dots = makeDesign({other}, {dot});
    EXPECT_EQ(exported(dots), header + "<g id=\"Other\">\n</g>\n</svg>\n");
}

TEST(SVGExport, EditedOutlinesKeepTheirCurves)
{
    const Layer cut = layer("Cut", LayerMode::line);
    JobItem item = shape(cut, Rect(10, 10, 10, 10));
    // Nodes are given in bed coordinates, with the incoming handle before the outgoing one. Only
    // the first node has a handle, so only the first side is a curve.
    item.setOutline({VectorPath{
        {VectorNode({10, 10}, std::nullopt, Point2(15, 10)), VectorNode({20, 10}), VectorNode({20, 20})}, true}});
    ASSERT_TRUE(item.nodes);
    // The missing incoming handle falls back to the node itself, which is why 20,90 appears twice
    // in the C command. The closing side is written out as L10,90 before Z, unlike for plain
    // polylines.
    EXPECT_EQ(exported(makeDesign({cut}, {item})),
              header + "<g id=\"Cut\">\n<path fill=\"none\" stroke=\"#007AFF\" stroke-width=\"0.1\" "
                       "d=\"M10,90 C15,90 20,90 20,90 L20,80 L10,90 Z\"/>\n</g>\n</svg>\n");
}

TEST(SVGExport, PicturesAreMatrices)
{
    const Layer photo = layer("Photo", LayerMode::image);
    const QByteArray png = pngBytes(3, 4, Qt::black);
    JobItem turned = picture(photo, png);
    turned.rotation = 90;
    JobItem flipped = picture(photo, png);
    flipped.flipX = true;
    const QByteArray data = "data:image/png;base64," + png.toBase64();
    // The matrix maps a 30 × 40 box from the page origin to its place. Unturned, its top is 100 −
    // 20 − 40 = 40. Turned by 90°, the box centre (15, 20) goes to (20 + 5, −15 + 75) = (25, 60),
    // the same centre as before, and the turn is anticlockwise on the page. Mirrored, x becomes 40
    // − x, so the picture still covers 10 to 40.
    const std::vector<std::pair<JobItem, QByteArray>> cases{
        {picture(photo, png), "matrix(1 0 0 1 10 40)"},
        {turned, "matrix(0 -1 1 0 5 75)"},
        {flipped, "matrix(-1 0 0 1 40 40)"},
    };
    for (const auto& [item, matrix] : cases) {
        EXPECT_EQ(SVGExporter::imageElement(item, 100),
                  "<image x=\"0\" y=\"0\" width=\"30\" height=\"40\" preserveAspectRatio=\"none\" transform=\"" +
                      matrix + "\" xlink:href=\"" + data + "\"/>")
            << matrix.toStdString();
    }
}

TEST(SVGExport, PictureBytes)
{
    const QByteArray png = pngBytes(2, 2, Qt::white);
    const QByteArray jpeg = fixture("orientation6.jpg");
    const QByteArray heic = fixture("left-dark.heic"); // 64 × 32
    // PNG and JPEG data must pass through byte for byte, without being encoded again; HEIC is
    // converted to PNG below.
    ASSERT_EQ(SVGExporter::embeddedImage(png)->bytes, png);
    EXPECT_EQ(SVGExporter::embeddedImage(png)->type, "image/png");
    ASSERT_EQ(SVGExporter::embeddedImage(jpeg)->bytes, jpeg);
    EXPECT_EQ(SVGExporter::embeddedImage(jpeg)->type, "image/jpeg");

    const std::optional<SVGExporter::EmbeddedImage> converted = SVGExporter::embeddedImage(heic);
    ASSERT_TRUE(converted);
    EXPECT_EQ(converted->type, "image/png");
    EXPECT_TRUE(converted->bytes.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(converted->bytes, "PNG").size(), QSize(64, 32));

    EXPECT_FALSE(SVGExporter::embeddedImage("not a picture at all"));
    EXPECT_FALSE(SVGExporter::embeddedImage({}));

    const Layer photo = layer("Photo", LayerMode::image);
    // The unreadable picture is skipped without stopping the export, so the group holds just the
    // converted one.
    const Document design = makeDesign({photo}, {picture(photo, "not a picture"), picture(photo, heic)});
    const QList<QByteArray> lines = exported(design).split('\n');
    ASSERT_EQ(lines.size(), 8); // four, the group's two, one picture, the empty end
    EXPECT_TRUE(lines[4].startsWith("<image ") && lines[4].contains("data:image/png;base64,iVBOR"));
}

// Every outline of each colour, moved with the drawing to the origin.
std::map<QString, std::vector<Polyline>> byColour(const SVGImporter::Result& result)
{
    std::vector<Polyline> all;
    for (const SVGImporter::Part& part : result.parts)
        all.insert(all.end(), part.paths.begin(), part.paths.end());
    // One box around all colours together, so the shift keeps the outlines' positions relative to
    // each other. Only the offset is removed: a wrong scale or a mirrored y would still show.
    const Rect box = Shapes::bounds(all);
    std::map<QString, std::vector<Polyline>> sorted;
    for (const SVGImporter::Part& part : result.parts) {
        for (Polyline outline : part.paths) {
            for (Point2& point : outline.points)
                point = Point2(point.x - box.x, point.y - box.y);
            // Upper case makes the grouping independent of how the importer spells hex colours.
            // Outlines keep their order, which the comparison by index relies on.
            sorted[part.color.toUpper()].push_back(outline);
        }
    }
    return sorted;
}

TEST(SVGExport, ReadsBackAsTheSameOutlines)
{
    const Layer engrave = layer("Engrave", LayerMode::fill);
    const Layer cut = layer("Cut", LayerMode::line);
    JobItem turned = shape(cut, Rect(40, 10, 20, 10), {Polyline{{{0, 0}, {2, 0}, {1, 1}}, true}});
    turned.rotation = 30;
    JobItem open = shape(cut, Rect(80, 60, 30, 20), {Polyline{{{0, 0}, {1, 1}, {2, 0.5}}, false}});
    const Document design = makeDesign({engrave, cut},
                          {shape(engrave, Rect(20, 30, 12.5, 7.25)), turned, open});
    const SVGImporter::Result read = SVGImporter::importSVG(exported(design));

    // The expected outlines come from the same paths that GCodeGenerator yields for the items, so
    // the drawing is held to what the machine would follow.
    SVGImporter::Result expected;
    for (const JobItem& item : design.items) {
        SVGImporter::Part part;
        part.color = SVGExporter::layerColors(design).value(item.layerID);
        part.paths = GCodeGenerator::paths(item);
        expected.parts.push_back(part);
    }
    const auto wanted = byColour(expected);
    const auto got = byColour(read);
    // Equal counts, together with each wanted colour being found, mean that the import has no
    // extra colours.
    ASSERT_EQ(got.size(), wanted.size());
    for (const auto& [colour, outlines] : wanted) {
        ASSERT_TRUE(got.count(colour)) << colour.toStdString();
        const std::vector<Polyline>& back = got.at(colour);
        ASSERT_EQ(back.size(), outlines.size()) << colour.toStdString();
        for (std::size_t i = 0; i < outlines.size(); ++i) {
            ASSERT_EQ(back[i].closed, outlines[i].closed);
            ASSERT_EQ(back[i].points.size(), outlines[i].points.size());
            for (std::size_t k = 0; k < outlines[i].points.size(); ++k) {
                // Export rounds each coordinate by up to 0.0005, and the box corner subtracted in
                // byColour can be off by as much again, which adds up to 0.001.
                EXPECT_NEAR(back[i].points[k].x, outlines[i].points[k].x, 0.001);
                EXPECT_NEAR(back[i].points[k].y, outlines[i].points[k].y, 0.001);
            }
        }
    }
}

TEST(SVGExport, RendersWithItsPicture)
{
    const Layer engrave = layer("Engrave", LayerMode::fill);
    const Layer photo = layer("Photo", LayerMode::image);
    JobItem blue = picture(photo, pngBytes(4, 4, Qt::blue));
    blue.x = 120;
    blue.y = 10;
    const Document design = makeDesign({engrave, photo}, {shape(engrave, Rect(20, 30, 40, 40)), blue});
    QSvgRenderer renderer(exported(design));
    ASSERT_TRUE(renderer.isValid());
    // One pixel per millimetre, so bed positions turn into pixels without scaling.
    QImage page(200, 100, QImage::Format_ARGB32);
    // A new QImage has undefined contents and the drawing has no background, so the page must be
    // filled before painting.
    page.fill(Qt::white);
    QPainter painter(&page);
    renderer.render(&painter);
    painter.end();
    // Bed (x, y) is page pixel (x, 100 − y).
    EXPECT_EQ(page.pixelColor(40, 50), QColor("#FF9400"));
    // The picture covers bed y 10 to 50, which is page y 50 to 90, so this is its centre, well
    // away from blended edge pixels.
    EXPECT_EQ(page.pixelColor(135, 70), QColor(Qt::blue));
    // Lies between the square, which ends at x = 60, and the picture, which starts at x = 120, so
    // the page must show through.
    EXPECT_EQ(page.pixelColor(100, 50), QColor(Qt::white));
}

} // namespace
} // namespace kc
