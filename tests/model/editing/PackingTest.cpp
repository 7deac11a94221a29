#include "LaserCore/base/WorkerThreads.h"
#include "app/model/editing/Packing.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeJobs.h"
#include "tests/model/editing/EditingFixture.h"
#include "tests/support/PoolHold.h"
#include "tests/support/WaitUntil.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>

namespace kc {
namespace {

using test::EditingFixture;
using Outcome = Packing::PackOutcome;

// Runs a packing to its end; `meanwhile` runs while the background steps are under way.
std::optional<Outcome> pack(AppModel& app, bool turn, bool fill, Rect sheet, double gap = 2,
                            const std::function<void()>& meanwhile = {})
{
    std::optional<Outcome> outcome;
    std::optional<test::PoolHold> hold;
    if (meanwhile)
        hold.emplace(WorkerThreads::pool());
    const bool started =
        Packing::startPacking(app, turn, fill, sheet, gap, [&](const Outcome& told) { outcome = told; });
    if (meanwhile) {
        meanwhile();
        hold->release();
    }
    if (started) {
        EXPECT_TRUE(test::waitUntil([&] { return !ShapeJobs::of(app).running(); }, std::chrono::minutes(3)));
    }
    return outcome;
}

TEST(Packing, OutcomeSentences)
{
    struct Case {
        Outcome outcome;
        const char* text;
    };
    const Case cases[] = {
        {{1, 0, 0}, "Packed 1 piece. Ctrl+Z undoes it."},
        {{4, 1, 2}, "Packed 4 pieces and added 1 copy. 2 didn't fit and stayed where they were. Ctrl+Z undoes it."},
        {{2, 0, 1}, "Packed 2 pieces. 1 didn't fit and stayed where it was. Ctrl+Z undoes it."},
        {{0, 0, 3}, "Packed 0 pieces. 3 didn't fit and stayed where they were. Ctrl+Z undoes it."},
        {{1, 37, 0}, "Packed 1 piece and added 37 copies. Ctrl+Z undoes it."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.outcome.message(), QString::fromUtf8(c.text));
}

// Every pair examined in (i, j) order, as the reference for the faster search.
std::vector<Packing::Piece> slowPieces(const std::vector<JobItem>& items)
{
    std::vector<std::size_t> parent(items.size());
    for (std::size_t i = 0; i < parent.size(); ++i)
        parent[i] = i;
    auto root = [&](std::size_t n) {
        while (parent[n] != n) {
            parent[n] = parent[parent[n]];
            n = parent[n];
        }
        return n;
    };
    auto grown = [&](const JobItem& item) {
        const Rect b = item.bounds();
        return Rect(b.x - 0.01, b.y - 0.01, b.width + 0.02, b.height + 0.02);
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const bool grouped = items[i].groupID && items[i].groupID == items[j].groupID;
            if (grouped || grown(items[i]).intersects(grown(items[j]))) {
                const std::size_t ri = root(i), rj = root(j);
                parent[ri] = rj;
            }
        }
    }
    std::vector<Packing::Piece> pieces;
    std::vector<std::size_t> roots;
    for (std::size_t r = 0; r < items.size(); ++r) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (root(i) != r)
                continue;
            if (roots.empty() || roots.back() != r) {
                roots.push_back(r);
                pieces.emplace_back();
            }
            pieces.back().push_back(items[i]);
        }
    }
    return pieces;
}

