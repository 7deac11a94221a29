#include "LaserCore/svg/SVGImporter.h"
#include "LaserCore/svg/SVGPaints.h"
#include "LaserCore/svg/SVGPathBuilder.h"
#include "LaserCore/svg/SVGTreeParser.h"

#include "SVGTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <stop_token>
#include <string>
#include <thread>

using namespace kc;
using namespace kc::SVGImporter;

namespace {

void expectFinite(const Result& result)
{
    EXPECT_TRUE(std::isfinite(result.widthMM) && std::isfinite(result.heightMM));
    for (const Part& part : result.parts)
        for (const Polyline& outline : part.paths)
            for (const Point2& point : outline.points)
                ASSERT_TRUE(std::isfinite(point.x) && std::isfinite(point.y)) << part.color.toStdString();
}

} // namespace

TEST(SVGHostileFiles, EntityExpansionStopsAtTheReadersLimit)
{
    std::string entities = "<!ENTITY l0 \"laughing\">";
    for (int level = 1; level <= 10; ++level) {
        entities += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            entities += "&l" + std::to_string(level - 1) + ";";
        entities += "\">";
    }
    const std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [" + entities + "]>\n"
                                 "<svg><style>&l10;</style><rect width='1' height='1'/></svg>";
    const ImportError error = test::importError(document);
    EXPECT_EQ(error.kind(), ImportError::Kind::invalidXML) << error.what();
}

TEST(SVGHostileFiles, ReferencesFanningOutAreTooComplex)
{
    // Each group uses the next one ten times: 10^30 circles from a few kilobytes.
    std::string body = "<defs><circle id='g30' r='1000'/>";
    for (int level = 29; level >= 0; --level) {
        body += "<g id='g" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i)
            body += "<use href='#g" + std::to_string(level + 1) + "'/>";
        body += "</g>";
    }
    body += "</defs><use href='#g0'/>";
    const ImportError error = test::importError(test::millimetreSVG(body));
    EXPECT_EQ(error, ImportError::tooComplex());
}

