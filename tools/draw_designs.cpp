// Draws the generated designs to PNG files (10 pixels per mm, y up) so that people can look at
// them: shapes on fill layers filled in a gray that darkens with power, shapes on line layers as
// outlines over a pale wood tint (holes left clear), pictures as they will be engraved
// (adjustments applied). Every starter project and kit sheet is drawn too, kit sheets on their
// square of stock. Also prints how long each design takes to build.
//
//   draw_designs [output folder]      (default: design-pictures in the working folder)
#include "LaserCore/designs/ArtLibrary.h"
#include "LaserCore/designs/CellGrid.h"
#include "LaserCore/designs/DesignParts.h"
#include "LaserCore/designs/MaterialTest.h"
#include "LaserCore/designs/Puzzle.h"
#include "LaserCore/designs/StarterProjects.h"
#include "LaserCore/designs/TestCard.h"
#include "LaserCore/document/Shapes.h"
#include "LaserCore/document/TextOutlines.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/profiles/MachineCatalogue.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>

using namespace kc;

namespace {

// Sets both the image size and the painter's scale, so a design 36 mm wide, with its two margins,
// becomes a picture 420 pixels wide.
constexpr double pixelsPerMM = 10;
constexpr double marginMM = 3;

// One picture to make. The build function runs once for the picture and five more times for the
// timing, so it must be repeatable and must not use up what it captured.
struct Drawing {
    QString file;
    std::function<Document()> build;
    double stockMM = 0; // side of the square of stock drawn under the design; 0 for none
};

// Joins the outlines into one path, so that nested ones are filled together. Under the winding
// rule overlapping outlines merge, and an inner one is a hole only if it runs the opposite way.
// Open outlines stay open, so stroking them adds no closing edge.
QPainterPath pathOf(const std::vector<Polyline>& outlines)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const Polyline& outline : outlines) {
        // The first point is read below, so an outline without points has to be skipped.
        if (outline.points.empty())
            continue;
        path.moveTo(outline.points[0].x, outline.points[0].y);
        for (std::size_t k = 1; k < outline.points.size(); ++k)
            path.lineTo(outline.points[k].x, outline.points[k].y);
        if (outline.closed)
            path.closeSubpath();
    }
    return path;
}

// Pictures are stored top row first; the painter's y runs up, so they are drawn turned over.
void drawPicture(QPainter& painter, const JobItem& item, const ImageContent& picture)
{
    // The picture is decoded at the pixel size it will have in the drawing. Under 0.1 mm the
    // product truncates to 0, so at least one pixel is asked for.
    const int width = std::max(1, int(item.width * pixelsPerMM));
    const int height = std::max(1, int(item.height * pixelsPerMM));
    const std::optional<GrayBitmap> bitmap = GrayBitmap::decode(picture.data, width, height, picture.adjustments);
    painter.save();
    // Moves the origin to the item's top edge before flipping. For an item at y 10 with height 20,
    // the first picture row lands at y 30 and the last at y 10.
    painter.translate(item.x, item.y + item.height);
    painter.scale(1, -1);
    if (bitmap)
        painter.drawImage(QRectF(0, 0, item.width, item.height), bitmap->image());
    else
        painter.fillRect(QRectF(0, 0, item.width, item.height), QColor(255, 0, 255));
    painter.restore();
}

void drawItem(QPainter& painter, const JobItem& item, const Layer& layer)
{
    // Pictures are drawn the same way whatever the mode of their layer; only shapes go on to the
    // line and fill cases.
    if (const auto* picture = std::get_if<ImageContent>(&item.content)) {
        drawPicture(painter, item, *picture);
        return;
    }
    const QPainterPath path = pathOf(GCodeGenerator::paths(item));
    if (layer.mode == LayerMode::line) {
        // A copy is used because the tint needs the even-odd rule: an outline inside another
        // becomes a hole whichever way it runs.
        QPainterPath wood = path;
        wood.setFillRule(Qt::OddEvenFill);
        painter.fillPath(wood, QColor(238, 214, 170, 150));
        QPen pen(QColor(20, 60, 200));
        pen.setCosmetic(true);
        pen.setWidthF(1.5);
        painter.strokePath(path, pen);
        return;
    }
    // Power 0 gives gray 230, still visible on white; 50 gives 125 and 100 gives 20. The clamp
    // catches powers above about 109, where the result would turn negative.
    const int gray = std::clamp(int(230 - 2.1 * layer.powerPercent), 0, 255);
    painter.fillPath(path, QColor(gray, gray, gray));
}