TEST(Packing, PiecesJoinOverlappingAndGroupedItemsInRootOrder)
{
    EditingFixture f;
    const QUuid group = QUuid::createUuid();
    // 0 and 2 overlap (2's root wins), 1 stands alone, 3 and 4 are a group far apart, 5 touches 4
    // within the margin.
    f.design({f.item(0, 0, 10, 10), f.item(50, 50, 5, 5), f.item(5, 5, 10, 10), f.item(100, 0, 5, 5, group),
              f.item(300, 200, 5, 5, group), f.item(305.015, 200, 5, 5)});
    const std::vector<Packing::Piece> pieces = Packing::packablePieces(f.app);
    auto names = [&](const Packing::Piece& piece) {
        std::vector<QUuid> ids;
        for (const JobItem& item : piece)
            ids.push_back(item.id);
        return ids;
    };
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(Packing::pieceCount(f.app), 3u);
    EXPECT_EQ(names(pieces[0]), (std::vector<QUuid>{f.idAt(1)}));
    EXPECT_EQ(names(pieces[1]), (std::vector<QUuid>{f.idAt(0), f.idAt(2)}));
    EXPECT_EQ(names(pieces[2]), (std::vector<QUuid>{f.idAt(3), f.idAt(4), f.idAt(5)}));

    // The selection alone, when there is one.
    Selection(f.app).selectItems(f.ids({1, 3}));
    EXPECT_EQ(Packing::packablePieces(f.app).size(), 2u);
    EXPECT_EQ(Packing::pieceCount(f.app), 2u);

    // Random sets agree with every pair examined in order.
    std::mt19937 random(11);
    const std::vector<QUuid> groups{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    for (int round = 0; round < 20; ++round) {
        std::vector<JobItem> items;
        for (int i = 0; i < 60; ++i) {
            std::optional<QUuid> g;
            if (random() % 5 == 0)
                g = groups[random() % groups.size()];
            JobItem item = f.item(double(random() % 300), double(random() % 300), double(random() % 20),
                                  double(random() % 20), g);
            item.rotation = double(random() % 360);
            items.push_back(item);
        }
        EXPECT_EQ(Packing::packablePieces(items), slowPieces(items)) << round;
    }
    EXPECT_TRUE(Packing::packablePieces(std::vector<JobItem>{}).empty());

    // Two heaps dealt out in turn at random, deep enough that the joined pairs are thinned out
    // while they are still being found: the roots, and so the order of the pieces, stay the same.
    std::vector<JobItem> heaps;
    for (int i = 0; i < 2'400; ++i)
        heaps.push_back(f.item(100.0 * double(random() % 2) + double(random() % 5), 10, 20, 20));
    const std::vector<Packing::Piece> heaped = Packing::packablePieces(heaps);
    ASSERT_EQ(heaped.size(), 2u);
    EXPECT_EQ(heaped, slowPieces(heaps));
}

TEST(Packing, ACountWithABudgetTakesOneGroupForOnePieceAndLeavesManyItemsUncounted)
{
    // Separate squares in a row, more of them than a count with a budget looks at.
    const std::size_t many = Packing::countedItems + 1;
    const QUuid group = QUuid::createUuid();
    struct Case {
        const char* what;
        bool grouped;
        std::size_t selected; // the first ones; 0: none, so the whole design
        std::optional<std::size_t> budgeted;
    };
    const Case cases[] = {
        {"one group, however many", true, 0, 1},
        {"too many to count", false, 0, std::nullopt},
        {"a selection small enough", false, 3, 3},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        std::vector<JobItem> items;
        for (std::size_t i = 0; i < many; ++i)
            items.push_back(f.item(double(i % 100) * 3, double(i / 100) * 3, 2, 2, c.grouped ? std::optional(group) : std::nullopt));
        f.design(items);
        if (c.selected > 0)
            Selection(f.app).selectItems(f.ids({0, 1, 2}));
        EXPECT_EQ(Packing::pieceCount(f.app, Packing::countingBudget), c.budgeted) << c.what;
        EXPECT_EQ(Packing::pieceCount(f.app), c.grouped ? 1 : c.selected > 0 ? c.selected : many) << c.what;
    }
}

TEST(Packing, AnEmptyDesignGivesNothingAndNoStep)
{
    EditingFixture f;
    f.design({});
    const std::size_t steps = f.undoSteps();
    EXPECT_EQ(pack(f.app, true, true, Rect(0, 0, 400, 300)), std::nullopt);
    EXPECT_EQ(f.undoSteps(), steps);
}

TEST(Packing, FillingNumbersTheCopiesAndSelectsThemAll)
{
    EditingFixture f;
    f.design({f.item(200, 200, 10, 10, std::nullopt, "Heart"), f.item(300, 250, 5, 5, std::nullopt, "Other")});
    Selection(f.app).selectItems(f.ids({0}));
    const std::size_t steps = f.undoSteps();

    // 40 mm: three 10 mm squares across and up with 2 mm gaps.
    const std::optional<Outcome> outcome = pack(f.app, true, true, Rect(0, 0, 40, 40));

    ASSERT_EQ(outcome, (Outcome{1, 8, 0}));
    const std::vector<JobItem>& items = f.app.document().items;
    ASSERT_EQ(items.size(), 2u + 8u);
    EXPECT_EQ(items[0].name, "Heart");
    EXPECT_NEAR(items[0].x, 2, 1e-9);
    EXPECT_NEAR(items[0].y, 2, 1e-9);
    EXPECT_EQ(items[1].x, 300); // not selected: not packed
    for (int n = 2; n <= 9; ++n) {
        const JobItem& copy = items[std::size_t(n)];
        EXPECT_EQ(copy.name, QStringLiteral("Heart %1").arg(n));
        EXPECT_NE(copy.id, items[0].id);
        EXPECT_LE(copy.x + copy.width, 40);
        EXPECT_LE(copy.y + copy.height, 40);
    }
    ItemIDs expected = f.ids({0});
    for (std::size_t i = 2; i < items.size(); ++i)
        expected.insert(items[i].id);
    EXPECT_EQ(Selection::selectedIDs(f.app), expected);
    EXPECT_EQ(f.app.selection(), items.back().id);
    EXPECT_EQ(f.undoSteps(), steps + 1);
}

QByteArray discPicture()
{
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(60, 10, 80, 80));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(Packing, APictureAndItsCutLineStayTogether)
{
    EditingFixture f;
    JobItem picture = f.item(100, 100, 40, 20, std::nullopt, "Photo");
    picture.content = ImageContent{discPicture(), {}};
    const JobItem cut = f.item(111, 99, 18, 22, std::nullopt, "Cut line");
    f.design({picture, cut, f.item(250, 100, 5, 5)});

    // 150 mm: half-millimetre cells, so the 2 mm gap is exact.
    const std::optional<Outcome> outcome = pack(f.app, false, false, Rect(0, 0, 150, 150));

    ASSERT_EQ(outcome, (Outcome{2, 0, 0}));
    const JobItem& movedPicture = f.itemAt(0);
    const JobItem& movedCut = f.itemAt(1);
    EXPECT_NE(movedPicture.x, 100);
    EXPECT_NEAR(movedCut.x - movedPicture.x, 11, 1e-9);
    EXPECT_NEAR(movedCut.y - movedPicture.y, -1, 1e-9);
    // The picture packs by its subject, which lies inside the cut line: the cut line starts 2 mm
    // in and the picture's frame reaches beyond it.
    EXPECT_NEAR(movedCut.x, 2, 1e-9);
    EXPECT_NEAR(movedPicture.x, -9, 1e-9);
}

TEST(Packing, GroupCopiesGetNewGroupsNamedAfterTheirs)
{
    EditingFixture f;
    const QUuid group = QUuid::createUuid();
    f.design({f.item(0, 200, 10, 10, group, "Left"), f.item(60, 200, 10, 10, group, "Right")});
    Document named = f.app.document();
    named.setGroupName(QStringLiteral("Tag"), group);
    f.app.setDocument(named);

    const std::optional<Outcome> outcome = pack(f.app, false, true, Rect(0, 0, 80, 40));

    ASSERT_EQ(outcome, (Outcome{1, 2, 0})); // three rows of 10 mm, 2 mm apart
    const Document& design = f.app.document();
    ASSERT_EQ(design.items.size(), 6u);
    std::set<QUuid> groups;
    for (std::size_t copy = 1; copy <= 2; ++copy) {
        const JobItem& left = design.items[2 * copy];
        const JobItem& right = design.items[2 * copy + 1];
        EXPECT_EQ(left.name, "Left");
        EXPECT_EQ(right.name, "Right");
        ASSERT_TRUE(left.groupID.has_value());
        EXPECT_EQ(left.groupID, right.groupID);
        EXPECT_NE(left.groupID, group);
        groups.insert(*left.groupID);
        EXPECT_EQ(design.groupName(*left.groupID), QStringLiteral("Tag %1").arg(copy + 1));
        EXPECT_NEAR(right.x - left.x, 60, 1e-9);
    }
    EXPECT_EQ(groups.size(), 2u);
    EXPECT_EQ(design.groupName(group), "Tag");
}

TEST(Packing, RotationsAddUpAndKeepTheirSign)
{
    struct Case {
        double rotation;
        bool turn;
        Rect sheet;
        double expected;
    };
    // 40 × 4 at 300° stands about 37 mm tall and 24 wide: only turned does it fit 30 mm of height.
    for (const Case& c : {Case{300, true, Rect(0, 0, 45, 30), 30}, Case{-30, false, Rect(0, 0, 200, 200), -30}}) {
        EditingFixture f;
        JobItem item = f.item(100, 100, 40, 4);
        item.rotation = c.rotation;
        f.design({item});
        ASSERT_EQ(pack(f.app, c.turn, false, c.sheet), (Outcome{1, 0, 0})) << c.rotation;
        EXPECT_NEAR(f.itemAt(0).rotation, c.expected, 1e-9) << c.rotation;
        const Rect bounds = f.itemAt(0).bounds();
        EXPECT_GE(bounds.minX(), c.sheet.minX() + 1);
        EXPECT_LE(bounds.maxX(), c.sheet.maxX() - 1);
        EXPECT_GE(bounds.minY(), c.sheet.minY() + 1);
        EXPECT_LE(bounds.maxY(), c.sheet.maxY() - 1);
    }
}

TEST(Packing, PiecesThatDoNotFitStayWhereTheyWere)
{
    EditingFixture f;
    f.design({f.item(100, 100, 10, 10), f.item(200, 100, 80, 80), f.item(300, 100, 10, 10)});
    const std::optional<Outcome> outcome = pack(f.app, true, false, Rect(0, 0, 50, 50));
    ASSERT_EQ(outcome, (Outcome{2, 0, 1}));
    EXPECT_EQ(outcome->message(), "Packed 2 pieces. 1 didn't fit and stayed where it was. Ctrl+Z undoes it.");
    EXPECT_EQ(f.itemAt(1).x, 200);
    EXPECT_EQ(f.itemAt(1).y, 100);
    EXPECT_LT(f.itemAt(0).x, 50);
}

TEST(Packing, PiecesEditedOrDeletedDuringTheRunStayAsTheUserLeftThem)
{
    EditingFixture f;
    f.design({f.item(100, 100, 10, 10, std::nullopt, "Edited"), f.item(200, 100, 10, 10, std::nullopt, "Deleted"),
              f.item(300, 100, 10, 10, std::nullopt, "Packed")});
    const QUuid edited = f.idAt(0);
    const std::size_t steps = f.undoSteps();

    const std::optional<Outcome> outcome = pack(f.app, true, true, Rect(0, 0, 30, 30), 2, [&] {
        Document design = f.app.document();
        design.items[0].x = 150;
        design.items.erase(design.items.begin() + 1);
        f.app.setDocument(design);
        f.clock.advance(std::chrono::seconds(1));
    });

    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->packed, 1);
    EXPECT_EQ(outcome->leftOut, 0);
    const std::vector<JobItem>& items = f.app.document().items;
    ASSERT_EQ(items.size(), 2u + std::size_t(outcome->copies));
    EXPECT_EQ(items[0].id, edited);
    EXPECT_EQ(items[0].x, 150);
    EXPECT_EQ(items[0].y, 100);
    EXPECT_EQ(items[1].name, "Packed");
    EXPECT_NEAR(items[1].x, 2, 1e-9);
    for (std::size_t i = 2; i < items.size(); ++i)
        EXPECT_TRUE(items[i].name.startsWith("Packed ")) << i;
    EXPECT_EQ(f.undoSteps(), steps + 2); // the user's edit, then the packing
}

// A coaster: a design inside a box cut line, grouped.
std::vector<JobItem> coaster(const EditingFixture& f, double x, double y, double width = 88, double height = 98)
{
    const QUuid group = QUuid::createUuid();
    const QUuid cutLayer = Document::defaultLayers()[1].id;
    return {f.item(x + 10, y + 10, width - 20, height - 20, group, "Design"),
            test::shapeAt(cutLayer, x, y, width, height, QStringLiteral("Cut line"), group)};
}

std::vector<JobItem> joined(std::initializer_list<std::vector<JobItem>> parts)
{
    std::vector<JobItem> items;
    for (const std::vector<JobItem>& part : parts)
        items.insert(items.end(), part.begin(), part.end());
    return items;
}

// Every pair of items that lie on each other although they belong to different pieces (a group,
// or an item of its own), as "name@index and name@index"; items here are rectangles, so their
// bounds are their outlines.
std::vector<std::string> overlaps(const AppModel& app)
{
    const std::vector<JobItem>& items = app.document().items;
    std::vector<std::string> found;
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const bool samePiece = items[i].groupID && items[i].groupID == items[j].groupID;
            if (!samePiece && items[i].bounds().intersects(items[j].bounds())) {
                found.push_back(items[i].name.toStdString() + "@" + std::to_string(i) + " and "
                                + items[j].name.toStdString() + "@" + std::to_string(j));
            }
        }
    }
    return found;
}

