/*
 * Checks the tour's cards alone and inside the popover that hangs them on a control. Card buttons
 * act on the model's current stop, and moving between stops first empties it and sets the
 * neighbour later, so tests check the empty moment directly and wait for the next stop. The
 * popover tests use a small real window with two buttons, and cover input handling, card sizes,
 * staying over the window and following the control. They wait for exposure before measuring, as
 * positions and sizes are only meaningful once the windows are up.
 */
#include "app/model/startup/Tour.h"
#include "app/ui/startup/TourPopover.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kc {
namespace {

TEST(TourCard, StepLabelAndButtonsOnEveryStop)
{
    test::ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    for (const TourStop stop : TourStops::allCases) {
        SCOPED_TRACE(TourStops::rawValue(stop));
        TourCard card(model, stop);
        const bool first = stop == TourStop::connect;
        const bool last = stop == TourStop::burn;
        // Raw values count from zero, so raw value 0 reads "1 of 11" and raw value 10 reads "11 of
        // 11".
        EXPECT_EQ(card.findChild<QLabel*>("step")->text(),
                  QStringLiteral("%1 of 11").arg(TourStops::rawValue(stop) + 1));
        EXPECT_EQ(card.findChild<QLabel*>("title")->text(), Tour::title(stop));
        EXPECT_EQ(card.findChild<QLabel*>("text")->text(), Tour::text(stop));
        // A button that does not apply is not created, so its accessor returns null: the last card
        // has no skip button and the first no back button. Callers must check before using either.
        EXPECT_EQ(card.skipButton() != nullptr, !last);
        EXPECT_EQ(card.backButton() != nullptr, !first);
        EXPECT_EQ(card.primaryButton()->text(), last ? "Done" : "Next");
        EXPECT_EQ(card.width(), 320);
    }
}

TEST(TourCard, ButtonsMoveTheTour)
{
    test::ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    // A card works from the stop it was built with, so this one can go back from `material`
    // although the model was never set to that stop.
    TourCard second(model, TourStop::material);
    second.backButton()->click();
    EXPECT_FALSE(model.tourStop()); // the gap
    ASSERT_TRUE(test::waitUntil([&] { return model.tourStop() == TourStop::connect; }));
    TourCard first(model, TourStop::connect);
    first.primaryButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return model.tourStop() == TourStop::material; }));
    // Unlike back and next, skipping leaves no stop to wait for, and it records the tour as seen
    // within the click.
    second.skipButton()->click();
    EXPECT_FALSE(model.tourStop());
    EXPECT_TRUE(fixture.defaults.boolValue(Tour::seenKey));
}

