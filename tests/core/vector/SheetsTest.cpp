#include "LaserCore/vector/Sheets.h"

#include "LaserCore/document/Shapes.h"
#include "LaserCore/vector/PathOps.h"
#include "tests/core/vector/OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kc {
namespace {

using namespace fixtures;

Sheets::Piece piece(const char* name, int sheet, std::vector<Polyline> paths)
{
    return Sheets::Piece{QUuid::createUuid(), QString::fromUtf8(name), sheet, std::move(paths)};
}

std::vector<QUuid> idsOf(std::initializer_list<const Sheets::Piece*> pieces)
{
    std::vector<QUuid> ids;
    for (const Sheets::Piece* p : pieces)
        ids.push_back(p->id);
    return ids;
}

Polyline circle(double cx, double cy, double radius)
{
    Polyline outline = Shapes::ellipse(2 * radius, 2 * radius, 180).front();
    for (Point2& point : outline.points)
        point = {point.x + cx - radius, point.y + cy - radius};
    return outline;
}

TEST(SheetsFilledArea, HolesCountAgainstTheirOutlineAndCopiesDoNotHoldEachOther)
{
    struct Case {
        const char* name;
        std::vector<Polyline> part;
        double area;
    };
    Polyline openSquare = square(0, 0, 10);
    openSquare.closed = false;
    const Case cases[] = {
        {"square", {square(0, 0, 10)}, 100},
        {"ring, hole drawn either way", {square(0, 0, 20), square(5, 5, 10, false)}, 300},
        {"ring, hole drawn the same way", ring(), 300},
        {"island in the hole", {square(0, 0, 20), square(5, 5, 10), square(7, 7, 6)}, 336},
        {"the same outline twice", {square(0, 0, 10), square(0, 0, 10)}, 200},
        {"open lines only", {openSquare, line({0, 0}, {5, 5})}, 0},
        {"an open copy holds nothing", {square(2, 2, 2), openSquare}, 4},
        {"empty", {}, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Sheets::filledArea(c.part), c.area, 1e-9) << c.name;
}

TEST(SheetsGrouping, PiecesBySheetKeepTheirOrderAndOutlinesKeepOnlyClosedOnes)
{
    const Sheets::Piece a = piece("a", 2, {square(0, 0, 10)});
    const Sheets::Piece b = piece("b", 1, {square(5, 0, 10)});
    const Sheets::Piece c = piece("c", 2, {square(20, 0, 10), line({0, -5}, {30, -5})});
    const auto bySheet = Sheets::piecesBySheet({a, b, c});
    ASSERT_EQ(bySheet.size(), 2u);
    EXPECT_EQ(bySheet.at(1), (std::vector<Sheets::Piece>{b}));
    EXPECT_EQ(bySheet.at(2), (std::vector<Sheets::Piece>{a, c}));

    const std::vector<Polyline> outline = Sheets::outline({a, b, c});
    EXPECT_EQ(closedCount(outline), outline.size());
    ASSERT_EQ(outline.size(), 2u);
    EXPECT_NEAR(Sheets::filledArea(outline), 150 + 100, 1e-6);
}

TEST(SheetsParts, SeparatePartsComeInReadingOrderAndSpecksDropOut)
{
    // 0.4 mm² is no part at all; the higher square reads first.
    const std::vector<Sheets::Piece> pieces{piece("low", 1, {square(0, 0, 10)}),
                                            piece("high", 1, {square(20, 5, 10)}),
                                            piece("speck", 1, {square(40, 0, std::sqrt(0.4))}),
                                            piece("line", 1, {line({0, -5}, {30, -5})})};
    const std::vector<std::vector<Polyline>> parts = Sheets::parts(pieces);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_NEAR(Shapes::bounds(parts[0]).minX(), 20, 1e-6);
    EXPECT_NEAR(Shapes::bounds(parts[1]).minX(), 0, 1e-6);
}

TEST(SheetsCheck, APartNeedsHalfItsAreaCarriedBySheetBelow)
{
    struct Case {
        double carried; // share of the top square over the bottom one
        const char* message;
    };
    const Case cases[] = {
        {0.30, "Sheet 2: “Top” has too little under it on sheet 1, so it can't be glued down."},
        {0.03, "Sheet 2: “Top” has nothing under it on sheet 1, so it can't be glued down."},
        {0.60, nullptr},
        {0.50, nullptr},
    };
    for (const Case& c : cases) {
        const Sheets::Piece bottom = piece("Bottom", 1, {square(0, 0, 10)});
        const Sheets::Piece top = piece("Top", 2, {square(10 * (1 - c.carried), 0, 10)});
        const std::vector<Sheets::Issue> issues = Sheets::check({top, bottom});
        if (!c.message) {
            EXPECT_TRUE(issues.empty()) << c.carried;
            continue;
        }
        ASSERT_EQ(issues.size(), 1u) << c.carried;
        EXPECT_EQ(issues[0], (Sheets::Issue{2, Sheets::Issue::Kind::nothingUnder, {top.id}, QString::fromUtf8(c.message)}));
    }
}

TEST(SheetsCheck, ASheetOverAnEmptySheetHasNothingToSitOn)
{
    const Sheets::Piece back = piece("Back", 1, {square(0, 0, 50)});
    const Sheets::Piece left = piece("Left", 3, {square(0, 0, 10)});
    const Sheets::Piece right = piece("Right", 3, {square(5, 0, 10)});
    const std::vector<Sheets::Issue> issues = Sheets::check({left, back, right});
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0], (Sheets::Issue{3, Sheets::Issue::Kind::nothingUnder, idsOf({&left, &right}),
                                        QStringLiteral("Sheet 3 has nothing to sit on: sheet 2 is empty.")}));
}