TEST(Packing, ASelectionNeverLandsOnItemsLeftWhereTheyAre)
{
    EditingFixture f;
    // Six tags packed neatly from the corner of the bed, two of them selected.
    std::vector<JobItem> tags;
    for (int i = 0; i < 6; ++i)
        tags.push_back(f.item(200 + 30.0 * i, 150, 20, 10, std::nullopt, QStringLiteral("Tag %1").arg(i)));
    f.design(tags);
    ASSERT_EQ(pack(f.app, true, false, Rect(0, 0, 400, 300)), (Outcome{6, 0, 0}));
    ASSERT_EQ(overlaps(f.app), std::vector<std::string>{});
    Selection(f.app).selectItems(f.ids({4, 5}));

    const std::optional<Outcome> outcome = pack(f.app, true, false, Rect(0, 0, 400, 300));

    ASSERT_EQ(outcome, (Outcome{2, 0, 0}));
    EXPECT_EQ(overlaps(f.app), std::vector<std::string>{});
    // The unselected tags stayed.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_LT(f.itemAt(i).x, 100) << i;
}

TEST(Packing, GuidesAreNoObstacle)
{
    // The material's outline drawn as a guide around the whole bed: the laser never burns it, so
    // the selected tags are packed inside it as on an empty bed.
    EditingFixture f;
    std::vector<Layer> layers = Document::defaultLayers();
    layers.push_back(test::makeLayer(QStringLiteral("Guide"), LayerMode::line));
    const QUuid guide = layers.back().id;
    f.design({test::shapeAt(guide, 0, 0, 400, 300, QStringLiteral("Material")),
              f.item(200, 150, 20, 10, std::nullopt, QStringLiteral("Tag 0")),
              f.item(240, 150, 20, 10, std::nullopt, QStringLiteral("Tag 1"))},
             layers);
    Selection(f.app).selectItems(f.ids({1, 2}));

    const std::optional<Outcome> outcome = pack(f.app, true, false, Rect(0, 0, 400, 300));

    ASSERT_EQ(outcome, (Outcome{2, 0, 0}));
    EXPECT_EQ(f.itemAt(0).bounds(), Rect(0, 0, 400, 300));
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_LT(f.itemAt(i).x, 100) << i;
}

