// The packing popover offscreen on a model: its texts, the rules that disable Pack, the sheet it
// packs into, and runs through the real button.
#include "LaserCore/base/WorkerThreads.h"
#include "app/model/core/AppModel.h"
#include "app/model/editing/Selection.h"
#include "app/model/editing/ShapeJobs.h"
#include "app/ui/editing/PackPiecesButton.h"
#include "app/ui/editing/PackPiecesView.h"
#include "app/ui/shell/Icons.h"
#include "tests/model/editing/EditingFixture.h"
#include "tests/support/PoolHold.h"
#include "tests/support/WaitUntil.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace kc {
namespace {

using test::EditingFixture;

// Finds buttons and labels by the text they show. For other widgets, such as a spin box whose
// text() is its number, the accessible name is compared instead. When nothing matches, the test is
// marked as failed and null is returned, so callers that use the result at once rely on the widget
// being there.
template <typename T>
T* child(QWidget& view, const QString& text)
{
    for (T* widget : view.findChildren<T*>()) {
        if constexpr (std::is_base_of_v<QAbstractButton, T> || std::is_same_v<T, QLabel>) {
            if (widget->text() == text)
                return widget;
        } else if (widget->accessibleName() == text) {
            return widget;
        }
    }
    ADD_FAILURE() << "no " << text.toStdString();
    return nullptr;
}

// Found by object name, independent of the words shown: "Pack" and "Packing…" are looked up as
// labels in the tests below.
QPushButton* packButton(QWidget& view)
{
    return view.findChild<QPushButton*>(QStringLiteral("packButton"));
}

// Knows the explanation by its first word and returns the first label that fits. Without one the
// result is empty, so a comparison with the expected text fails.
QString explanation(QWidget& view)
{
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Fits ")))
            return label->text();
    }
    return {};
}

// Returns false if the run is not over after 60 seconds, so callers assert it before they look at
// the outcome.
bool waitForRun(PackPiecesView& view)
{
    return test::waitUntil([&] { return !view.working(); }, std::chrono::seconds(60));
}

TEST(PackPiecesView, ExplanationCountsThePiecesAndOnePieceIsFilled)
{
    struct Case {
        int items;
        const char* text;
        bool packEnabled;
        bool fill;
    };
    // No piece, one and several. Pack needs at least one piece, and filling comes on by itself for
    // exactly one.
    const Case cases[] = {
        {0, "Fits the 0 pieces as close together as their shapes allow, to use less material. A design and its cut "
            "line stay together.", false, false},
        {1, "Fits copies of this piece as close together as its shape allows, to get the most out of your material.",
         true, true},
        {3, "Fits the 3 pieces as close together as their shapes allow, to use less material. A design and its cut "
            "line stay together.", true, false},
    };
    for (const Case& c : cases) {
        EditingFixture f;
        std::vector<JobItem> items;
        // Squares of 20 mm that start 50 mm apart do not touch, so each item is a piece of its
        // own.
        for (int i = 0; i < c.items; ++i)
            items.push_back(f.item(50.0 * i, 10, 20, 20));
        f.design(items);
        PackPiecesView view(f.app, false);
        view.show();
        EXPECT_EQ(view.pieceCount(), c.items);
        EXPECT_EQ(explanation(view), QString::fromUtf8(c.text)) << c.items;
        EXPECT_EQ(packButton(view)->isEnabled(), c.packEnabled) << c.items;
        EXPECT_EQ(view.fill(), c.fill) << c.items;
    }
}