TEST(SheetsCheck, ASheetInSeveralPartsIsLooseAfterItsUnsupportedParts)
{
    const Sheets::Piece back = piece("Back", 1, {square(0, 0, 30)});
    const Sheets::Piece carried = piece("Carried", 2, {square(0, 0, 10)});
    const Sheets::Piece overhang = piece("Overhang", 2, {square(40, 0, 10)});
    const std::vector<Sheets::Issue> issues = Sheets::check({back, carried, overhang});
    ASSERT_EQ(issues.size(), 2u);
    EXPECT_EQ(issues[0], (Sheets::Issue{2, Sheets::Issue::Kind::nothingUnder, {overhang.id},
                                        QStringLiteral("Sheet 2: “Overhang” has nothing under it on sheet 1, so it "
                                                       "can't be glued down.")}));
    EXPECT_EQ(issues[1], (Sheets::Issue{2, Sheets::Issue::Kind::loose, idsOf({&carried, &overhang}),
                                        QStringLiteral("Sheet 2 comes off the laser in 2 separate pieces. Small loose "
                                                       "pieces are hard to line up: join them with a bridge (Weld), or "
                                                       "move them to another sheet.")}));

    // On sheet 1 alone: only the loose issue.
    const Sheets::Piece other = piece("Other", 1, {square(50, 0, 10)});
    const std::vector<Sheets::Issue> bottom = Sheets::check({back, other});
    ASSERT_EQ(bottom.size(), 1u);
    EXPECT_EQ(bottom[0].kind, Sheets::Issue::Kind::loose);
    EXPECT_EQ(bottom[0].sheet, 1);
    EXPECT_TRUE(bottom[0].message.startsWith(QStringLiteral("Sheet 1 comes off the laser in 2 separate pieces.")));
}