TEST(Packing, PiecesThatDoNotFitStayAndNothingIsPackedOntoThem)
{
    // Four 88 × 98 mm coasters on a 150 × 200 mm bed: two fit, one of them turned. Two lie partly
    // on the bed's left strip, where the first would be packed if they were not there.
    EditingFixture f;
    f.setWorkArea(150, 200);
    f.design(joined({coaster(f, 200, 0), coaster(f, 200, 103), coaster(f, -50, 0), coaster(f, -50, 103)}));
    const std::size_t steps = f.undoSteps();

    const std::optional<Outcome> outcome = pack(f.app, true, false, Rect(0, 0, 150, 200));

    ASSERT_EQ(outcome, (Outcome{2, 0, 2}));
    EXPECT_EQ(outcome->message(), "Packed 2 pieces. 2 didn't fit and stayed where they were. Ctrl+Z undoes it.");
    EXPECT_EQ(overlaps(f.app), std::vector<std::string>{});
    EXPECT_EQ(f.itemAt(4).x, -40);
    EXPECT_EQ(f.itemAt(7).y, 103);
    for (std::size_t i = 0; i < 4; ++i) {
        const Rect bounds = f.itemAt(i).bounds();
        EXPECT_GE(bounds.minX(), 1.5) << i;
        EXPECT_LE(bounds.maxX(), 148.5) << i;
        EXPECT_LE(bounds.maxY(), 198.5) << i;
    }
    EXPECT_EQ(f.undoSteps(), steps + 1);
}