TEST(PackPiecesView, ItemsHeapedTooDeepToCountAreTakenForManyPieces)
{
    // Every pair of a heap overlaps: counting its pieces looks at every pair of frames, more than
    // the popover looks at while it opens.
    const int heaped = 2'100;
    // 2,100 items make 2,203,950 pairs. Should the budget be raised above that, the build stops
    // here rather than the test quietly counting the heap.
    static_assert(std::size_t(heaped) * (heaped - 1) / 2 > Packing::countingBudget);
    EditingFixture f;
    std::vector<JobItem> items;
    // The last item lies only 2.099 mm to the right of the first, so each of the 20 mm squares
    // overlaps every other.
    for (int i = 0; i < heaped; ++i)
        items.push_back(f.item(10 + 0.001 * i, 10, 20, 20));
    f.design(items);
    PackPiecesView view(f.app, false);
    view.show();
    EXPECT_EQ(view.pieceCount(), std::nullopt);
    EXPECT_EQ(explanation(view), QStringLiteral("Fits the pieces as close together as their shapes allow, to use less "
                                                "material. A design and its cut line stay together."));
    EXPECT_TRUE(packButton(view)->isEnabled());
    // An unknown count is treated like several pieces: Pack is enabled, but filling stays off.
    EXPECT_FALSE(view.fill());

    // A selection small enough to count is counted.
    Selection(f.app).selectItems(f.ids({0, 1}));
    // The two selected items overlap, so together they are one piece, and filling comes on while
    // the view is open.
    EXPECT_EQ(view.pieceCount(), 1);
    EXPECT_TRUE(view.fill());
}

TEST(PackPiecesView, FillComesOnWhenTheCountBecomesOneWhileOpen)
{
    EditingFixture f;
    f.design({f.item(0, 0, 20, 20), f.item(100, 0, 20, 20)});
    PackPiecesView view(f.app, false);
    view.show();
    // Two pieces far apart, so filling is off at first. Selecting one of them has to change the
    // count, the explanation and the fill setting without the view being opened again.
    EXPECT_FALSE(view.fill());
    Selection(f.app).selectItems(f.ids({1}));
    EXPECT_EQ(view.pieceCount(), 1);
    EXPECT_TRUE(view.fill());
    EXPECT_TRUE(explanation(view).startsWith(QStringLiteral("Fits copies of this piece")));
}

TEST(PackPiecesView, MaterialOfNoSizeDisablesPack)
{
    EditingFixture f;
    f.design({f.item(0, 0, 20, 20), f.item(100, 0, 20, 20)});
    PackPiecesView view(f.app, false);
    view.show();
    child<QPushButton>(view, QStringLiteral("My material"))->click();
    EXPECT_TRUE(f.defaults.boolValue(QStringLiteral("packIntoMaterial")));
    EXPECT_TRUE(packButton(view)->isEnabled());
    // Only the width becomes zero; one side without a size is enough to disable Pack.
    child<QDoubleSpinBox>(view, QStringLiteral("Width"))->setValue(0);
    EXPECT_FALSE(packButton(view)->isEnabled());
    child<QPushButton>(view, QStringLiteral("The whole bed"))->click();
    // The width is still zero, but it does not matter when packing into the whole bed.
    EXPECT_TRUE(packButton(view)->isEnabled());
}

TEST(PackPiecesView, SheetIsTheBedOrTheMaterialCentredAndKeptOnTheBed)
{
    const Rect selection(190, 190, 20, 20);
    const Rect nearEdge(380, 5, 10, 10);
    const Rect design(0, 0, 100, 60);
    struct Case {
        const char* name;
        bool intoMaterial;
        bool inches;
        double w, h;
        std::optional<Rect> selection, design;
        Rect expected;
    };
    // In the second case the selection's middle is (200, 200), and 200 − 50.8 gives 149.2. In the
    // third the middle is (385, 10): 334.2 is held at 400 − 101.6 = 298.4, and −40.8 at 0. The
    // fourth centres 40 × 20 on the design's middle (50, 30), which gives (30, 20). The last is
    // cut down to the bed.
    const Case cases[] = {
        {"whole bed", false, true, 4, 4, selection, design, Rect(0, 0, 400, 400)},
        {"4 × 4 in on the selection", true, true, 4, 4, selection, design, Rect(149.2, 149.2, 101.6, 101.6)},
        {"held inside the bed", true, true, 4, 4, nearEdge, design, Rect(298.4, 0, 101.6, 101.6)},
        {"on the design without a selection", true, false, 40, 20, std::nullopt, design, Rect(30, 20, 40, 20)},
        {"on the bed's middle when empty", true, false, 40, 20, std::nullopt, std::nullopt, Rect(180, 190, 40, 20)},
        {"larger than the bed", true, false, 500, 450, selection, design, Rect(0, 0, 400, 400)},
    };
    for (const Case& c : cases) {
        const Rect sheet = PackPiecesView::sheetRect(400, 400, c.intoMaterial, c.inches, c.w, c.h, c.selection, c.design);
        EXPECT_NEAR(sheet.x, c.expected.x, 1e-9) << c.name;
        EXPECT_NEAR(sheet.y, c.expected.y, 1e-9) << c.name;
        EXPECT_NEAR(sheet.width, c.expected.width, 1e-9) << c.name;
        EXPECT_NEAR(sheet.height, c.expected.height, 1e-9) << c.name;
    }

    // The view reads the stored size and the selection.
    EditingFixture f;
    f.setWorkArea(400, 400);
    f.defaults.setBool(QStringLiteral("packIntoMaterial"), true);
    f.design({f.item(190, 190, 20, 20), f.item(10, 10, 5, 5)});
    // Only the item in the middle of the bed is selected. Were the other one counted too, the
    // centre would move and x would not be 149.2.
    Selection(f.app).selectItems(f.ids({0}));
    PackPiecesView view(f.app, false);
    const Rect sheet = view.sheetRect();
    EXPECT_NEAR(sheet.x, 149.2, 1e-9);
    EXPECT_NEAR(sheet.width, 101.6, 1e-9);
}

