// The trace banner: its title, the time since the first trace began, one line each, and Cancel.
#include "app/ui/photo/TraceProgress.h"

#include "tests/support/ModelFixture.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace kc::test {
namespace {

// The banner reads the time from the fixture's clock, which the tests move by hand, so a minute
// passes without waiting.
class TraceProgressTest : public ::testing::Test, protected ModelFixture {
protected:
    TraceProgressTest()
    {
        makeModel();
        // A child widget is visible only while its parent is, so the host must be shown for the
        // isVisible() checks to say anything about the banner.
        host.resize(800, 200);
        progress = new TraceProgress(*model, &host);
        host.show();
    }

    // A job that began that long before the clock's present time; a negative number puts the start
    // in the future. Each call makes a new id, so two jobs called Rose are still different jobs.
    TraceJob job(const QString& name, double secondsAgo)
    {
        const auto ago = std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(secondsAgo));
        return TraceJob{QUuid::createUuid(), name, clock.now() - ago};
    }

    QWidget host;
    TraceProgress* progress = nullptr;
};

TEST_F(TraceProgressTest, ElapsedTimeCountsWholeSecondsAndNeverGoesBelowZero)
{
    struct Case {
        double secondsAgo;
        const char* shown;
    };
    // Part seconds are dropped, not rounded: 59.9 gives 0:59. Minutes don't roll over into hours:
    // 3723 = 62 × 60 + 3 gives 62:03. A start five seconds ahead shows 0:00.
    const Case cases[] = {
        {7, "0:07"}, {59.9, "0:59"}, {60, "1:00"}, {90, "1:30"}, {3723, "62:03"}, {-5, "0:00"},
    };
    for (const Case& c : cases) {
        model->setTraceJobs({job(QStringLiteral("Rose"), c.secondsAgo)});
        EXPECT_EQ(progress->statusText(),
                  QString::fromUtf8(c.shown) +
                      QStringLiteral(" · You can keep working. Big, busy pictures can take a few minutes."))
            << c.secondsAgo;
    }
}

TEST_F(TraceProgressTest, FollowsTheModelsClock)
{
    model->setTraceJobs({job(QStringLiteral("Rose"), 0)});
    EXPECT_TRUE(progress->statusText().startsWith(QStringLiteral("0:00 ")));
    // 59.9 and then 0.1 more land on either side of the full minute. The space after the time in
    // each expected text makes sure that nothing follows the seconds.
    clock.advanceSeconds(59.9);
    progress->refresh();
    EXPECT_TRUE(progress->statusText().startsWith(QStringLiteral("0:59 ")));
    clock.advanceSeconds(0.1);
    progress->refresh();
    EXPECT_TRUE(progress->statusText().startsWith(QStringLiteral("1:00 ")));
}

TEST_F(TraceProgressTest, TitleCountsTheOtherJobsAndTheCardGoesWithTheLast)
{
    EXPECT_FALSE(progress->isVisible());
    model->setTraceJobs({job(QStringLiteral("Rose"), 3)});
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->titleText(), "Tracing Rose…");
    // The title names the first job in the list and counts the rest: three jobs give "2 more",
    // while a single one has no count at all.
    model->setTraceJobs({job(QStringLiteral("Rose"), 3), job(QStringLiteral("Fox"), 2), job(QStringLiteral("Owl"), 1)});
    EXPECT_EQ(progress->titleText(), "Tracing Rose… (and 2 more)");
    EXPECT_EQ(progress->cancelButton()->toolTip(), "Stop waiting for this trace. Nothing is added to the bed.");
    model->setTraceJobs({});
    EXPECT_FALSE(progress->isVisible());
}

TEST_F(TraceProgressTest, CancelStopsWaitingForTheFirstJobAndMovesToTheNext)
{
    // The starts differ so that the time shows which job the banner follows: once Rose is
    // cancelled it must read 0:20, Fox's own time, and not go on from 0:30.
    model->setTraceJobs({job(QStringLiteral("Rose"), 30), job(QStringLiteral("Fox"), 20), job(QStringLiteral("Owl"), 10)});
    QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(model->traceJobs().size(), 2u);
    EXPECT_EQ(progress->titleText(), "Tracing Fox… (and 1 more)");
    EXPECT_TRUE(progress->statusText().startsWith(QStringLiteral("0:20 ")));
    // Asserted because back() on an empty console would be undefined.
    ASSERT_FALSE(model->console().empty());
    EXPECT_EQ(model->console().back().text, "Stopped tracing Rose.");
    // Two more clicks take Fox and Owl in turn; the banner hides with the last job.
    QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
    QTest::mouseClick(progress->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(model->traceJobs().empty());
    EXPECT_FALSE(progress->isVisible());
}

TEST_F(TraceProgressTest, LongLinesAreCutNotWrapped)
{
    // Without a space there is nowhere to break the line between words, and 200 wide letters fit
    // no banner of this size.
    model->setTraceJobs({job(QString(200, QLatin1Char('W')), 1)});
    // Narrower than the status line, as in a small window.
    progress->resize(260, progress->sizeHint().height());
    // The resize reaches the labels through posted events, so these must run before the shown text
    // is read.
    QCoreApplication::processEvents();
    // shownText() is what fits the label, while titleText() keeps the whole title; cutting must
    // touch only the first.
    const QString title = progress->titleLabel()->shownText();
    EXPECT_TRUE(title.endsWith(QStringLiteral("…")));
    EXPECT_LT(title.size(), progress->titleText().size());
    // One line of text plus two pixels of slack: a second, wrapped line would go over it.
    EXPECT_LE(progress->titleLabel()->height(), progress->titleLabel()->fontMetrics().height() + 2);
    EXPECT_TRUE(progress->statusLabel()->shownText().endsWith(QStringLiteral("…")));
}

} // namespace
} // namespace kc::test
