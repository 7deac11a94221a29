#include "tests/model/core/Designs.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kc {
namespace {

using namespace std::chrono_literals;
using test::ModelFixture;
using test::moved;
using test::squares;

TEST(DesignHistory, ChangesCloserThanTheMergeWindowJoinOneStep)
{
    struct Case {
        Clock::Duration gap;
        std::size_t steps;
    };
    const Case cases[] = {{500ms, 1}, {600ms, 1}, {700ms, 2}};
    for (const Case& c : cases) {
        ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        const Document start = squares(3);
        model.setDocument(start);
        fixture.clock.advance(1s);
        const Document first = moved(start, 0, 5);
        model.setDocument(first);
        fixture.clock.advance(c.gap);
        model.setDocument(moved(first, 1, 5));

        const auto gapMs = std::chrono::duration_cast<std::chrono::milliseconds>(c.gap).count();
        EXPECT_EQ(model.undoStack().size(), c.steps + 1) << gapMs << " ms apart";
        model.undo();
        EXPECT_EQ(model.document(), c.steps == 1 ? start : first) << gapMs << " ms apart";
    }
}

TEST(DesignHistory, AnEqualDesignRecordsNothing)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    model.setDocument(squares(2));
    const auto recorded = model.lastUndoRecord();
    fixture.clock.advance(2s);

    model.setDocument(Document(model.document()));
    EXPECT_EQ(model.undoStack().size(), 1u);
    EXPECT_EQ(model.lastUndoRecord(), recorded);
}

TEST(DesignHistory, KeepsTheNewestHundredSteps)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    const Document initial = model.document();
    std::vector<Document> designs{squares(2)};
    model.setDocument(designs.back());
    for (int step = 1; step < 101; ++step) {
        fixture.clock.advance(1s);
        designs.push_back(moved(designs.back(), 0, 1));
        model.setDocument(designs.back());
    }
    // 101 steps, each recording the design it replaced: the initial design is gone.
    ASSERT_EQ(model.undoStack().size(), AppModel::historyLimit);
    EXPECT_EQ(model.undoStack().front().document(), designs[0]);
    EXPECT_EQ(model.undoStack().back().document(), designs[99]);
    EXPECT_NE(model.undoStack().front().document(), initial);
}

TEST(DesignHistory, AChangeRightAfterAnUndoIsAStepOfItsOwn)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    const Document start = squares(2);
    model.setDocument(start);
    fixture.clock.advance(1s);
    model.setDocument(moved(start, 0, 5));
    model.undo();
    ASSERT_EQ(model.redoStack().size(), 1u);
    ASSERT_EQ(model.lastUndoRecord(), std::nullopt);

    fixture.clock.advance(100ms);
    const Document other = moved(start, 1, 5);
    model.setDocument(other);
    EXPECT_TRUE(model.redoStack().empty());
    model.undo();
    EXPECT_EQ(model.document(), start);
    model.redo();
    EXPECT_EQ(model.document(), other);
}

TEST(DesignHistory, UndoAndRedoWithEmptyStacksChangeNothing)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    const Document before = model.document();
    model.undo();
    model.redo();
    EXPECT_EQ(model.document(), before);
}

TEST(DesignHistory, RecordedDesignsShareTheirUnchangedItemsAndNeverChange)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    const Document start = squares(200);
    model.setDocument(start);
    fixture.clock.advance(1s);
    const Document first = moved(start, 150, 3);
    model.setDocument(first);
    fixture.clock.advance(1s);
    model.setDocument(moved(first, 150, 3));

    const DesignSnapshot& older = model.undoStack()[1];
    const DesignSnapshot& newer = model.undoStack()[2];
    EXPECT_EQ(older.document(), start);
    EXPECT_EQ(newer.document(), first);
    EXPECT_TRUE(newer.sharesItem(older, 0));
    EXPECT_TRUE(newer.sharesItem(older, 199));
    EXPECT_FALSE(newer.sharesItem(older, 150)) << "the moved item is stored anew";
}