TEST(SVGHostileFiles, BudgetsCoverTheWholeWalk)
{
    // Groups that fan out without drawing anything run into the budget of element visits.
    std::string body = "<defs><g id='g12'/>";
    for (int level = 11; level >= 0; --level) {
        body += "<g id='g" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i)
            body += "<use href='#g" + std::to_string(level + 1) + "'/>";
        body += "</g>";
    }
    body += "</defs><use href='#g0'/>";
    const SVGTree fanOut = SVGTreeParser::parse(QByteArray::fromStdString(test::millimetreSVG(body)), maxElements);
    SVGWalker walker(fanOut, 10'000, maxPoints);
    EXPECT_THROW(walker.walkRoot(), ImportError);

    // One path whose curves flatten to 4000 points each.
    std::string data = "M0 0";
    for (int i = 0; i < 10; ++i)
        data += " c0 1000 1000 1000 1000 0";
    SVGPathBuilder builder(SVGMatrix{}, 30'000);
    EXPECT_THROW(builder.appendPathData(data), ImportError);

    // Points and visits count over the whole drawing, not per element: two paths of 4001 points.
    const std::string twoPaths = test::millimetreSVG(
        "<path d='M0 0 c0 1000 1000 1000 1000 0'/><path d='M0 0 c0 1000 1000 1000 1000 0'/>");
    const SVGTree tree = SVGTreeParser::parse(QByteArray::fromStdString(twoPaths), maxElements);
    SVGWalker fewPoints(tree, maxElements, 8001);
    EXPECT_THROW(fewPoints.walkRoot(), ImportError);
    SVGWalker fewVisits(tree, 1, maxPoints);
    EXPECT_THROW(fewVisits.walkRoot(), ImportError);
    SVGWalker enough(tree, 2, 8002);
    EXPECT_NO_THROW(enough.walkRoot());
}

TEST(SVGHostileFiles, DeeplyNestedGroupsImport)
{
    constexpr int depth = 100'000;
    std::string document = test::millimetreSVG("");
    document.resize(document.size() - 6); // without "</svg>"
    document.reserve(document.size() + depth * 8 + 64);
    for (int i = 0; i < depth; ++i)
        document += "<g>";
    document += "<rect width='3' height='2' fill='red'/>";
    for (int i = 0; i < depth; ++i)
        document += "</g>";
    document += "</svg>";

    const Result result = test::importText(document);
    ASSERT_EQ(result.parts.size(), 1u);
    EXPECT_EQ(result.widthMM, 3);
    EXPECT_EQ(result.heightMM, 2);

    // An element budget also bounds the tree itself.
    EXPECT_THROW(SVGTreeParser::parse(QByteArray::fromStdString(document), 1000), ImportError);
}

TEST(SVGHostileFiles, ExternalEntitiesAreNeverFetched)
{
    test::LoopbackHttpServer server([](const test::LoopbackHttpServer::Request&) {
        return test::LoopbackHttpServer::Response{200, ".a{fill:#ff0000}", "text/css"};
    });
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString secretPath = folder.filePath(QStringLiteral("secret.css"));
    QFile secret(secretPath);
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write(".b{fill:#00ff00} secret-words");
    secret.close();

    const std::string url = "http://" + server.host().toStdString() + "/style.css";
    const std::string document =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [\n"
        "<!ENTITY net SYSTEM \"" + url + "\">\n"
        "<!ENTITY file SYSTEM \"file://" + secretPath.toStdString() + "\">\n"
        "<!ENTITY % parameter SYSTEM \"" + url + "?parameter\">\n%parameter;\n]>\n"
        "<svg xmlns='http://www.w3.org/2000/svg' width='10mm' height='10mm' viewBox='0 0 10 10'>"
        "<style>&net;&file;</style><text>&file;</text>"
        "<rect class='a' width='1' height='1'/><rect class='b' x='2' width='1' height='1'/><rect id='&file;' x='4' width='1' height='1'/></svg>";

    try {
        const Result result = test::importText(document);
        ASSERT_EQ(result.parts.size(), 1u);
        EXPECT_EQ(result.parts[0].color, "#000000") << "no style sheet arrived through an entity";
        EXPECT_EQ(result.parts[0].paths.size(), 3u);
    } catch (const ImportError& error) {
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains(QStringLiteral("secret"))) << error.what();
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(SVGHostileFiles, NumbersBeyondTheDoubleRange)
{
    const Result result = test::importText(test::millimetreSVG(
        "<path d='M0 0 L10 0 L1e999 0 L20 20' fill='none' stroke='red'/>"
        "<rect width='1e999' height='5'/>"
        "<rect width='1e200' height='1e200' transform='scale(1e200)'/>"
        "<polygon points='0,0 1e308,0 1e308,1e308' fill='blue'/>"
        "<circle r='1e308' fill='green'/>"
        "<path d='M0 0 C1e308 1e308 -1e308 1e308 10 0' stroke='black' fill='none'/>"
        "<g transform='translate(1e999)'><rect width='2' height='2' fill='#333'/></g>"));
    expectFinite(result);
    const auto red = std::find_if(result.parts.begin(), result.parts.end(), [](const Part& part) {
        return part.color == "#ff0000";
    });
    ASSERT_NE(red, result.parts.end());
    EXPECT_EQ(Shapes::bounds(red->paths).width, 10) << "the path stops at the number it cannot read";
    EXPECT_EQ(red->paths.size(), 1u);
    EXPECT_EQ(red->paths[0].points.size(), 2u);

    // The widest drawing still has a finite size.
    const Result wide = test::importText(test::millimetreSVG("<line x1='-1e299' x2='1e299' stroke='red'/>"));
    expectFinite(wide);
    EXPECT_EQ(wide.widthMM, 2e299);
}

namespace {

// Closed scribbles of 25 points, every point within 30 units of its scribble's centre, the
// centres spread over a square of 1 000 units, all filled black: each overlaps dozens of others
// and crosses itself.
std::string overlappingScribbles(int count)
{
    std::uint64_t state = 0x5eed;
    const auto next = [&state](double low, double high) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return low + (high - low) * double(state >> 11) / double(1ULL << 53);
    };
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='250mm' height='250mm' viewBox='0 0 1000 1000'>";
    for (int i = 0; i < count; ++i) {
        const double x = next(30, 970);
        const double y = next(30, 970);
        text += "<path d='M";
        for (int k = 0; k < 25; ++k)
            text += (k > 0 ? " L" : "") + std::to_string(int(x + next(-30, 30))) + ' ' + std::to_string(int(y + next(-30, 30)));
        text += "Z'/>";
    }
    return text + "</svg>";
}

} // namespace

TEST(SVGHostileFiles, ManyOverlappingScribblesAreUnitedOrRefusedAsTooComplex)
{
    const std::string document = overlappingScribbles(10'000);
    try {
        const Result result = test::importText(document);
        ASSERT_EQ(result.parts.size(), 1u);
        const Part& part = result.parts.front();
        EXPECT_TRUE(part.engrave);
        // United: the scribbles cover most of the drawing, and no outline crosses another.
        double area = 0;
        for (const Polyline& outline : part.paths)
            area += outline.signedArea();
        const double drawn = result.widthMM * result.heightMM;
        EXPECT_GT(area, 0.8 * drawn);
        EXPECT_LE(area, drawn * (1 + 1e-9));
    } catch (const ImportError& error) {
        EXPECT_EQ(error, ImportError::tooComplex());
    }
}

TEST(SVGHostileFiles, UnitingFillsBeyondTheBudgetIsTooComplex)
{
    // One even-odd path of 25 000 tall thin triangles side by side, each with a corner at its
    // own height: every sweep line crosses about every long edge. Far fewer points than the point
    // budget.
    std::string d;
    for (int i = 0; i < 25'000; ++i) {
        const std::string x = std::to_string(i);
        d += "M" + x + " 0 L" + x + ".5 100000 L" + x + ".9 " + std::to_string(10'000 + 3 * i) + " Z";
    }
    const std::string document = "<svg xmlns='http://www.w3.org/2000/svg' width='200mm' height='200mm' "
                                 "viewBox='0 0 25000 100000'><path fill-rule='evenodd' d='" + d + "'/></svg>";
    const ImportError error = test::importError(document);
    EXPECT_EQ(error, ImportError::tooComplex());
    EXPECT_EQ(QString::fromUtf8(error.what()),
              QStringLiteral("The SVG is too complex to import. Simplify it in your design app and export again."));

    // The same shape, a hundred triangles of it, imports.
    std::string few;
    for (int i = 0; i < 100; ++i) {
        const std::string x = std::to_string(i);
        few += "M" + x + " 0 L" + x + ".5 1000 L" + x + ".9 50 Z";
    }
    const Result result = test::importText("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 1000'>"
                                           "<path fill-rule='evenodd' d='" + few + "'/></svg>");
    ASSERT_EQ(result.parts.size(), 1u);
    EXPECT_TRUE(result.parts.front().engrave);
}

namespace {

// Random numbers in [0, 1) from a fixed seed.
class Seeded {
public:
    explicit Seeded(std::uint64_t seed) : state_(seed) {}
    double next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(state_ >> 11) / double(1ULL << 53);
    }

private:
    std::uint64_t state_;
};

// `count` bars 3 000 × 3 units through the middle of a 4 000-unit page at random angles, as the
// subpaths of one even-odd path: each bar crosses nearly every other one four times.
std::string barLattice(int count)
{
    Seeded random(0xba55);
    std::string d;
    const auto point = [&d](double x, double y) { d += std::to_string(int(std::lround(x * 10))) + ' ' + std::to_string(int(std::lround(y * 10))) + ' '; };
    for (int i = 0; i < count; ++i) {
        const double angle = random.next() * 3.141592653589793;
        const double x = 2000 + (random.next() - 0.5) * 200, y = 2000 + (random.next() - 0.5) * 200;
        const double dx = std::cos(angle) * 1500, dy = std::sin(angle) * 1500;
        const double nx = -std::sin(angle) * 1.5, ny = std::cos(angle) * 1.5;
        d += 'M';
        point(x - dx - nx, y - dy - ny);
        d += 'L';
        point(x + dx - nx, y + dy - ny);
        point(x + dx + nx, y + dy + ny);
        point(x - dx + nx, y - dy + ny);
        d += 'Z';
    }
    return "<svg xmlns='http://www.w3.org/2000/svg' width='400mm' height='400mm' viewBox='0 0 40000 40000'>"
           "<path fill-rule='evenodd' d='" + d + "'/></svg>";
}

// One even-odd path through `count` random points of a 1 000-unit square.
std::string randomEvenOddPath(int count)
{
    Seeded random(0x3a1c);
    std::string d = "M";
    for (int i = 0; i < count; ++i)
        d += std::to_string(int(random.next() * 1000)) + ' ' + std::to_string(int(random.next() * 1000)) + ' ';
    return "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='100mm' viewBox='0 0 1000 1000'>"
           "<path fill-rule='evenodd' d='" + d + "Z'/></svg>";
}

std::size_t pointsOf(const std::vector<Part>& parts)
{
    std::size_t points = 0;
    for (const Part& part : parts)
        for (const Polyline& outline : part.paths)
            points += outline.points.size();
    return points;
}

} // namespace

TEST(SVGHostileFiles, FillsWhoseOutlinesCrossTooOftenAreTooComplex)
{
    // Refused while counting the crossings, before any sweep: these took minutes and gigabytes.
    for (const std::string& document : {barLattice(2000), randomEvenOddPath(10'000)}) {
        const ImportError error = test::importError(document);
        EXPECT_EQ(error, ImportError::tooComplex());
    }
    // Fewer of them unite.
    const Result few = test::importText(barLattice(100));
    ASSERT_EQ(few.parts.size(), 1u);
    EXPECT_GT(pointsOf(few.parts), 10'000u);
    EXPECT_EQ(test::importText(randomEvenOddPath(200)).parts.size(), 1u);
}

TEST(SVGHostileFiles, NoImportPlacesMorePointsThanItsBudget)
{
    // United fills and strokes alike count towards the points of the result. (A sweep makes a few
    // points more than its result keeps: the fills are allowed some slack.)
    std::string strokes;
    for (int i = 0; i < 20; ++i) {
        strokes += "<polyline fill='none' stroke='red' points='";
        for (int k = 0; k < 100; ++k)
            strokes += std::to_string(k) + ',' + std::to_string((k * 7 + i) % 50) + ' ';
        strokes += "'/>";
    }
    struct Case {
        std::string drawing;
        std::size_t slack;
    };
    for (const Case& c : {Case{barLattice(60), 2}, Case{test::millimetreSVG(strokes), 1}}) {
        const std::vector<SVGWalker::PaintedOutlines> painted = test::walk(c.drawing).painted;
        std::vector<SVGWalker::PaintedOutlines> copy = painted;
        ClipperAdapter::SweepBudget unlimited(ClipperAdapter::SweepBudget::unlimited);
        const std::size_t points = pointsOf(takeParts(copy, unlimited));
        ASSERT_GT(points, 1'000u);

        ClipperAdapter::SweepBudget::Limits enough;
        enough.points = c.slack * points;
        copy = painted;
        ClipperAdapter::SweepBudget within(enough);
        EXPECT_EQ(pointsOf(takeParts(copy, within)), points);
        ClipperAdapter::SweepBudget::Limits fewer;
        fewer.points = points - 1;
        copy = painted;
        ClipperAdapter::SweepBudget short_(fewer);
        EXPECT_THROW(takeParts(copy, short_), ClipperAdapter::TooMuchWork);
    }
}

namespace {

// `lattices` separate even-odd lattices of `bars` crossing bars in one colour, side by side: each
// unites in a sweep of its own, and each sweep makes tens of thousands of points.
std::string separateLattices(int lattices, int bars)
{
    Seeded random(0x1a77);
    std::string text = "<svg xmlns='http://www.w3.org/2000/svg' width='400mm' height='400mm' viewBox='0 0 4000 4000'>";
    for (int l = 0; l < lattices; ++l) {
        const double cx = 200 + 400 * (l % 10), cy = 200 + 400 * (l / 10);
        std::string d;
        for (int i = 0; i < bars; ++i) {
            const double angle = random.next() * 3.141592653589793;
            const double x = cx + (random.next() - 0.5) * 20, y = cy + (random.next() - 0.5) * 20;
            const double dx = std::cos(angle) * 150, dy = std::sin(angle) * 150;
            const double nx = -std::sin(angle) * 1.5, ny = std::cos(angle) * 1.5;
            d += 'M' + std::to_string(x - dx - nx) + ' ' + std::to_string(y - dy - ny) + 'L' + std::to_string(x + dx - nx) + ' '
                 + std::to_string(y + dy - ny) + ' ' + std::to_string(x + dx + nx) + ' ' + std::to_string(y + dy + ny) + ' '
                 + std::to_string(x - dx + nx) + ' ' + std::to_string(y - dy + ny) + 'Z';
        }
        text += "<path fill='#222' fill-rule='evenodd' d='" + d + "'/>";
    }
    return text + "</svg>";
}

} // namespace

TEST(SVGHostileFiles, AnImportIsRefusedAtTheUnionThatPassesItsBudget)
{
    // Each lattice's union is far within what one sweep may meet, and the crossings of all of them
    // far within the import's; what they cost is counted as each union is made: its work (above
    // all the points its sweep makes), and the points it adds to the part.
    constexpr int lattices = 12;
    const std::vector<SVGWalker::PaintedOutlines> painted = test::walk(separateLattices(lattices, 40)).painted;
    ClipperAdapter::SweepBudget::Limits counting;
    counting.crossingsPerSweep = maxCrossingsPerSweep;
    std::vector<SVGWalker::PaintedOutlines> copy = painted;
    ClipperAdapter::SweepBudget measure(counting);
    const std::size_t points = pointsOf(takeParts(copy, measure));
    const std::uint64_t work = ClipperAdapter::SweepBudget::unlimited - measure.left();
    const std::uint64_t crossingsEach = measure.crossingsSpent() / lattices;
    ASSERT_GT(crossingsEach, 1'000u);
    ASSERT_GT(points / lattices, 2 * crossingsEach) << "even-odd lattices keep every crossing on their outline";

    struct Case {
        const char* name;
        ClipperAdapter::SweepBudget::Limits limits;
    };
    ClipperAdapter::SweepBudget::Limits byWork = counting;
    byWork.work = work * 7 / 2 / lattices; // three and a half lattices' work
    ClipperAdapter::SweepBudget::Limits byPoints = counting;
    byPoints.points = points * 7 / 2 / lattices;
    for (const Case& c : {Case{"work", byWork}, Case{"points", byPoints}}) {
        SCOPED_TRACE(c.name);
        copy = painted;
        ClipperAdapter::SweepBudget budget(c.limits);
        EXPECT_THROW(takeParts(copy, budget), ClipperAdapter::TooMuchWork);
        EXPECT_LE(budget.crossingsSpent(), 4 * crossingsEach + crossingsEach / 2) << "lattices were united after the budget ran out";
    }
}

TEST(SVGHostileFiles, AStopEndsTheImportWhileItsXMLIsRead)
{
    // A large file that turns out broken at its very end: asked to stop, the import ends while it
    // reads, before the reader could find the fault.
    std::string rects;
    for (int i = 0; i < 20'000; ++i)
        rects += "<rect x='" + std::to_string(i % 100) + "' y='" + std::to_string(i / 100) + "' width='1' height='1'/>";
    const QByteArray broken = QByteArray::fromStdString(test::millimetreSVG(rects) + "<unclosed");
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(SVGTreeParser::parse(broken, maxElements, stopped.get_token()), Cancelled);
    EXPECT_THROW(importSVG(broken, stopped.get_token()), Cancelled);
    const ImportError error = test::importError(broken.toStdString());
    EXPECT_EQ(error.kind(), ImportError::Kind::invalidXML);
}

TEST(SVGHostileFiles, AStopRequestEndsTheImport)
{
    const QByteArray small = QByteArray::fromStdString(test::millimetreSVG("<rect width='10' height='10'/>"));
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(importSVG(small, stopped.get_token()), Cancelled);
    EXPECT_EQ(importSVG(small, std::stop_source().get_token()).parts.size(), 1u);

    // Asked to stop while it unites thousands of overlapping scribbles.
    const QByteArray large = QByteArray::fromStdString(overlappingScribbles(10'000));
    std::stop_source stop;
    std::exception_ptr outcome;
    std::thread importing([&] {
        try {
            importSVG(large, stop.get_token());
        } catch (...) {
            outcome = std::current_exception();
        }
    });
    stop.request_stop();
    importing.join();
    ASSERT_TRUE(outcome);
    EXPECT_THROW(std::rethrow_exception(outcome), Cancelled);
}