TEST(SheetsCheck, PartsOfHalfASquareMillimetreOrLessAreIgnored)
{
    const double side = std::sqrt(0.4);
    const Sheets::Piece back = piece("Back", 1, {square(0, 0, 10)});
    const Sheets::Piece speck = piece("Speck", 1, {square(20, 0, side)});
    const Sheets::Piece floating = piece("Floating", 2, {square(40, 0, side)});
    EXPECT_TRUE(Sheets::check({back, speck, floating}).empty());
}

TEST(SheetsCheck, AnUnsupportedPartWithNoPieceInsideItIsAPiece)
{
    // Every corner of a triangle standing on its tip lies where the winding test counts it as
    // outside: the lower apex on two edges through it, the top corners on the upper edge.
    const Sheets::Piece back = piece("Back", 1, {square(0, 0, 10)});
    const Sheets::Piece tip = piece("Tip", 2, {Polyline{{{30, 10}, {40, 10}, {35, 0}}, true}});
    const std::vector<Sheets::Issue> issues = Sheets::check({back, tip});
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0], (Sheets::Issue{2, Sheets::Issue::Kind::nothingUnder, {},
                                        QStringLiteral("Sheet 2: “A piece” has nothing under it on sheet 1, so it "
                                                       "can't be glued down.")}));
}

TEST(SheetsCheck, ManyPiecesOnTheFirstSheetWithoutOverlapNeedNoSupport)
{
    const std::vector<Sheets::Issue> issues =
        Sheets::check({piece("a", 1, {square(0, 0, 10)}), piece("b", 1, {square(5, 5, 10)})});
    EXPECT_TRUE(issues.empty());
}

TEST(SheetsCheck, PiecesMeetingOnlyAlongAnEdge)
{
    const Sheets::Piece back = piece("Back", 1, {square(0, 0, 10)});
    const Sheets::Piece beside = piece("Beside", 1, {square(10, 0, 10, false)});
    const Sheets::Piece nextTo = piece("Next to", 2, {square(10, 0, 10)});
    const QString unsupported =
        QStringLiteral("Sheet 2: “Next to” has nothing under it on sheet 1, so it can't be glued down.");
    struct Case {
        const char* name;
        std::vector<Sheets::Piece> pieces;
        std::vector<Sheets::Issue> issues;
    };
    const std::vector<Case> cases{
        {"side by side they are one part", {back, beside}, {}},
        {"an edge carries nothing", {back, nextTo}, {{2, Sheets::Issue::Kind::nothingUnder, {nextTo.id}, unsupported}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sheets::check(c.pieces), c.issues);
    }
}

TEST(SheetsPiecesTouching, APieceTouchesWhenOneOfItsPointsIsInsideTheOuterOutline)
{
    const std::vector<Polyline> part{square(0, 0, 20), square(5, 5, 10)};
    const Sheets::Piece inside = piece("inside", 1, {square(1, 1, 2)});
    const Sheets::Piece inHole = piece("in the hole", 1, {square(8, 8, 2)});
    const Sheets::Piece outside = piece("outside", 1, {square(30, 0, 5)});
    const Sheets::Piece crossing = piece("crossing", 1, {line({-5, 10}, {5, 10})});
    EXPECT_EQ(Sheets::piecesTouching(part, {outside, inside, inHole, crossing}),
              (std::vector<Sheets::Piece>{inside, inHole, crossing}));
    EXPECT_TRUE(Sheets::piecesTouching({}, {inside}).empty());
    EXPECT_TRUE(Sheets::piecesTouching({Polyline{{{0, 0}, {20, 20}}, true}}, {inside}).empty());
}

TEST(SheetsLayeredPicture, AnEmptyBackMakesNoSheetsAndFrontsOutsideItOnlyTheBack)
{
    EXPECT_TRUE(Sheets::layeredPicture({}, {{square(0, 0, 10)}}, 1).empty());
    EXPECT_TRUE(Sheets::layeredPicture({line({0, 0}, {10, 10})}, {{square(0, 0, 10)}}, 1).empty());

    const std::vector<Polyline> back{square(0, 0, 40)};
    const std::vector<std::vector<Polyline>> fronts{{square(100, 0, 10)},
                                                     {square(40, 0, 10)},             // touching only
                                                     {square(39.9, 0, 0.1 * 4)},     // 0.04 mm² inside
                                                     {line({0, 0}, {40, 40})}};      // no area at all
    const std::vector<Sheets::PictureSheet> sheets = Sheets::layeredPicture(back, fronts, 1);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].sheet, 1);
    EXPECT_NEAR(Sheets::filledArea(sheets[0].cut), 1600, 1e-6);
    EXPECT_EQ(sheets[0].engrave, sheets[0].cut);
}