// Renders a document onto an image just large enough for it. Hidden items and those on disabled
// layers still count towards the size, though they are not painted. Items are painted in document
// order, so later ones cover earlier ones.
QImage draw(const Document& document, double stockMM)
{
    Rect bounds = stockMM > 0 ? Rect(0, 0, stockMM, stockMM) : Rect::nullRect();
    for (const JobItem& item : document.items)
        bounds = bounds.united(item.bounds());
    // With no stock and nothing to show, a 1 mm square stands in, which gives a blank picture of
    // 70 by 70 pixels.
    if (bounds.isNull())
        bounds = Rect(0, 0, 1, 1);
    const double left = bounds.minX() - marginMM;
    const double bottom = bounds.minY() - marginMM;
    const double widthMM = bounds.width + 2 * marginMM;
    const double heightMM = bounds.height + 2 * marginMM;

    QImage image(int(widthMM * pixelsPerMM), int(heightMM * pixelsPerMM), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Points pass through these three steps in reverse: shifted so the lower left margin corner is
    // at zero, scaled and flipped, then moved down by the image height. With left and bottom at
    // -3, the point (0, 0) ends 30 pixels from the left and 30 above the lower edge.
    painter.translate(0, image.height());
    painter.scale(pixelsPerMM, -pixelsPerMM);
    painter.translate(-left, -bottom);
    if (stockMM > 0) {
        QPen edge(QColor(150, 150, 150));
        edge.setCosmetic(true);
        edge.setStyle(Qt::DashLine);
        painter.setPen(edge);
        painter.drawRect(QRectF(0, 0, stockMM, stockMM));
    }
    for (const JobItem& item : document.items) {
        const Layer* layer = document.findLayer(item.layerID);
        if (layer && layer->enabled && !item.hidden)
            drawItem(painter, item, *layer);
    }
    return image;
}

QByteArray samplePhoto()
{
    QImage image(300, 400, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double dx = x - 150, dy = y - 170;
            const int level = std::clamp(int(std::sqrt(dx * dx + dy * dy) * 1.6), 0, 255);
            image.setPixel(x, y, qRgb(level, level, 255 - level / 2));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

Document photoGrid()
{
    MaterialTest test;
    test.mode = LayerMode::image;
    return test.document(0, 0);
}

Document puzzle(int pieces, double width, double height)
{
    const Rect area(0, 0, width, height);
    const Puzzle::Grid grid = Puzzle::grid(pieces, width, height, Puzzle::minPieceMM);
    // The line mode makes drawItem show the cuts as outlines over the wood tint.
    const Layer cut = DesignParts::layer(QStringLiteral("Cut"), LayerMode::line, 100, 700);
    return DesignParts::document(
        {cut}, {DesignParts::shapeItem(QStringLiteral("Puzzle"), cut, Puzzle::pictureCuts(area, grid.cols, grid.rows, 1),
                                       area)});
}

// A wall panel: finger joints down both sides and crenels along the top, traced with the kits'
// kerf allowance, beside the same panel without it.
Document cellPanel()
{
    // Nine x edges make columns 0 to 7 and six y edges make rows 0 to 4. The rule below names the
    // outer columns and the top row by number, so it has to change along with these lists.
    const std::vector<double> xs{0, 3, 8, 13, 18, 23, 28, 33, 36};
    const std::vector<double> ys{0, 6, 12, 18, 24, 30};
    const CellGrid::Rule wall = [](int column, int row) {
        // The side columns are solid in rows 1 and 3 only, which gives fingers at y 6 to 12 and 18
        // to 24.
        if (column == 0 || column == 7)
            return row % 2 == 1 && row < 4;
        // In the top row columns 1, 3 and 5 are solid, at x 3 to 8, 13 to 18 and 23 to 28. Column
        // 7 is odd too, but was already decided above.
        if (row == 4)
            return column % 2 == 1;
        return true;
    };
    const Layer cut = DesignParts::layer(QStringLiteral("Cut"), LayerMode::line, 100, 700);
    const Polyline kerfed = CellGrid::traceCells(xs, ys, 0.4, 0.05, wall);
    const Polyline exact = CellGrid::traceCells(xs, ys, 0, 0, wall);
    // Each outline is placed by its own measured bounds, so the difference in size stays visible.
    // The exact panel is moved 45 mm to the right to stand clear of the other.
    const Rect kerfedBounds = Shapes::bounds({kerfed});
    const Rect exactBounds = Shapes::bounds({exact});
    return DesignParts::document(
        {cut}, {DesignParts::shapeItem(QStringLiteral("kerfed"), cut, {kerfed}, kerfedBounds),
                DesignParts::shapeItem(QStringLiteral("exact"), cut, {exact},
                                       Rect(exactBounds.x + 45, exactBounds.y, exactBounds.width, exactBounds.height))});
}

Document artSheet()
{
    const Layer engrave = DesignParts::layer(QStringLiteral("Engrave"), LayerMode::fill, 60, 3000);
    const Layer labels = DesignParts::layer(QStringLiteral("Labels"), LayerMode::line, 40, 1500);
    std::vector<JobItem> items;
    const std::vector<ArtLibrary::Design>& designs = ArtLibrary::designs();
    for (std::size_t k = 0; k < designs.size(); ++k) {
        const double x = 45.0 * double(k % 4);
        // Rows count down from 2 because y runs up, so the first design is at the top left. Design
        // 5 lands at x 45, y 50. The layout holds up to 12 designs.
        const double y = 50.0 * double(2 - k / 4);
        const Rect bounds = Shapes::bounds(designs[k].paths);
        // The longer side becomes 36 mm. A design of 100 by 200 gets scale 0.18 and measures 18 by
        // 36 mm, then is moved 9 mm right to centre it. It starts 8 mm up, leaving room for the
        // label.
        const double scale = 36 / std::max(bounds.width, bounds.height); // keeps each design's proportions
        items.push_back(DesignParts::shapeItem(designs[k].name, engrave, designs[k].paths,
                                               Rect(x + (36 - bounds.width * scale) / 2, y + 8, bounds.width * scale,
                                                    bounds.height * scale)));
        // The size of 100 serves only to measure the name's proportions; the label is then set 4
        // mm high with the width to match.
        const Rect text = Shapes::bounds(Shapes::text(designs[k].name, DesignParts::labelFont(), 100, {}));
        items.push_back(DesignParts::textItem(designs[k].name, labels, designs[k].name,
                                              Rect(x + 4, y, 4 * text.width / text.height, 4)));
    }
    return DesignParts::document({engrave, labels}, std::move(items));
}

// The shortest of several builds, so a cold cache or a busy machine does not count.
double buildMilliseconds(const std::function<Document()>& build)
{
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const Document document = build();
        // Taken while the document still exists, so the time to destroy it is not counted.
        const auto end = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is created, since Qt picks its platform plugin
    // then. Offscreen lets the tool run without a display; a value already set by the user is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("design-pictures");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(folder));
        return 1;
    }

    // The catalogue is built once per process, so its first use is timed on its own.
    const auto catalogueStart = std::chrono::steady_clock::now();
    const std::vector<StarterProjects::Project>& projects = StarterProjects::all();
    const double catalogueMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - catalogueStart).count();
    std::printf("%-24s built in %8.3f ms  (%zu projects)\n", "starter catalogue", catalogueMilliseconds,
                projects.size());

    // The drawings below capture this and the photo by reference, so both must outlive the list.
    const std::vector<Polyline> mascot = ArtLibrary::designs().front().paths;
    const QByteArray photo = samplePhoto();
    std::vector<Drawing> drawings{
        {"material-test", [] { return MaterialTest{}.document(0, 0); }},
        {"material-test-photo", photoGrid},
        {"test-card", [&] { return TestCard::document(mascot, 70, 3000, 30, 4000, 0, 0); }},
        {"test-card-photo", [&] { return TestCard::document(mascot, 70, 3000, 30, 4000, 0, 0, photo, false); }},
        {"puzzle-48", [] { return puzzle(48, 297, 210); }},
        {"puzzle-100", [] { return puzzle(100, 300, 200); }},
        {"cell-grid-panel", cellPanel},
        {"art-library", artSheet},
    };
    const MachineProfile& machine = MachineCatalogue::quorvaneV3();
    for (const StarterProjects::Project& project : projects) {
        const bool kitSheet = project.id.startsWith(QStringLiteral("castle-")) ||
                              project.id.startsWith(QStringLiteral("fortress-"));
        const std::optional<QByteArray> picture = project.needsPicture ? std::optional(photo) : std::nullopt;
        // The project is captured by reference to its element in the catalogue, which outlasts the
        // loop. The picture is a local of this pass and therefore has to be copied.
        drawings.push_back({QStringLiteral("project-") + project.id,
                            [&project, &machine, picture] { return project.document(machine, picture); },
                            kitSheet ? Castle::sheetMM : 0});
    }
    int failures = 0;
    for (const Drawing& drawing : drawings) {
        const QString path = QDir(folder).filePath(drawing.file + QStringLiteral(".png"));
        // A picture that cannot be saved is reported and skipped without timing; the rest are
        // still drawn, and the exit code becomes 1 at the end.
        if (!draw(drawing.build(), drawing.stockMM).save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        std::printf("%-24s built in %8.3f ms  -> %s\n", qPrintable(drawing.file), buildMilliseconds(drawing.build),
                    qPrintable(path));
    }
    return failures == 0 ? 0 : 1;
}
