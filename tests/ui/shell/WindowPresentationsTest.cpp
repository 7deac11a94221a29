// The window's own questions and alerts: the laser-on question, the connection alerts, the
// open-file choice and the rule that the "Problem" alert is never covered.
#include "tests/support/WaitUntil.h"
#include "tests/ui/shell/ShellFixture.h"

#include "LaserCore/document/DocumentFile.h"
#include "LaserCore/machine/GrblError.h"
#include "app/model/editing/AddCommands.h"
#include "app/model/editing/ClearAndHistory.h"
#include "app/model/editing/DesignFiles.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/editing/EditingCommands.h"
#include "app/ui/shell/PresentationHost.h"
#include "app/ui/shell/WindowPresentations.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

namespace kc::test {
namespace {

const QString laserOnMessage = QStringLiteral(
    "This turns the laser on at low power. The dot is the real laser beam, not a guide light: put your safety "
    "glasses on, and never look at it without them.");

QList<QMessageBox*> openBoxes(QWidget& window)
{
    QList<QMessageBox*> boxes;
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible())
            boxes.append(box);
    }
    return boxes;
}

QMessageBox* openBox(QWidget& window, const QString& name)
{
    for (QMessageBox* box : openBoxes(window)) {
        if (box->objectName() == name)
            return box;
    }
    return nullptr;
}

QPushButton* buttonTitled(QMessageBox& box, const QString& title)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == title)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

QStringList buttonTitles(QMessageBox& box)
{
    QStringList titles;
    for (QAbstractButton* button : box.buttons())
        titles.append(button->text());
    return titles;
}

void click(QMessageBox& box, const QString& title)
{
    QPushButton* button = buttonTitled(box, title);
    ASSERT_NE(button, nullptr) << title.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

class WindowPresentationsTest : public ShellFixture {
protected:
    AppModel& model() { return app->model(); }

    LaserOnRequest request(const QString& title, bool mayBeSkipped)
    {
        return LaserOnRequest{title, [this, title] { ran.append(title); }, mayBeSkipped};
    }

    QStringList ran;
};

TEST_F(WindowPresentationsTest, LaserOnQuestionRunsOrDropsItsActionAndClearsIt)
{
    MainWindow& window = openWindow();
    model().setConfirmLaserOn(request(QStringLiteral("Frame with a faint laser line"), true));
    settle();
    QMessageBox* box = openBox(window, QStringLiteral("laserOnConfirmation"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), "Frame with a faint laser line");
    EXPECT_EQ(box->informativeText(), laserOnMessage);
    EXPECT_EQ(texts(buttonTitles(*box)), texts({"Glasses on, go", "Cancel"}));

    // Escape drops the action; the next request asks again.
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model().confirmLaserOn());
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(openBox(window, QStringLiteral("laserOnConfirmation")), nullptr);

    model().setConfirmLaserOn(request(QStringLiteral("Frame with a faint laser line"), true));
    settle();
    box = openBox(window, QStringLiteral("laserOnConfirmation"));
    ASSERT_NE(box, nullptr);
    click(*box, QStringLiteral("Glasses on, go"));
    settle();
    EXPECT_EQ(texts(ran), texts({"Frame with a faint laser line"}));
    EXPECT_FALSE(model().confirmLaserOn());
    EXPECT_FALSE(model().skipFaintWarning());
    EXPECT_EQ(openBox(window, QStringLiteral("laserOnConfirmation")), nullptr);
}