// The design, its undo steps and its redo steps hold one set of an item's points; a command that
// changes points in place changes its own design only, and undo and redo bring each back exactly.
TEST(DesignHistory, StepsShareAnItemsPointsAndAChangeOfThemTouchesNoStep)
{
    const auto pointsOf = [](const JobItem& item) -> const PolylineList& {
        return std::get<ShapeContent>(item.content).paths;
    };
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    const Document start = squares(2);
    model.setDocument(start);
    fixture.clock.advance(1s);
    const Document first = moved(start, 0, 5);
    model.setDocument(first);
    EXPECT_TRUE(pointsOf(model.undoStack().back().item(0)).sharesWith(pointsOf(model.document().items[0])));

    fixture.clock.advance(1s);
    Document reshaped = model.document();
    std::get<ShapeContent>(reshaped.items[0].content).paths.edit()[0].points[0] = {0.5, 0.5};
    model.setDocument(reshaped);
    EXPECT_EQ(model.undoStack().back().document(), first) << "the step recorded before the change";

    model.undo();
    EXPECT_EQ(model.document(), first);
    EXPECT_TRUE(pointsOf(model.redoStack().back().item(1)).sharesWith(pointsOf(model.document().items[1])));
    model.undo();
    EXPECT_EQ(model.document(), start);
    model.redo();
    model.redo();
    EXPECT_EQ(model.document(), reshaped);
}

TEST(DesignSnapshot, SharesItemsFoundByIdentifierWhenTheOrderChanged)
{
    Document design = squares(3);
    const DesignSnapshot first = DesignSnapshot::of(design);
    std::swap(design.items[0], design.items[2]);
    design.items.erase(design.items.begin() + 1);
    const DesignSnapshot second = DesignSnapshot::of(design, &first);

    EXPECT_EQ(second.document(), design);
    EXPECT_EQ(&second.item(0), &first.item(2));
    EXPECT_EQ(&second.item(1), &first.item(0));
}

} // namespace
} // namespace kc

namespace kc {
namespace {

using Edit = std::function<void(Document&)>;
struct Change {
    Clock::Duration gap;
    Edit edit;
};

// Steps of edits of `squares(130)`, some joining the step before, that insert, delete and reorder
// items.
std::vector<Change> mixedEdits()
{
    return {
        {1s, [](Document& d) { d.items[3].x += 1; }},
        {100ms, [](Document& d) { d.items[70].y += 1; }},
        {100ms, [](Document& d) { d.items.insert(d.items.begin(), test::square(d, 500, 500)); }},
        {1s, [](Document& d) { d.items[71].x += 2; }},
        {100ms, [](Document& d) { d.items.erase(d.items.begin() + 10); }},
        {1s, [](Document& d) { std::swap(d.items[0], d.items[129]); }},
        {1s, [](Document& d) { d.layers[0].powerPercent = 42; }},
        {100ms, [](Document& d) { d.items.pop_back(); }},
        {1s, [](Document& d) { d.items[5].name = "Renamed"; }},
    };
}

// Every recorded design must read back exactly as it was, however its items are shared.
TEST(DesignHistory, RecordedDesignsReadBackExactlyAfterMixedEdits)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    std::vector<Document> expected{model.document()};
    Document design = squares(130);
    model.setDocument(design);
    fixture.clock.advance(1s);
    for (const Change& change : mixedEdits()) {
        fixture.clock.advance(change.gap);
        if (change.gap > AppModel::undoMergeWindow)
            expected.push_back(design);
        change.edit(design);
        model.setDocument(design);
    }

    ASSERT_EQ(model.undoStack().size(), expected.size());
    for (std::size_t step = 0; step < expected.size(); ++step)
        EXPECT_EQ(model.undoStack()[step].document(), expected[step]) << "step " << step;
    for (std::size_t step = expected.size(); step-- > 0;) {
        model.undo();
        EXPECT_EQ(model.document(), expected[step]) << "undo to step " << step;
    }
}

// Edits made to the copy the model gives for editing (made in the memory of a replaced design)
// are recorded and read back exactly as edits of a plain copy are, while the design grows and
// shrinks.
TEST(DesignHistory, EditsOfTheModelsCopyToEditReadBackExactly)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    std::vector<Document> expected{model.document()};
    Document design = squares(130);
    model.setDocument(design);
    fixture.clock.advance(1s);
    for (const Change& change : mixedEdits()) {
        fixture.clock.advance(change.gap);
        if (change.gap > AppModel::undoMergeWindow)
            expected.push_back(design);
        Document edited = model.documentToEdit();
        ASSERT_EQ(edited, design);
        change.edit(edited);
        design = edited; // an inserted item has an identifier of its own: kept as made
        model.setDocument(std::move(edited));
        ASSERT_EQ(model.document(), design);
    }

