// Model values shown as window-modal dialogs: the "Problem" alert, and the host's rule that a
// button's action runs before the value is lowered.
#include "tests/ui/shell/ShellFixture.h"

#include "app/ui/shell/PresentationHost.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace kc::test {
namespace {

QList<QMessageBox*> openBoxes(QWidget& window)
{
    QList<QMessageBox*> boxes;
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

class PresentationTest : public ShellFixture {};

TEST_F(PresentationTest, ProblemShowsTheErrorAsWrittenUntilOkClearsIt)
{
    MainWindow& window = openWindow();
    AppModel& model = app->model();

    model.setLastError(QStringLiteral("<b>x</b>"));
    settle();
    QList<QMessageBox*> boxes = openBoxes(window);
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox& problem = *boxes.first();
    EXPECT_EQ(problem.windowTitle(), "Problem");
    EXPECT_EQ(problem.windowModality(), Qt::WindowModal);
    EXPECT_EQ(problem.informativeText(), "<b>x</b>");
    auto* message = problem.findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);

    // The same text stored again is no new request.
    model.setLastError(QStringLiteral("<b>x</b>"));
    settle();
    EXPECT_EQ(openBoxes(window).size(), 1);

    QAbstractButton* ok = problem.buttons().value(0);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    QTest::mouseClick(ok, Qt::LeftButton);
    settle();
    EXPECT_EQ(model.lastError(), std::nullopt);
    EXPECT_TRUE(openBoxes(window).isEmpty());

    // A later error is a new request, an empty one included.
    model.setLastError(QString());
    settle();
    ASSERT_EQ(openBoxes(window).size(), 1);
    QTest::keyClick(openBoxes(window).first(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(model.lastError(), std::nullopt);
    EXPECT_TRUE(openBoxes(window).isEmpty());
}

TEST_F(PresentationTest, ProblemRaisedWhileNoWindowShowsInTheNextOne)
{
    MainWindow& first = openWindow();
    first.close();
    settle();
    app->model().setLastError(QStringLiteral("Couldn't open that file."));
    MainWindow& second = openWindow();
    settle();
    const QList<QMessageBox*> boxes = openBoxes(second);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->informativeText(), "Couldn't open that file.");
}

TEST_F(PresentationTest, ButtonActionsRunBeforeTheValueIsLowered)
{
    makeApp();
    AppModel& model = app->model();
    QWidget window;
    window.show();
    PresentationHost host(model, window);
    std::optional<bool> seenByAction;
    int lowered = 0;
    PresentationHost::Presentation alert;
    alert.reads = {AppModel::Field::showNotConnectedAlert};
    alert.raised = [](const AppModel& model) { return model.showNotConnectedAlert(); };
    alert.make = [&](QWidget* parent) {
        auto* box = new QMessageBox(parent);
        QPushButton* connect = box->addButton(QStringLiteral("Connect now"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        PresentationHost::onButton(box, connect, [&] { seenByAction = model.showNotConnectedAlert(); });
        return box;
    };
    alert.lower = [&] {
        ++lowered;
        model.setShowNotConnectedAlert(false);
    };
    host.add(std::move(alert));
    host.start();

    struct Case {
        const char* how;
        std::function<void(QMessageBox&)> end;
        std::optional<bool> seen;
    };
    const Case cases[] = {
        {"its button", [](QMessageBox& box) { QTest::mouseClick(box.buttons().value(0), Qt::LeftButton); }, true},
        {"Cancel", [](QMessageBox& box) { QTest::mouseClick(box.buttons().value(1), Qt::LeftButton); }, std::nullopt},
        {"Escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, std::nullopt},
        {"closing it", [](QMessageBox& box) { box.close(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        seenByAction.reset();
        lowered = 0;
        model.setShowNotConnectedAlert(true);
        settle();
        const QList<QMessageBox*> boxes = openBoxes(window);
        ASSERT_EQ(boxes.size(), 1) << c.how;
        c.end(*boxes.first());
        settle();
        EXPECT_EQ(seenByAction, c.seen) << c.how;
        EXPECT_EQ(lowered, 1) << c.how;
        EXPECT_FALSE(model.showNotConnectedAlert()) << c.how;
        EXPECT_TRUE(openBoxes(window).isEmpty()) << c.how;
    }

    // Lowered by the model itself: the dialog goes, and nothing is lowered twice.
    lowered = 0;
    model.setShowNotConnectedAlert(true);
    settle();
    ASSERT_EQ(openBoxes(window).size(), 1);
    model.setShowNotConnectedAlert(false);
    settle();
    EXPECT_TRUE(openBoxes(window).isEmpty());
    EXPECT_EQ(lowered, 0);
}

} // namespace
} // namespace kc::test
