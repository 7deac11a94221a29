// Every generated design must become a job for a real machine without a problem.
#include "LaserCore/designs/ArtLibrary.h"
#include "LaserCore/designs/DesignParts.h"
#include "LaserCore/designs/MaterialTest.h"
#include "LaserCore/designs/Puzzle.h"
#include "LaserCore/designs/StarterProjects.h"
#include "LaserCore/designs/TestCard.h"
#include "LaserCore/gcode/GCodeGenerator.h"
#include "LaserCore/gcode/GenerationError.h"
#include "LaserCore/profiles/MachineCatalogue.h"

#include "DesignSamples.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

using namespace kc;

namespace {

// The factors keep each channel within a byte: x * 5 reaches 235 and y * 7 reaches 217.
QByteArray smallJPEG()
{
    QImage image(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 5, y * 7, 128));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before save, which writes the encoded picture through it
    // into bytes.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

QByteArray smallPNG()
{
    QImage image(40, 40, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y) {
        // Equal red, green and blue give a gray ramp from 0 to 234, whatever weights the
        // conversion to gray uses.
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, x * 6, x * 6));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The same area sizes the grid, places the cuts and frames the item, so the cuts keep their scale.
// Changing it in one place only would stretch or shift the pieces.
Document puzzle()
{
    const Rect area(5, 5, 140, 190);
    const Puzzle::Grid grid = Puzzle::grid(48, area.width, area.height, Puzzle::minPieceMM);
    // One layer object goes into both the document and the item. Each call to layer makes a new
    // id, so building it twice would leave the item linked to a layer the document lacks.
    const Layer cut = DesignParts::layer(QStringLiteral("Cut"), LayerMode::line, 100, 700);
    return DesignParts::document(
        {cut}, {DesignParts::shapeItem(QStringLiteral("Puzzle"), cut,
                                       Puzzle::pictureCuts(area, grid.cols, grid.rows, 2024), area)});
}

Document artSheet()
{
    const Layer engrave = DesignParts::layer(QStringLiteral("Engrave"), LayerMode::fill, 40, 3000);
    std::vector<JobItem> items;
    for (std::size_t k = 0; k < ArtLibrary::designs().size(); ++k) {
        const ArtLibrary::Design& design = ArtLibrary::designs()[k];
        // Four designs to a row, in 30 mm frames 35 mm apart. Design 5 falls in column 1 of row 1,
        // so its frame starts at (40, 40).
        const Rect frame(5 + 35.0 * double(k % 4), 5 + 35.0 * double(k / 4), 30, 30);
        items.push_back(DesignParts::shapeItem(design.name, engrave, design.paths, frame));
    }
    return DesignParts::document({engrave}, std::move(items));
}

} // namespace

TEST(DesignJobs, EveryDesignBurnsOnTheQuorvaneV3)
{
    // Switches the grid to image mode with three powers, so picture engraving is covered next to
    // the default grid.
    MaterialTest photoGrid;
    photoGrid.mode = LayerMode::image;
    photoGrid.powers = {20, 60, 100};
    // The library's first outline stands in for a mascot drawing on the two card cases.
    const std::vector<Polyline> mascot = ArtLibrary::designs().front().paths;

    const struct {
        const char* what;
        Document document;
    } cases[] = {
        {"default grid", MaterialTest{}.document(10, 10)},
        {"photo grid", photoGrid.document(10, 10)},
        {"card with the mascot", TestCard::document(mascot, 70, 3000, 30, 4000, 10, 10)},
        {"card with a photo", TestCard::document(mascot, 70, 3000, 30, 4000, 10, 10, smallJPEG(), true)},
        {"48-piece puzzle", puzzle()},
        {"art library", artSheet()},
    };
    const GCodeGenerator generator(MachineCatalogue::quorvaneV3());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty result means validation found nothing to report. It is checked apart from
        // generating, so a failure shows which of the two steps objected.
        EXPECT_TRUE(generator.validate(c.document).empty());
        // The exception is caught inside the loop, so a design that cannot be generated is
        // recorded as a failure and the remaining ones still run.
        try {
            const GeneratedJob job = generator.generate(c.document);
            // Loose lower limits: they catch a job that comes out nearly empty without tying the
            // test to exact output.
            EXPECT_GT(job.lines.size(), 10u);
            EXPECT_GT(job.estimatedSeconds, 0);
        } catch (const GenerationError& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// Every starter project and kit sheet, on a machine with presets and wattage and on a bare GRBL
// controller that has neither.
TEST(DesignJobs, EveryStarterProjectBurns)
{
    const QByteArray picture = smallPNG();
    for (const MachineProfile& profile : {MachineCatalogue::quorvaneV3(), MachineProfile::genericGRBL()}) {
        const GCodeGenerator generator(profile);
        for (const StarterProjects::Project& project : StarterProjects::all()) {
            SCOPED_TRACE(profile.id.toStdString() + ": " + project.id.toStdString());
            // The picture is handed over only to projects that ask for one; the others get an
            // empty optional and must build without it.
            const Document document =
                project.document(profile, project.needsPicture ? std::optional(picture) : std::nullopt);
            // A document without items would pass the item loop unchecked, so it stops the test
            // here.
            ASSERT_FALSE(document.items.empty());
            for (const JobItem& item : document.items) {
                // Text and image items hold no paths, for which get_if returns null, and their
                // sizes are not checked below.
                const auto* shape = std::get_if<ShapeContent>(&item.content);
                if (!shape)
                    continue;
                // Only the jigsaw's cut lines run from border to border; every other outline is closed.
                const bool cutLines = item.name == QStringLiteral("Puzzle pieces");
                for (const Polyline& path : shape->paths) {
                    EXPECT_EQ(path.closed, !cutLines) << item.name.toStdString();
                    // Ends the whole test at the first bad coordinate, since one broken formula
                    // could otherwise report every point of a path.
                    for (const Point2& p : path.points)
                        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << item.name.toStdString();
                }
                // A frame of zero or negative size is refused as well as one that is not finite.
                EXPECT_TRUE(std::isfinite(item.x) && std::isfinite(item.y) && item.width > 0 && item.height > 0)
                    << item.name.toStdString();
            }
            EXPECT_TRUE(generator.validate(document).empty());
            try {
                const GeneratedJob job = generator.generate(document);
                EXPECT_GT(job.lines.size(), 10u);
                EXPECT_GT(job.estimatedSeconds, 0);
            } catch (const GenerationError& error) {
                ADD_FAILURE() << error.what();
            }
        }
    }
}