TEST(SheetsLayeredPicture, NestedFrontsAreEngravedWhereTheyShowPlusTheOverlap)
{
    const double overlap = 1;
    const std::vector<Polyline> back{square(0, 0, 100)};
    const Polyline large = circle(50, 50, 30);
    const Polyline small = circle(50, 50, 10);
    const std::vector<Sheets::PictureSheet> sheets = Sheets::layeredPicture(back, {{large}, {small}}, overlap);
    ASSERT_EQ(sheets.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(sheets[std::size_t(j)].sheet, j + 1);
        EXPECT_EQ(closedCount(sheets[std::size_t(j)].engrave), sheets[std::size_t(j)].engrave.size());
    }

    const double largeArea = std::fabs(large.signedArea());
    const double smallArea = std::fabs(small.signedArea());
    // Cut along the back, the large circle and the small one.
    EXPECT_NEAR(Sheets::filledArea(sheets[0].cut), 10000, 1e-6);
    EXPECT_NEAR(Sheets::filledArea(sheets[1].cut), largeArea, 1);
    EXPECT_NEAR(Sheets::filledArea(sheets[2].cut), smallArea, 1);
    // Engraved: all but the large circle shrunk by the overlap; the large circle but the small one
    // shrunk; the whole small circle.
    const double pi = std::acos(-1.0);
    EXPECT_NEAR(Sheets::filledArea(sheets[0].engrave), 10000 - pi * 29 * 29, 3);
    EXPECT_NEAR(Sheets::filledArea(sheets[1].engrave), largeArea - pi * 9 * 9, 3);
    EXPECT_NEAR(Sheets::filledArea(sheets[2].engrave), smallArea, 1);

    struct Probe {
        Point2 point;
        bool onBack, onLarge, onSmall;
    };
    const Probe probes[] = {
        {{5, 5}, true, false, false},      // only the back shows here
        {{50, 79.5}, true, true, false},   // under the large circle's edge, within the overlap
        {{50, 75}, false, true, false},    // the large circle shows here
        {{50, 59.5}, false, true, true},   // under the small circle's edge
        {{50, 50}, false, false, true},    // the small circle shows here
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(covers(sheets[0].engrave, p.point), p.onBack) << p.point.x << ", " << p.point.y;
        EXPECT_EQ(covers(sheets[1].engrave, p.point), p.onLarge) << p.point.x << ", " << p.point.y;
        EXPECT_EQ(covers(sheets[2].engrave, p.point), p.onSmall) << p.point.x << ", " << p.point.y;
    }
}

TEST(SheetsLayeredPicture, AFrontIsClippedToThePicture)
{
    const std::vector<Sheets::PictureSheet> sheets =
        Sheets::layeredPicture({square(0, 0, 20)}, {{square(10, 10, 20)}}, 1);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_NEAR(Sheets::filledArea(sheets[1].cut), 100, 1e-6);
    EXPECT_NEAR(Sheets::filledArea(sheets[1].engrave), 100, 1e-6);
    // The back is engraved all over but under the front's square shrunk by the overlap on every
    // side.
    EXPECT_NEAR(Sheets::filledArea(sheets[0].engrave), 400 - 64, 1e-6);
}

} // namespace
} // namespace kc
