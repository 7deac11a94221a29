/*
 * Checks the model's console and its error reporting. Logged lines go into a list that holds 500
 * at most and drops its oldest line for a new one. A reported exception becomes the sentence in
 * lastError, unless the exception or the token passed with it says that the work was cancelled, or
 * the link has ended; then the earlier sentence stays.
 */
#include "LaserCore/machine/GrblError.h"
#include "tests/support/ModelFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace kc {
namespace {

using Field = AppModel::Field;
using test::ChangeLog;
using test::ModelFixture;

TEST(Console, KeepsTheNewestFiveHundredLines)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    for (int line = 0; line < 500; ++line)
        model.log(QString("line %1").arg(line), line % 2 == 0);
    ASSERT_EQ(model.console().size(), 500u);
    EXPECT_EQ(model.console().front().text, "line 0");

    ChangeLog changes(model);
    model.log("line 500", true);
    ASSERT_EQ(model.console().size(), 500u);
    EXPECT_EQ(model.console().front().text, "line 1");
    EXPECT_EQ(model.console().back().text, "line 500");
    EXPECT_TRUE(model.console().back().sent);
    // Index 498 is the line before the last. An identifier taken from the list's size would repeat
    // here, as the size stays at 500.
    EXPECT_NE(model.console().back().id, model.console()[498].id);
    EXPECT_EQ(changes.count(Field::console), 1);
}

TEST(Console, ReportShowsTheErrorUnlessWorkWasCancelled)
{
    const QString earlier = "An earlier problem.";
    const GrblError timeout = GrblError::timeout("$H");
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool cancelledTask;
        QString shown;
    };
    const Case cases[] = {
        {"cancellation", std::make_exception_ptr(Cancelled()), false, earlier},
        {"the link's own cancellation", std::make_exception_ptr(GrblError::cancelled()), false, earlier},
        {"the end of the link, which has its own alert", std::make_exception_ptr(GrblError::disconnected()), false,
         earlier},
        {"a time-out in a cancelled task", std::make_exception_ptr(timeout), true, earlier},
        {"a time-out", std::make_exception_ptr(timeout), false, timeout.sentence()},
        {"the user's sentence", std::make_exception_ptr(UserError(QString("Couldn't open that file."))), false,
         "Couldn't open that file."},
        {"another error", std::make_exception_ptr(std::runtime_error("Disk full")), false, "Disk full"},
    };
    for (const Case& c : cases) {
        ModelFixture fixture;
        AppModel& model = fixture.makeModel();
        // A sentence set beforehand tells an ignored error, which leaves it alone, from one that
        // clears or replaces it.
        model.setLastError(earlier);
        CancelToken token;
        // The token alone separates the two time-out cases: the same exception is hidden when the
        // token is cancelled and shown when it is not.
        if (c.cancelledTask)
            token.cancel();

        model.report(c.error, &token);
        EXPECT_EQ(model.lastError(), c.shown) << c.name;
    }
}

TEST(Console, TheSameErrorTwiceNotifiesOnce)
{
    ModelFixture fixture;
    AppModel& model = fixture.makeModel();
    ChangeLog changes(model);
    // Reported without a token. The two exceptions are separate objects that give the same
    // sentence, so the second assignment of lastError is an equal one.
    model.report(std::make_exception_ptr(GrblError::notConnected()));
    model.report(std::make_exception_ptr(GrblError::notConnected()));
    EXPECT_EQ(changes.count(Field::lastError), 1);
}

} // namespace
} // namespace kc
