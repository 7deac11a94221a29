#include "app/model/startup/Tour.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

namespace kc {
namespace {

TEST(TourStops, TitlesAndTextsAreTheCards)
{
    struct Card {
        TourStop stop;
        const char* title;
        const char* textStart;
        int lines;
    };
    const std::vector<Card> cards{
        {TourStop::connect, "Connect your laser", "Plug the laser in by USB", 1},
        {TourStop::material, "Pick your material", "Choose what you're burning", 1},
        {TourStop::layers, "Layers: how it burns", "Your design is split into layers", 5},
        {TourStop::add, "Add something to burn", "Add text, a photo, art, a test card", 1},
        {TourStop::canvas, "Your laser's bed", "This is the area your laser can reach", 1},
        {TourStop::fit, "Fit it to your material", "Type the size of your coaster", 1},
        {TourStop::inspector, "Fine-tune what you picked", "Click anything on the canvas", 1},
        {TourStop::jog, "Line it up on the material", "Move the laser over the middle", 1},
        {TourStop::frame, "Frame before you burn", "Frame traces the outline", 1},
        {TourStop::faintFrame, "See the real beam (faint line)", "Want to see exactly where", 4},
        {TourStop::burn, "Burn", "Glasses on, then click Burn.", 3},
    };
    ASSERT_EQ(cards.size(), TourStops::allCases.size());
    for (const Card& card : cards) {
        SCOPED_TRACE(card.title);
        EXPECT_EQ(Tour::title(card.stop), QString::fromUtf8(card.title));
        const QString text = Tour::text(card.stop);
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(card.textStart)));
        EXPECT_EQ(text.split(u'\n').size(), card.lines);
        EXPECT_FALSE(text.contains(u'\u2019')); // apostrophes stay ASCII
        EXPECT_FALSE(text.contains(QStringLiteral("AI art")));
    }
    EXPECT_EQ(Tour::text(TourStop::layers).split(u'\n')[1], QStringLiteral("\u2022 Engrave fills in text and shapes."));
    EXPECT_EQ(Tour::text(TourStop::burn).split(u'\n')[1], QString());
    EXPECT_TRUE(Tour::text(TourStop::burn).endsWith(
        QStringLiteral("Help \u203a Send Feedback goes straight to us. Have fun!")));
    EXPECT_TRUE(Tour::text(TourStop::faintFrame).contains(QStringLiteral("\u2022 Line up the beam\u2026: burns land")));
    EXPECT_EQ(Tour::stepLabel(TourStop::connect), "1 of 11");
    EXPECT_EQ(Tour::stepLabel(TourStop::burn), "11 of 11");
    EXPECT_FALSE(TourStops::fromRawValue(11));
}

struct TourFixture : test::ModelFixture {
    AppModel& model_ = makeModel();

    void settleOn(TourStop stop)
    {
        ASSERT_TRUE(test::waitUntil([&] { return model_.tourStop() == stop; }));
    }
};

TEST(Tour, AMoveLeavesAGapWithNoCard)
{
    TourFixture f;
    Tour::showTourStop(f.model_, TourStop::connect);
    EXPECT_FALSE(f.model_.tourStop()); // even the first card waits
    f.settleOn(TourStop::connect);
    Tour::showTourStop(f.model_, TourStop::material);
    EXPECT_FALSE(f.model_.tourStop());
    f.settleOn(TourStop::material);
    Tour::showTourStop(f.model_, TourStop::connect); // Back
    EXPECT_FALSE(f.model_.tourStop());
    f.settleOn(TourStop::connect);
}

TEST(Tour, OfTwoQuickMovesTheLaterWins)
{
    TourFixture f;
    Tour::showTourStop(f.model_, TourStop::fit);
    Tour::showTourStop(f.model_, TourStop::jog);
    f.settleOn(TourStop::jog);
    // The earlier move's block has run too by now and left the later stop in place.
    test::waitUntil([] { return false; }, 2 * Tour::gap);
    EXPECT_EQ(f.model_.tourStop(), TourStop::jog);
}

TEST(Tour, DoneAndSkipRecordTheTourAsSeen)
{
    for (const bool done : {true, false}) {
        TourFixture f;
        Tour::showTourStop(f.model_, done ? TourStop::burn : TourStop::layers);
        f.settleOn(done ? TourStop::burn : TourStop::layers);
        if (done)
            Tour::showTourStop(f.model_, std::nullopt);
        else
            Tour::endTour(f.model_);
        EXPECT_FALSE(f.model_.tourStop());
        EXPECT_TRUE(f.defaults.boolValue(Tour::seenKey));
    }
}

} // namespace
} // namespace kc