TEST(PackPiecesView, PackingShowsItsProgressAndAGapOfNothingPacksWithHalfAMillimetre)
{
    EditingFixture f;
    f.defaults.setBool(QStringLiteral("packIntoMaterial"), true);
    f.defaults.setBool(QStringLiteral("materialInches"), false);
    f.defaults.setDouble(QStringLiteral("materialW"), 50);
    f.defaults.setDouble(QStringLiteral("materialH"), 50);
    f.defaults.setDouble(QStringLiteral("packGap"), 0);
    f.design({f.item(100, 100, 10, 10), f.item(130, 100, 10, 10)});
    PackPiecesView view(f.app, false);
    view.show();
    // Taken before the run, because the sheet is centred on the design and the packing moves the
    // items it is centred on.
    const Rect sheet = view.sheetRect();
    const std::size_t steps = f.undoSteps();

    {
        // With the worker threads held, the packing is certainly still under way while the view
        // is looked at.
        test::PoolHold held(WorkerThreads::pool());
        packButton(view)->click();
        EXPECT_TRUE(view.working());
        EXPECT_FALSE(packButton(view)->isEnabled());
        EXPECT_NE(child<QLabel>(view, QStringLiteral("Packing…")), nullptr);
    }
    // Waited for only after the block above has ended and released the threads; while they are
    // held, the run cannot finish.
    ASSERT_TRUE(waitForRun(view));

    // 50 mm of material: half-millimetre cells, so the gap is one cell.
    EXPECT_NEAR(f.itemAt(0).x, sheet.x + 0.5, 1e-9);
    EXPECT_NEAR(f.itemAt(0).y, sheet.y + 0.5, 1e-9);
    ASSERT_TRUE(view.outcome().has_value());
    EXPECT_EQ(*view.outcome(), (Packing::PackOutcome{2, 0, 0}));
    EXPECT_NE(child<QLabel>(view, QStringLiteral("Pack")), nullptr);
    // Both items move in one undo step, so a single undo() brings the first back to x = 100.
    EXPECT_EQ(f.undoSteps(), steps + 1);
    f.app.undo();
    EXPECT_EQ(f.itemAt(0).x, 100);
}

TEST(PackPiecesView, OutcomeIsGreenWhenEverythingFitsAndOrangeOtherwise)
{
    struct Case {
        double secondX;
        double secondSide;
        bool selectFirst; // packs the first alone, leaving the second where it is
        const char* colour;
    };
    // Orange too when a piece already lay on another.
    for (const Case& c : {Case{100, 20, false, "#2e9d3a"}, Case{100, 500, false, "#e07b00"},
                          Case{20, 20, true, "#e07b00"}}) {
        EditingFixture f;
        f.design({f.item(10, 10, 20, 20), f.item(c.secondX, 10, c.secondSide, c.secondSide)});
        if (c.selectFirst)
            Selection(f.app).selectItems(f.ids({0}));
        PackPiecesView view(f.app, false);
        view.show();
        view.pack();
        ASSERT_TRUE(waitForRun(view));
        const QLabel* outcome = view.findChild<QLabel*>(QStringLiteral("packOutcome"));
        ASSERT_NE(outcome, nullptr);
        EXPECT_FALSE(outcome->isHidden());
        EXPECT_EQ(outcome->text(), view.outcome()->message());
        EXPECT_TRUE(outcome->styleSheet().contains(QLatin1String(c.colour))) << c.secondX << ", " << c.secondSide;
    }
}