TEST(Packing, PiecesAlreadyLyingOnOthersAreSaid)
{
    struct Case {
        const char* name;
        std::vector<JobItem> items;
        std::vector<std::size_t> selected;
        Outcome outcome;
        const char* text;
    };
    EditingFixture f;
    const QUuid cutLayer = Document::defaultLayers()[1].id;
    const std::vector<Case> cases{
        // Two coasters whose cut lines cross form one piece: both are counted.
        {"cut lines laid across each other",
         joined({coaster(f, 10, 10), coaster(f, 97, 30), coaster(f, 250, 10)}),
         {},
         {2, 0, 0, 2},
         "Packed 2 pieces. 2 pieces already overlapped others before packing. Ctrl+Z undoes it."},
        {"a selected item on one left where it is",
         {f.item(100, 100, 20, 20, std::nullopt, "Left"), f.item(110, 110, 20, 20, std::nullopt, "Moved")},
         {1},
         {1, 0, 0, 1},
         "Packed 1 piece. 1 piece already overlapped another before packing. Ctrl+Z undoes it."},
        {"a design and its cut line", coaster(f, 100, 100), {}, {1, 0, 0, 0}, "Packed 1 piece. Ctrl+Z undoes it."},
        {"a cut line inside another",
         {test::shapeAt(cutLayer, 100, 100, 50, 50), test::shapeAt(cutLayer, 110, 110, 20, 20)},
         {},
         {1, 0, 0, 0},
         "Packed 1 piece. Ctrl+Z undoes it."},
        {"neighbours a hair apart", {f.item(100, 100, 20, 20), f.item(120.5, 100, 20, 20)}, {0}, {1, 0, 0, 0},
         "Packed 1 piece. Ctrl+Z undoes it."},
    };
    for (const Case& c : cases) {
        f.design(c.items);
        ItemIDs selected;
        for (const std::size_t index : c.selected)
            selected.insert(f.idAt(index));
        Selection(f.app).selectItems(selected);
        const std::optional<Outcome> outcome = pack(f.app, true, false, Rect(0, 0, 400, 300));
        ASSERT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(outcome->message(), QString::fromUtf8(c.text)) << c.name;
    }
}