    ASSERT_EQ(model.undoStack().size(), expected.size());
    for (std::size_t step = expected.size(); step-- > 0;) {
        model.undo();
        EXPECT_EQ(model.document(), expected[step]) << "undo to step " << step;
        EXPECT_EQ(model.documentToEdit(), expected[step]) << "undo to step " << step;
    }
}

// The copy to edit equals the stored design whatever design was recycled before it, and a
// recycled design keeps nothing its items shared (a picture's bytes are let go at once).
TEST(SharedDesign, CopiesEqualTheDesignAndRecyclingKeepsNoItem)
{
    struct Case {
        int recycled; // items of the design recycled
        int stored;   // items of the design stored after it
    };
    const Case cases[] = {{0, 3}, {3, 3}, {5, 2}, {2, 5}, {3, 0}};
    for (const Case& c : cases) {
        const QByteArray picture(64, 'p');
        Document first = squares(c.recycled);
        if (!first.items.empty())
            first.items.front().content = ImageContent{picture, {}};
        SharedDesign stored;
        stored = std::move(first);
        Document next = squares(c.stored);
        next.layers.front().powerPercent = 17;
        next.sheetCount = 2;
        SharedDesign::Replaced replaced = stored.replace(next);
        ASSERT_TRUE(replaced.owned);
        stored.recycle(std::move(*replaced.owned));
        replaced.owned.reset();
        EXPECT_TRUE(picture.isDetached()) << c.recycled << " recycled, " << c.stored << " stored";
        EXPECT_EQ(stored.copy(), next) << c.recycled << " recycled, " << c.stored << " stored";
        EXPECT_EQ(stored.copy(), next) << c.recycled << " recycled, " << c.stored << " stored, again";
    }
}

// A design a worker shares (a save writing it) stays as it was while the design is edited,
// whether the edit after it is recorded as a step or joins one; the history reads back exactly.
// Once nothing shares it, the next design takes its place, so a reference to the design held
// across a change sees the change.
TEST(DesignHistory, ASharedDesignStaysAsItWasWhileTheDesignIsEdited)
{
    const std::vector<Change> changes = mixedEdits();
    for (std::size_t sharedBefore = 0; sharedBefore < changes.size(); ++sharedBefore) {
        ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        std::vector<Document> expected{model.document()};
        Document design = squares(130);
        model.setDocument(design);
        fixture.clock.advance(1s);
        std::shared_ptr<const Document> shared;
        Document whenShared;
        for (std::size_t index = 0; index < changes.size(); ++index) {
            if (index == sharedBefore) {
                shared = model.sharedDocument();
                whenShared = design;
            }
            fixture.clock.advance(changes[index].gap);
            if (changes[index].gap > AppModel::undoMergeWindow)
                expected.push_back(design);
            changes[index].edit(design);
            model.setDocument(design);
        }
        EXPECT_EQ(*shared, whenShared) << "shared before change " << sharedBefore;
        EXPECT_EQ(model.document(), design) << "shared before change " << sharedBefore;

        std::thread([released = std::move(shared)] {}).join();
        const Document& held = model.document();
        fixture.clock.advance(1s);
        expected.push_back(design);
        design.items[1].y += 3;
        model.setDocument(design);
        EXPECT_EQ(held, design) << "shared before change " << sharedBefore;

        ASSERT_EQ(model.undoStack().size(), expected.size());
        for (std::size_t step = expected.size(); step-- > 0;) {
            model.undo();
            EXPECT_EQ(model.document(), expected[step]) << "shared before change " << sharedBefore << ", step " << step;
        }
    }
}

} // namespace
} // namespace kc