// `window` is declared before the buttons because they take it as parent on construction; it also
// deletes them, so the raw pointers need no cleanup.
struct PopoverFixture : test::ModelFixture {
    AppModel& app = makeModel();
    QWidget window;
    QPushButton* control = new QPushButton(QStringLiteral("Frame"), &window);
    QPushButton* elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &window);

    PopoverFixture()
    {
        window.resize(800, 600);
        control->setGeometry(100, 20, 80, 30);
        elsewhere->setGeometry(20, 400, 80, 30);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST(TourPopover, OutsideClicksAndEscapeLeaveItReturnPressesNext)
{
    PopoverFixture f;
    f.app.setTourStop(TourStop::frame);
    // The model is set to the same stop as the popover, so the checks after the stray click and
    // Escape show that neither moved the tour.
    auto* popover = new TourPopover(f.app, TourStop::frame, *f.control, ArrowEdge::bottom);
    popover->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    EXPECT_EQ(popover->windowType(), Qt::Tool); // not a popup, which any outside click closes
    // Below its control.
    EXPECT_GE(popover->geometry().top(), f.control->mapToGlobal(QPoint(0, f.control->height())).y() - 1);

    QTest::mouseClick(f.elsewhere, Qt::LeftButton);
    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(f.app.tourStop(), TourStop::frame);

    // Return takes the same path as clicking Next: the stop is empty at once, and `faintFrame`
    // follows from the event loop.
    QTest::keyClick(popover, Qt::Key_Return);
    EXPECT_FALSE(f.app.tourStop());
    ASSERT_TRUE(test::waitUntil([&] { return f.app.tourStop() == TourStop::faintFrame; }));
    delete popover;
}

TEST(TourPopover, EveryCardIsItsOwnWidthWithNoTextCutOff)
{
    PopoverFixture f;
    for (const TourStop stop : TourStops::allCases) {
        for (const ArrowEdge edge : {ArrowEdge::bottom, ArrowEdge::trailing}) {
            SCOPED_TRACE(TourStops::rawValue(stop));
            TourPopover popover(f.app, stop, *f.control, edge);
            popover.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
            // With the trailing edge the arrow sits beside the card and adds to the width; with
            // the bottom edge it adds nothing across, so the popover is exactly as wide as the
            // card.
            const int arrowAcross = edge == ArrowEdge::trailing ? TourPopover::arrowSize : 0;
            EXPECT_EQ(popover.width(), TourCard::cardWidth + arrowAcross);
            EXPECT_EQ(popover.card()->width(), TourCard::cardWidth);
            for (QLabel* label : popover.card()->findChildren<QLabel*>()) {
                SCOPED_TRACE(label->objectName().toStdString());
                // A wrapped label needs more height the narrower it is, so the height is checked
                // against what the text needs at the width it was really given. The next check
                // catches a label that is tall enough but runs past the popover's edge.
                EXPECT_GE(label->height(), label->heightForWidth(label->width()));
                EXPECT_TRUE(popover.rect().contains(label->mapTo(&popover, label->rect().bottomRight())));
            }
            const QPushButton* primary = popover.card()->primaryButton();
            EXPECT_TRUE(popover.rect().contains(primary->mapTo(&popover, primary->rect().bottomRight())));
        }
    }
}

TEST(TourPopover, ACardOnAControlAtTheWindowsSideStaysOverTheWindow)
{
    PopoverFixture f;
    const QRect window = f.window.frameGeometry();
    struct Case {
        QRect control;
        ArrowEdge edge;
    };
    // In an 800 wide window the first control spans 740 to 790. A 320 wide card centred on it
    // would reach 925, so it has to shift left; the second control, at 10, forces the opposite
    // shift. The third sits 40 above the bottom edge, where a card beside it would hang out below.
    for (const Case& c : {Case{{f.window.width() - 60, 20, 50, 30}, ArrowEdge::bottom},
                          Case{{10, 20, 50, 30}, ArrowEdge::bottom},
                          Case{{20, f.window.height() - 40, 50, 30}, ArrowEdge::trailing}}) {
        f.control->setGeometry(c.control);
        TourPopover popover(f.app, TourStop::burn, *f.control, c.edge);
        popover.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
        EXPECT_TRUE(window.contains(popover.frameGeometry())) << popover.frameGeometry().x() << ","
                                                               << popover.frameGeometry().y();
        // Still on its side of the control.
        const QRect control(f.control->mapToGlobal(QPoint()), f.control->size());
        // `QRect::bottom()` and `right()` name the last pixel inside the rectangle, so this allows
        // an overlap of one pixel and no more.
        if (c.edge == ArrowEdge::bottom)
            EXPECT_GT(popover.geometry().top(), control.bottom() - 1);
        else
            EXPECT_GT(popover.geometry().left(), control.right() - 1);
    }
}

TEST(TourPopover, FollowsItsControlAndHidesWithTheWindow)
{
    PopoverFixture f;
    TourPopover popover(f.app, TourStop::material, *f.control, ArrowEdge::trailing);
    popover.show();
    const QPoint before = popover.pos();
    f.control->move(f.control->x() + 40, f.control->y());
    // Checked with no waiting, so the popover must move within the control's own move, by the same
    // 40 pixels and without drifting vertically. Hiding the window must likewise take it off
    // screen at once.
    EXPECT_EQ(popover.pos(), before + QPoint(40, 0));
    f.window.hide();
    EXPECT_FALSE(popover.isVisible());
}

} // namespace
} // namespace kc