TEST(Packing, PackingAgainNeverLaysPiecesOnEachOther)
{
    // After a packing its pieces are selected; packing again packs them around the rest.
    struct Case {
        const char* name;
        double width, height;
        std::vector<std::vector<JobItem>> pieces;
        bool fill;
    };
    EditingFixture f;
    std::vector<std::vector<JobItem>> tags;
    for (int i = 0; i < 7; ++i)
        tags.push_back({f.item(150 + 25.0 * i, 250, 20, 12, std::nullopt, QStringLiteral("Tag %1").arg(i))});
    const std::vector<Case> cases{
        {"coasters on a small bed", 150, 200,
         {coaster(f, 0, 0), coaster(f, 93, 0), coaster(f, 0, 103), coaster(f, 93, 103)}, false},
        {"tags filled with copies", 120, 80, tags, true},
    };
    for (const Case& c : cases) {
        f.setWorkArea(c.width, c.height);
        std::vector<JobItem> items;
        for (const std::vector<JobItem>& piece : c.pieces)
            items.insert(items.end(), piece.begin(), piece.end());
        f.design(items);
        for (int round = 0; round < 3; ++round) {
            const std::optional<Outcome> outcome = pack(f.app, true, c.fill, Rect(0, 0, c.width, c.height));
            ASSERT_TRUE(outcome.has_value()) << c.name;
            EXPECT_EQ(overlaps(f.app), std::vector<std::string>{}) << c.name << ", round " << round;
        }
    }
}

} // namespace
} // namespace kc