TEST_F(WindowPresentationsTest, AnActionThatAsksAgainShowsItsNewQuestion)
{
    MainWindow& window = openWindow();
    int asked = 0;
    model().setConfirmLaserOn(LaserOnRequest{QStringLiteral("First"), [this, &asked] {
                                                 ++asked;
                                                 model().setConfirmLaserOn(
                                                     request(QStringLiteral("Second"), false));
                                             }});
    settle();
    QMessageBox* first = openBox(window, QStringLiteral("laserOnConfirmation"));
    ASSERT_NE(first, nullptr);
    click(*first, QStringLiteral("Glasses on, go"));
    settle();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(model().confirmLaserOn());
    EXPECT_EQ(model().confirmLaserOn()->title, "Second");
    QMessageBox* second = openBox(window, QStringLiteral("laserOnConfirmation"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->text(), "Second");
}

TEST_F(WindowPresentationsTest, LaserOnQuestionWaitsForTheAimSheet)
{
    MainWindow& window = openWindow();
    model().setShowAimCalibration(true);
    model().setConfirmLaserOn(request(QStringLiteral("Frame with a faint laser line"), true));
    settle();
    EXPECT_EQ(openBox(window, QStringLiteral("laserOnConfirmation")), nullptr);
    EXPECT_TRUE(model().confirmLaserOn());
    model().setShowAimCalibration(false);
    settle();
    EXPECT_NE(openBox(window, QStringLiteral("laserOnConfirmation")), nullptr);
}

TEST_F(WindowPresentationsTest, OnlyTheFaintFrameQuestionMayBeSilencedAndOnlyByGoingAhead)
{
    MainWindow& window = openWindow();

    // The faint frame's own request offers the box; a tick with Cancel stores nothing.
    model().machine().frameWithFaintLine();
    settle();
    QMessageBox* box = openBox(window, QStringLiteral("laserOnConfirmation"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->checkBox(), nullptr);
    EXPECT_EQ(box->checkBox()->text(), "Don't show this again");
    box->checkBox()->setChecked(true);
    click(*box, QStringLiteral("Cancel"));
    settle();
    EXPECT_FALSE(model().skipFaintWarning());
    EXPECT_FALSE(defaults->boolValue(QStringLiteral("skipFaintWarning")));

    // The roller check always asks: no box.
    model().setConfirmLaserOn(request(QStringLiteral("Check the roller is straight (faint laser line)"), false));
    settle();
    box = openBox(window, QStringLiteral("laserOnConfirmation"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->checkBox(), nullptr);
    QTest::keyClick(box, Qt::Key_Escape);
    settle();

    // Ticked and confirmed: stored at once, and the action runs.
    model().machine().frameWithFaintLine();
    settle();
    box = openBox(window, QStringLiteral("laserOnConfirmation"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->checkBox(), nullptr);
    box->checkBox()->setChecked(true);
    click(*box, QStringLiteral("Glasses on, go"));
    settle();
    EXPECT_TRUE(model().skipFaintWarning());
    EXPECT_TRUE(defaults->boolValue(QStringLiteral("skipFaintWarning")));
    EXPECT_TRUE(model().faintFrameWarned());
}

TEST_F(WindowPresentationsTest, ConnectionAlertsShowTheirTextsAndEveryEndingLowersThem)
{
    MainWindow& window = openWindow();
    struct Case {
        const char* name;
        void (AppModel::*raise)(bool);
        const bool& (AppModel::*raised)() const;
        const char* title;
        const char* message;
        QStringList buttons;
    };
    const Case cases[] = {
        {"disconnectedAlert", &AppModel::setShowDisconnectedAlert, &AppModel::showDisconnectedAlert,
         "The laser disconnected",
         "Check the USB cable (a loose or charge-only cable often causes this) and that the laser is on. A job sent "
         "from the laser's SD card keeps running.",
         {"Reconnect", "Not now"}},
        {"notConnectedAlert", &AppModel::setShowNotConnectedAlert, &AppModel::showNotConnectedAlert,
         "No laser connected", "Plug the laser in by USB (or join its Wi-Fi), switch it on, then connect.",
         {"Connect now", "Cancel"}},
    };
    for (const Case& c : cases) {
        for (const bool escape : {false, true}) {
            (model().*c.raise)(true);
            settle();
            QMessageBox* box = openBox(window, QString::fromLatin1(c.name));
            ASSERT_NE(box, nullptr) << c.name;
            EXPECT_EQ(box->text(), c.title);
            EXPECT_EQ(box->informativeText(), c.message);
            EXPECT_EQ(texts(buttonTitles(*box)), texts(c.buttons));
            if (escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                click(*box, c.buttons.last());
            settle();
            EXPECT_FALSE((model().*c.raised)()) << c.name;
            EXPECT_EQ(openBox(window, QString::fromLatin1(c.name)), nullptr);
        }
    }
}

TEST_F(WindowPresentationsTest, ALinkThatWentSilentIsToldOnceAsTheLaserHavingStoppedAnswering)
{
    MainWindow& window = openWindow();
    // As the watchdog leaves the model: the link's end raises the alert, and the burn it ended
    // fails with the lost link a moment later.
    model().setConnectionState(ConnectionState::failed(MachineControl::stoppedAnswering));
    model().setShowDisconnectedAlert(true);
    model().report(std::make_exception_ptr(GrblError::disconnected()));
    settle();
    const QList<QMessageBox*> boxes = openBoxes(window);
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox& box = *boxes.front();
    EXPECT_EQ(box.objectName(), QStringLiteral("disconnectedAlert"));
    EXPECT_EQ(box.text(), QStringLiteral("The laser stopped answering"));
    EXPECT_EQ(box.informativeText(),
              QStringLiteral("Nothing came back from the laser for several seconds, so Kestrelcut tried to stop it "
                             "with a reset and closed the link. If the laser is still moving, switch it off. "
                             "Otherwise switch it off and on, then reconnect."));
    EXPECT_FALSE(box.informativeText().contains(QStringLiteral("USB cable")));
    EXPECT_EQ(texts(buttonTitles(box)), texts({"Reconnect", "Not now"}));
    click(box, QStringLiteral("Not now"));
    settle();
    EXPECT_FALSE(model().showDisconnectedAlert());
    EXPECT_TRUE(openBoxes(window).isEmpty());
}

TEST_F(WindowPresentationsTest, ClearEverythingMarksItsDestructiveButton)
{
    MainWindow& window = openWindow();
    AddCommands(model()).addShape(QStringLiteral("rectangle"));
    // The clear confirmation comes with the editing commands; the window here has the bare shell.
    EditingCommands::addClearConfirmation(window.presentations(), model());
    ClearAndHistory(model()).clearDesign();
    settle();
    QMessageBox* box = openBox(window, QStringLiteral("clearConfirmation"));
    ASSERT_NE(box, nullptr);
    QPushButton* clear = buttonTitled(*box, QStringLiteral("Clear Everything"));
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->property("destructive").toBool());
    EXPECT_EQ(box->buttonRole(clear), QMessageBox::DestructiveRole);
}

class OpenFileChoiceTest : public WindowPresentationsTest {
protected:
    QUrl saved(const QString& name, int items)
    {
        Document design;
        design.layers = Document::defaultLayers();
        for (int index = 0; index < items; ++index) {
            JobItem item;
            item.id = QUuid::createUuid();
            item.name = QStringLiteral("Saved %1").arg(index);
            item.layerID = design.layers.front().id;
            item.content = ShapeContent{{Polyline{{{0, 0}, {1, 0}, {1, 1}}, true}}};
            item.width = 10;
            item.height = 10;
            design.items.push_back(item);
        }
        const QString path = folder.filePath(name);
        DocumentFile::save(design, path);
        return QUrl::fromLocalFile(path);
    }

    // One item on the bed, selected.
    Document fullBed()
    {
        AddCommands(model()).addShape(QStringLiteral("ellipse"));
        return model().document();
    }

    QTemporaryDir folder;
};

TEST_F(OpenFileChoiceTest, OpenInsteadReplacesTheDesignInOneUndoStep)
{
    MainWindow& window = openWindow();
    const QUrl plan = saved(QStringLiteral("Plan.laserjob"), 2);

    // An empty bed opens at once (once the file is read, on a worker thread).
    DesignFiles(model()).openFile(plan);
    ASSERT_TRUE(test::waitUntil([&] { return model().document().items.size() == 2u; }));
    settle();
    EXPECT_EQ(openBox(window, QStringLiteral("openFileChoice")), nullptr);
    EXPECT_EQ(model().document().items.size(), 2u);

    ClearAndHistory(model()).clearNow();
    clock.advanceSeconds(1);
    const Document before = fullBed();
    // Changes this far apart are undone one at a time.
    clock.advanceSeconds(1);
    DesignFiles(model()).openFile(plan);
    settle();
    QMessageBox* box = openBox(window, QStringLiteral("openFileChoice"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Open Plan?");
    EXPECT_EQ(box->informativeText(),
              "Open it in place of what's on the bed, or add its pieces to this design. Undo (Ctrl+Z) can bring this "
              "design back.");
    EXPECT_EQ(texts(buttonTitles(*box)), texts({"Open It Instead", "Add It to This Design", "Cancel"}));
    click(*box, QStringLiteral("Open It Instead"));
    ASSERT_TRUE(test::waitUntil([&] { return model().fileURL() == plan; }));
    settle();
    EXPECT_EQ(model().pendingDesignFile(), std::nullopt);
    EXPECT_EQ(model().document().items.size(), 2u);
    EXPECT_EQ(model().fileURL(), plan);
    EXPECT_EQ(model().selection(), std::nullopt);
    EXPECT_EQ(openBox(window, QStringLiteral("openFileChoice")), nullptr);

    ClearAndHistory(model()).undo();
    EXPECT_EQ(model().document().items, before.items);
}

TEST_F(OpenFileChoiceTest, AddItToThisDesignAddsThePieces)
{
    MainWindow& window = openWindow();
    const QUrl plan = saved(QStringLiteral("Plan.laserjob"), 2);
    fullBed();
    DesignFiles(model()).openFile(plan);
    settle();
    QMessageBox* box = openBox(window, QStringLiteral("openFileChoice"));
    ASSERT_NE(box, nullptr);
    click(*box, QStringLiteral("Add It to This Design"));
    ASSERT_TRUE(test::waitUntil([&] { return model().document().items.size() == 3u; }));
    settle();
    EXPECT_EQ(model().document().items.size(), 3u);
    EXPECT_EQ(model().pendingDesignFile(), std::nullopt);
}

TEST_F(OpenFileChoiceTest, TheQuestionStandsOverTheBedNotTheWholeWindow)
{
    MainWindow& window = openWindow();
    auto* area = window.findChild<QWidget*>(QStringLiteral("canvasArea"));
    ASSERT_NE(area, nullptr);
    const QPoint bed = area->mapToGlobal(area->rect().center());
    const QPoint whole = window.mapToGlobal(window.rect().center());
    // The side panels are of different widths, so the two centres differ.
    ASSERT_GT((bed - whole).manhattanLength(), 8);

    const QUrl plan = saved(QStringLiteral("Plan.laserjob"), 2);
    fullBed();
    DesignFiles(model()).openFile(plan);
    settle();
    QMessageBox* box = openBox(window, QStringLiteral("openFileChoice"));
    ASSERT_NE(box, nullptr);
    const QPoint centre = box->geometry().center();
    EXPECT_LE((centre - bed).manhattanLength(), 2) << centre.x() << "," << centre.y();
}

TEST_F(OpenFileChoiceTest, AFileDamagedMeanwhileIsReportedAndChangesNothing)
{
    MainWindow& window = openWindow();
    const QUrl plan = saved(QStringLiteral("Plan.laserjob"), 1);
    const Document before = fullBed();
    DesignFiles(model()).openFile(plan);
    settle();
    QFile damaged(plan.toLocalFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("{ not a design");
    damaged.close();
    QMessageBox* box = openBox(window, QStringLiteral("openFileChoice"));
    ASSERT_NE(box, nullptr);
    click(*box, QStringLiteral("Open It Instead"));
    // The file is read on a worker thread.
    ASSERT_TRUE(test::waitUntil([&] { return model().lastError().has_value(); }));
    settle();
    EXPECT_EQ(model().lastError(), "Couldn't open that file. The file is not valid JSON (illegal value at character 2).");
    EXPECT_EQ(model().document(), before);
    EXPECT_EQ(model().fileURL(), std::nullopt);
    EXPECT_EQ(model().pendingDesignFile(), std::nullopt);
    EXPECT_NE(openBox(window, QStringLiteral("problemAlert")), nullptr);
}

TEST_F(OpenFileChoiceTest, TwoFilesDroppedAskOnlyAboutTheSecond)
{
    MainWindow& window = openWindow();
    const QUrl first = saved(QStringLiteral("First.laserjob"), 1);
    const QUrl second = saved(QStringLiteral("Second.laserjob"), 3);
    fullBed();
    DesignFiles(model()).openFile(first);
    DesignFiles(model()).openFile(second);
    ASSERT_TRUE(test::waitUntil([&] {
        const QList<QMessageBox*> shown = openBoxes(window);
        return shown.size() == 1 && shown.first()->text() == "Open Second?";
    }));
    settle();
    const QList<QMessageBox*> boxes = openBoxes(window);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.first()->text(), "Open Second?");
    click(*boxes.first(), QStringLiteral("Open It Instead"));
    ASSERT_TRUE(test::waitUntil([&] { return model().fileURL() == second; }));
    settle();
    EXPECT_EQ(model().fileURL(), second);
    EXPECT_EQ(model().document().items.size(), 3u);
    EXPECT_TRUE(openBoxes(window).isEmpty());
}

TEST_F(OpenFileChoiceTest, TitlesLoseOnlyTheLastExtensionAndShowNamesAsWritten)
{
    MainWindow& window = openWindow();
    fullBed();
    struct Case {
        const char* file;
        const char* title;
    };
    const Case cases[] = {
        {"my.plan.v2.laserjob", "Open my.plan.v2?"},
        {"<img src=x>.laserjob", "Open <img src=x>?"},
    };
    for (const Case& c : cases) {
        DesignFiles(model()).openFile(saved(QString::fromUtf8(c.file), 1));
        settle();
        QMessageBox* box = openBox(window, QStringLiteral("openFileChoice"));
        ASSERT_NE(box, nullptr) << c.file;
        EXPECT_EQ(box->text(), c.title);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        // Escape clears the pending file; opening it again asks again.
        QTest::keyClick(box, Qt::Key_Escape);
        settle();
        EXPECT_EQ(model().pendingDesignFile(), std::nullopt);
        EXPECT_EQ(openBox(window, QStringLiteral("openFileChoice")), nullptr);
    }
    DesignFiles(model()).openFile(saved(QStringLiteral("again.laserjob"), 1));
    settle();
    EXPECT_NE(openBox(window, QStringLiteral("openFileChoice")), nullptr);
    EXPECT_EQ(WindowPresentations::openFileTitle(model()), "Open again?");
    model().setPendingDesignFile(std::nullopt);
    EXPECT_EQ(WindowPresentations::openFileTitle(model()), "Open this design?");
}

TEST_F(WindowPresentationsTest, TheProblemAlertIsNeverCoveredByASheet)
{
    MainWindow& window = openWindow();
    // A sheet of another feature, raised by its model flag.
    PresentationHost::Presentation sheet;
    sheet.reads = {AppModel::Field::showFocusGuide};
    sheet.raised = [](const AppModel& model) { return model.showFocusGuide(); };
    sheet.make = [](QWidget* parent) {
        auto* dialog = new QDialog(parent);
        dialog->setObjectName(QStringLiteral("sheet"));
        dialog->resize(300, 200);
        return dialog;
    };
    sheet.lower = [this] { model().setShowFocusGuide(false); };
    window.presentations().add(std::move(sheet));

    // The error comes while the sheet is open, and the sheet opens again while the error shows.
    model().setShowFocusGuide(true);
    settle();
    model().setLastError(QStringLiteral("Lost the laser."));
    settle();
    QMessageBox* problem = openBox(window, QStringLiteral("problemAlert"));
    ASSERT_NE(problem, nullptr);
    EXPECT_EQ(QApplication::activeWindow(), problem);

    model().setShowFocusGuide(false);
    settle();
    model().setShowFocusGuide(true);
    settle();
    EXPECT_EQ(QApplication::activeWindow(), problem);
    EXPECT_TRUE(problem->isVisible());
}

} // namespace
} // namespace kc::test
