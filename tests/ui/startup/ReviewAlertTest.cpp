#include "app/model/core/FeatureHooks.h"
#include "app/model/startup/ReviewPrompt.h"
#include "app/model/startup/Tour.h"
#include "app/model/startup/WhatsNew.h"
#include "app/ui/startup/EngraveSplash.h"
#include "app/ui/startup/StartupFeatures.h"
#include "tests/support/WaitUntil.h"
#include "tests/ui/shell/ShellFixture.h"

#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace kc {
namespace {

struct AlertCase {
    const char* name;
    bool windowShown;
    const char* button;
    bool done;
    bool opened;
};

std::ostream& operator<<(std::ostream& out, const AlertCase& c)
{
    return out << c.name;
}

const QUrl link(QStringLiteral("https://alternativeto.net/software/kestrelcut/about/"));

class ReviewAlertTest : public test::ShellFixture, public ::testing::WithParamInterface<AlertCase> {
protected:
    void SetUp() override
    {
        // Nothing else of the start-up on screen.
        defaults->setBool(Tour::seenKey, true);
        defaults->setBool(EngraveSplash::seenKey, true);
        defaults->setInteger(WhatsNew::seenBuildKey, WhatsNew::currentBuild());
        StartupFeatures::registerWith(makeApp({QStringLiteral("--demo")}));
    }

    void ask()
    {
        auto* features = dynamic_cast<FeatureHooks*>(&app->model().hooks());
        ASSERT_TRUE(features);
        features->reviewPrompt().askForReview(link);
    }

    static QMessageBox* shownAlert()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget);
                box && box->isVisible() && box->objectName() == QLatin1String("reviewAlert"))
                return box;
        return nullptr;
    }
};

TEST_P(ReviewAlertTest, SitsOnTheWindowOrOverTheWholeApplicationWithoutHoldingTheEventLoop)
{
    const AlertCase& c = GetParam();
    MainWindow& window = openWindow();
    if (!c.windowShown) {
        window.close();
        settle();
        ASSERT_FALSE(MainWindow::current());
    }

    // Returns while the alert is up: a running event loop of its own would stall the next burn.
    ask();
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (alert = shownAlert()) != nullptr; }));
    if (c.windowShown) {
        EXPECT_EQ(alert->parentWidget(), &window);
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    } else {
        EXPECT_FALSE(alert->parentWidget());
        EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(QApplication::activeModalWidget(), alert);
    }
    EXPECT_EQ(alert->text(), "Enjoying Kestrelcut?");
    EXPECT_EQ(alert->informativeText(), "A like on AlternativeTo helps other laser owners find us.");
    // Left to right as the answers read, whatever order the desktop gives buttons of differing roles.
    QList<QAbstractButton*> buttons = alert->buttons();
    std::sort(buttons.begin(), buttons.end(), [alert](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(alert, QPoint()).x() < b->mapTo(alert, QPoint()).x();
    });
    QStringList titles;
    QAbstractButton* chosen = nullptr;
    for (QAbstractButton* button : buttons) {
        titles << button->text();
        if (button->text() == QString::fromUtf8(c.button))
            chosen = button;
    }
    EXPECT_EQ(test::texts(titles), (std::vector<std::string>{"Like on AlternativeTo", "Not now", "Don't ask again"}));
    EXPECT_EQ(alert->defaultButton()->text(), "Like on AlternativeTo");
    // Counted before any answer.
    EXPECT_EQ(defaults->doubleValue(ReviewPrompt::shownKey), 1);

    ASSERT_TRUE(chosen);
    chosen->click();
    EXPECT_TRUE(test::waitUntil([&] { return shownAlert() == nullptr; }));
    EXPECT_EQ(defaults->boolValue(ReviewPrompt::doneKey), c.done);
    EXPECT_EQ(urls->opened, c.opened ? QList<QUrl>{link} : QList<QUrl>{});
    EXPECT_FALSE(QApplication::activeModalWidget());
}

INSTANTIATE_TEST_SUITE_P(Answers, ReviewAlertTest,
                         ::testing::Values(AlertCase{"LikeOnTheWindow", true, "Like on AlternativeTo", true, true},
                                           AlertCase{"NotNowOnTheWindow", true, "Not now", false, false},
                                           AlertCase{"LikeWithNoWindow", false, "Like on AlternativeTo", true, true},
                                           AlertCase{"NeverWithNoWindow", false, "Don't ask again", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kc