namespace kc {
namespace {

bool saidInConsole(const AppModel& app, const QString& text)
{
    for (const ConsoleLine& line : app.console()) {
        if (line.text == text)
            return true;
    }
    return false;
}

// Pressing Pack only takes copies of the items: they are split into pieces on the worker threads,
// which are held here, so nothing of it has happened when the press returns. What stops the run
// leaves the design as it was: Escape (said), every item of the run deleted or undone away (without
// a word, as for any shape operation); a second press meanwhile is refused with a sentence.
TEST(Packing, ThePressReturnsBeforeThePiecesAreSplitAndAStopLeavesTheDesign)
{
    struct Case {
        const char* name;
        std::function<void(EditingFixture&)> stop;
        const char* said; // the console's last line, or none
    };
    const Case cases[] = {
        {"Escape", [](EditingFixture& f) { ShapeJobs::of(f.app).cancel(); }, "Stopped packing."},
        {"deleted",
         [](EditingFixture& f) {
             Document left = f.app.document();
             left.items.resize(1);
             f.app.setDocument(left);
         },
         nullptr},
        {"undone away", [](EditingFixture& f) { f.app.undo(); }, nullptr},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        f.design({f.item(300, 10, 10, 10, std::nullopt, "Other")});
        Document added = f.app.document();
        added.items.push_back(f.item(100, 100, 10, 10, std::nullopt, "A"));
        added.items.push_back(f.item(200, 100, 10, 10, std::nullopt, "B"));
        f.app.setDocument(added);
        f.clock.advance(std::chrono::seconds(1));
        Selection(f.app).selectItems(f.ids({1, 2}));
        const Document before = f.app.document();
        const std::size_t steps = f.undoSteps();
        bool told = false;
        {
            test::PoolHold hold(WorkerThreads::pool());
            ASSERT_TRUE(Packing::startPacking(f.app, true, false, Rect(0, 0, 400, 300), 2,
                                              [&](const Outcome&) { told = true; }))
                << c.name;
            EXPECT_TRUE(ShapeJobs::of(f.app).running()) << c.name;
            EXPECT_EQ(f.app.document(), before) << c.name;

            EXPECT_FALSE(Packing::startPacking(f.app, true, false, Rect(0, 0, 400, 300), 2)) << c.name;
            EXPECT_EQ(f.app.console().back().text,
                      QStringLiteral("Packing is still under way. Wait for it, or press Escape to stop it."))
                << c.name;

            const std::size_t lines = f.app.console().size();
            c.stop(f);
            EXPECT_TRUE(ShapeJobs::of(f.app).stopping()) << c.name << ": stopped at once";
            if (!c.said) {
                EXPECT_EQ(f.app.console().size(), lines) << c.name;
            }
        }
        const Document stopped = f.app.document();
        f.finishShapeWork();
        EXPECT_FALSE(told) << c.name;
        EXPECT_EQ(f.app.document(), stopped) << c.name << ": the packing changed nothing";
        EXPECT_EQ(f.app.lastError(), std::nullopt) << c.name;
        if (c.said) {
            EXPECT_EQ(f.app.document(), before) << c.name;
            EXPECT_EQ(f.undoSteps(), steps) << c.name;
            EXPECT_TRUE(saidInConsole(f.app, QString::fromUtf8(c.said))) << c.name;
        }
    }
}

// More items than one turn of the event loop copies: the press copies the first of them and
// returns; an edit made before the copy is done starts it over, so the run packs the design as the
// user left it, not a mixture of before and after (whose piece would count as changed).
TEST(Packing, AnEditMadeWhileTheItemsAreCopiedIsPacked)
{
    EditingFixture f;
    const QUuid group = QUuid::createUuid();
    std::vector<JobItem> grid;
    for (int i = 0; i < 5'000; ++i)
        grid.push_back(f.item(20 + 3.0 * (i % 100), 20 + 3.0 * (i / 100), 1, 1, group));
    f.design(grid);
    std::optional<Outcome> outcome;
    ASSERT_TRUE(Packing::startPacking(f.app, false, false, Rect(0, 0, 400, 300), 2,
                                      [&](const Outcome& told) { outcome = told; }));
    Document moved = f.app.document();
    moved.items[0].x -= 1;
    f.app.setDocument(moved);
    f.finishShapeWork();

    ASSERT_EQ(outcome, (Outcome{1, 0, 0}));
    EXPECT_NE(f.itemAt(0).x, moved.items[0].x) << "the edited item was packed with the others";
}

// A column of items reaches across the same stretch of the bed, so every pair of their frames is
// looked at while the pieces are split: past the budget of the shape operations, and refused.
TEST(Packing, ASelectionTooLargeToSplitWithinTheBudgetIsRefusedAndChangesNothing)
{
    EditingFixture f;
    std::vector<JobItem> column;
    for (int i = 0; i < 12'000; ++i)
        column.push_back(f.item(10, 0.1 * i, 10, 0.04));
    f.design(column);
    const Document before = f.app.document();
    const std::size_t steps = f.undoSteps();

    EXPECT_EQ(pack(f.app, true, false, Rect(0, 0, 400, 300)), std::nullopt);

    EXPECT_EQ(f.app.lastError(),
              QStringLiteral("Those shapes are too complex to pack. Simplify them first, or pack fewer at a time."));
    EXPECT_EQ(f.app.document(), before);
    EXPECT_EQ(f.undoSteps(), steps);
}

} // namespace
} // namespace kc