// The popover keeps the keys while it is open: Escape there stops the packing under way, and the
// popover stays, its button free again; the design is as it was.
TEST(PackPiecesView, EscapeInThePopoverStopsThePacking)
{
    Icons::installFallbackTheme();
    EditingFixture f;
    f.design({f.item(100, 100, 10, 10), f.item(200, 100, 10, 10)});
    const Document before = f.app.document();
    QWidget window;
    window.resize(600, 300);
    // The window owns the button as its parent. The fixture is declared before the window and so
    // outlives both of them.
    auto* button = new PackPiecesButton(f.app, QStringLiteral("Pack the pieces…"), false, &window);
    button->move(450, 100);
    window.show();
    QTest::mouseClick(button, Qt::LeftButton);
    PackPiecesView* view = button->popover();
    ASSERT_NE(view, nullptr);
    {
        // Keeps the packing from finishing before Escape is pressed; otherwise two small pieces
        // could be done too soon and there would be nothing to stop.
        test::PoolHold held(WorkerThreads::pool());
        QTest::mouseClick(packButton(*view), Qt::LeftButton);
        ASSERT_TRUE(view->working());
        // The key goes to the focused widget, as a user's would, and to the popover's own window
        // if nothing has the focus.
        QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : view->window();
        QTest::keyClick(keys, Qt::Key_Escape);
        // With the threads held, the stop has been asked for but cannot have been completed, so
        // this state can be observed. The run ends once the block releases the threads.
        EXPECT_TRUE(ShapeJobs::of(f.app).stopping());
        EXPECT_EQ(button->popover(), view) << "the popover stays open";
    }
    ASSERT_TRUE(waitForRun(*view));
    // A stopped run leaves no outcome, so the view has no result to show, and the design is
    // compared as a whole below.
    EXPECT_EQ(view->outcome(), std::nullopt);
    EXPECT_TRUE(packButton(*view)->isEnabled());
    EXPECT_EQ(f.app.document(), before);
    EXPECT_EQ(f.app.console().back().text, QStringLiteral("Stopped packing."));
}

TEST(PackPiecesButton, OpensThePopoverOnItsLeadingSideAndARunOutlivesIt)
{
    Icons::installFallbackTheme();
    EditingFixture f;
    f.design({f.item(100, 100, 10, 10), f.item(200, 100, 10, 10)});
    QWidget window;
    window.resize(600, 300);
    auto* button = new PackPiecesButton(f.app, QStringLiteral("Pack the pieces…"), false, &window);
    button->move(450, 100);
    window.show();
    EXPECT_EQ(button->toolTip(), "Fit the pieces as close together as their shapes allow, to use less material");
    EXPECT_FALSE(button->icon().isNull());

    QTest::mouseClick(button, Qt::LeftButton);
    PackPiecesView* view = button->popover();
    ASSERT_NE(view, nullptr);
    QWidget* popup = view->window();
    EXPECT_TRUE(popup->windowFlags().testFlag(Qt::Popup));
    // Both sides are in screen coordinates: the popover's right edge may not pass the button's
    // left edge.
    EXPECT_LE(popup->geometry().right(), button->mapToGlobal(QPoint(0, 0)).x());

    // Closed in the middle of a run: the design still gets its result.
    view->pack();
    // From here on `view` and `popup` are not used, since closing may delete them. The wait
    // therefore watches the design itself, where the first item leaves x = 100 when the result
    // arrives.
    popup->close();
    ASSERT_TRUE(test::waitUntil([&] { return f.itemAt(0).x != 100; }, std::chrono::seconds(60)));
    EXPECT_EQ(button->popover(), nullptr);
    EXPECT_NEAR(f.itemAt(0).x, 8.0 / 3.0, 1e-9); // 400 mm: cells of 4/3 mm, a 2 mm gap is 2 cells
}

} // namespace
} // namespace kc
