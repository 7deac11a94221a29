// Quitting stops a job that streams over USB first: the Quit item and the termination signals
// take the same path. The Quit item asks first whether to save a design with unsaved changes;
// the window's title names the design and marks those changes.
#include "tests/support/WaitUntil.h"
#include "LaserCore/base/WorkerThreads.h"
#include "tests/ui/shell/ShellFixture.h"

#include "LaserCore/document/DocumentFile.h"
#include "LaserCore/machine/GrblConnection.h"
#include "LaserCore/document/Shapes.h"
#include "app/ui/editing/FileCommands.h"
#include "app/ui/shell/MenuTable.h"
#include "tests/support/FakeGrbl.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>

namespace kc::test {
namespace {

constexpr double answerWait = 10.0;

class QuitTest : public ShellFixture {
protected:
    // Runs the event loop until `quit` ends it, as the application's main does.
    void runUntilQuit(const std::function<void()>& quit)
    {
        QTimer::singleShot(0, app.get(), quit);
        QApplication::exec();
    }

    // Runs `act` in the event loop; true when the application quit, false when it was still
    // running once what `act` started had settled.
    bool quitsWhile(const std::function<void()>& act)
    {
        QObject running;
        // Not quitting shows once the work `act` started has ended: a design is saved on the
        // worker threads, and its end comes back through the event loop.
        std::function<void(int)> notQuitting = [&](int idleTurns) {
            QTimer::singleShot(1, &running, [&, idleTurns] {
                const int idle = WorkerThreads::running() == 0 ? idleTurns + 1 : 0;
                if (idle >= 3)
                    QCoreApplication::exit(1);
                else
                    notQuitting(idle);
            });
        };
        QTimer::singleShot(0, &running, [&] {
            act();
            notQuitting(0);
        });
        return QApplication::exec() == 0;
    }
};

// Answers the save question with `answer` (nothing: cancelled) and counts the questions.
class AnsweringFileDialogs final : public FileDialogs {
public:
    void chooseFileToOpen(const Question&, Chosen chosen) override { chosen(std::nullopt); }
    void chooseFileToSave(const Question& question, Chosen chosen) override
    {
        asked.append(question.proposedName);
        chosen(answer);
    }
    std::optional<QUrl> answer;
    QStringList asked;
};

class QuitQuestionTest : public QuitTest {
protected:
    QuitQuestionTest()
    {
        auto fake = std::make_unique<AnsweringFileDialogs>();
        dialogs = fake.get();
        services.fileDialogs = std::move(fake);
    }

    // One application at a time, with the file commands.
    void freshApp()
    {
        app.reset();
        settle();
        FileCommands::registerWith(makeApp());
    }

    // A design of one 10 mm square.
    static Document squareDesign()
    {
        Document design;
        design.layers = Document::defaultLayers();
        JobItem square;
        square.id = QUuid::createUuid();
        square.layerID = design.layers.front().id;
        square.content = ShapeContent{Shapes::rectangle(1, 1)};
        square.width = 10;
        square.height = 10;
        design.items.push_back(square);
        return design;
    }

    // A window on an application whose design holds one square nobody saved.
    MainWindow& windowWithUnsavedSquare()
    {
        freshApp();
        MainWindow& window = openWindow();
        app->model().setDocument(squareDesign());
        clock.advance(std::chrono::seconds(1));
        return window;
    }

    void triggerQuit() { app->menus().action(QString::fromLatin1(MenuItems::quit))->trigger(); }

    static QMessageBox* question(MainWindow& window)
    {
        return window.findChild<QMessageBox*>(QStringLiteral("quitQuestion"));
    }

    AnsweringFileDialogs* dialogs = nullptr;
};

TEST_F(QuitQuestionTest, UnsavedChangesAskBeforeQuittingAndEachAnswerDoesWhatItSays)
{
    QTemporaryDir folder;
    const QUrl chosen = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Coaster.laserjob")));
    struct Case {
        const char* answer;
        std::optional<QUrl> saveAs; // the Save As answer; nothing: cancelled
        bool quits;
        bool written;
    };
    const Case cases[] = {
        {"Cancel", std::nullopt, false, false},
        {"Don't Save", std::nullopt, true, false},
        {"Save", chosen, true, true},
        {"Save", std::nullopt, false, false}, // Save As cancelled: nothing written, nothing ended
    };
    for (const Case& c : cases) {
        MainWindow& window = windowWithUnsavedSquare();
        dialogs->answer = c.saveAs;
        dialogs->asked.clear();

        const bool quit = quitsWhile([&] {
            triggerQuit();
            QMessageBox* box = question(window);
            ASSERT_NE(box, nullptr) << c.answer;
            ASSERT_TRUE(box->isVisible()) << c.answer;
            EXPECT_EQ(box->text(), "Save changes to \u201cUntitled\u201d before quitting?");
            QList<QAbstractButton*> buttons = box->buttons();
            std::sort(buttons.begin(), buttons.end(),
                      [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
            QStringList order;
            for (QAbstractButton* button : buttons)
                order.append(button->text());
            EXPECT_EQ(order, QStringList({"Save", "Don't Save", "Cancel"})) << c.answer;
            for (QAbstractButton* button : buttons) {
                if (button->text() == QLatin1String(c.answer))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        });

        EXPECT_EQ(quit, c.quits) << c.answer;
        EXPECT_EQ(QFile::exists(chosen.toLocalFile()), c.written) << c.answer;
        EXPECT_EQ(dialogs->asked, QString::fromLatin1(c.answer) == "Save" ? QStringList{"Untitled.laserjob"}
                                                                           : QStringList{})
            << c.answer;
        if (c.written) {
            EXPECT_EQ(DocumentFile::open(chosen.toLocalFile()), app->model().document());
            QFile::remove(chosen.toLocalFile());
        }
        app.reset();
        settle();
    }
}

TEST_F(QuitQuestionTest, NothingToLoseQuitsWithoutAsking)
{
    QTemporaryDir folder;
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    const Case cases[] = {
        {"an empty bed", [&] { freshApp(); }},
        {"a design just saved",
         [&] {
             windowWithUnsavedSquare();
             dialogs->answer = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Saved.laserjob")));
             app->menus().action(QString::fromLatin1(MenuItems::save))->trigger();
             // The design is written on a worker thread.
             ASSERT_TRUE(test::waitUntil([&] { return !app->model().designModified(); }));
         }},
        {"a design just opened",
         [&] {
             freshApp();
             const QString path = folder.filePath(QStringLiteral("Opened.laserjob"));
             DocumentFile::save(squareDesign(), path);
             openWindow();
             app->openFiles({QUrl::fromLocalFile(path)});
             // The file is read on a worker thread.
             ASSERT_TRUE(test::waitUntil([&] { return app->model().fileURL().has_value(); }));
         }},
    };
    for (const Case& c : cases) {
        c.prepare();
        MainWindow& window = openWindow();
        const bool quit = quitsWhile([&] {
            triggerQuit();
            EXPECT_EQ(question(window), nullptr) << c.what;
        });
        EXPECT_TRUE(quit) << c.what;
        app.reset();
        settle();
    }
}

TEST_F(QuitQuestionTest, TheTitleNamesTheDesignAndMarksUnsavedChanges)
{
    QTemporaryDir folder;
    MainWindow& window = openWindow();
    EXPECT_EQ(window.windowTitle(), "Untitled[*] \u2014 Kestrelcut");
    EXPECT_FALSE(window.isWindowModified());

    MainWindow& edited = windowWithUnsavedSquare();
    EXPECT_TRUE(edited.isWindowModified());
    dialogs->answer = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Tag [*].laserjob")));
    app->menus().action(QString::fromLatin1(MenuItems::save))->trigger();
    // The design is written on a worker thread.
    EXPECT_TRUE(test::waitUntil([&] { return !edited.isWindowModified(); }));
    // The file's own "[*]" is part of its name, not the place of the mark.
    EXPECT_EQ(edited.windowTitle(), "Tag [*][*].laserjob[*] \u2014 Kestrelcut");

    AppModel& model = app->model();
    Document moved = model.document();
    moved.items.front().x = 40;
    model.setDocument(moved);
    EXPECT_TRUE(edited.isWindowModified());
    model.undo();
    EXPECT_FALSE(edited.isWindowModified()) << "undone back to the saved design";
    model.redo();
    EXPECT_TRUE(edited.isWindowModified());
    app->menus().action(QString::fromLatin1(MenuItems::save))->trigger();
    EXPECT_TRUE(test::waitUntil([&] { return !edited.isWindowModified(); }));
    EXPECT_EQ(dialogs->asked.size(), 1) << "the second save went to the design's file";
}

TEST_F(QuitTest, WorkTheWindowStreamsIsResetBeforeTheProcessEnds)
{
    struct Case {
        const char* what;
        JobState job;
        bool overWifi;
        std::function<void(KestrelcutApp&)> quit;
        bool reset;
        bool stalled = false; // the laser takes nothing until the process has ended
        std::optional<GrblStatus::State> reported = std::nullopt;
    };
    auto quitItem = [](KestrelcutApp& app) { app.menus().action(QString::fromLatin1(MenuItems::quit))->trigger(); };
    auto signal = [](int number) { return [number](KestrelcutApp&) { ::raise(number); }; };
    const Case cases[] = {
        {"burning, File ▸ Quit", JobState::running(5, 100), false, quitItem, true},
        {"burning, SIGTERM", JobState::running(5, 100), false, signal(SIGTERM), true},
        {"paused, SIGHUP", JobState::paused(), false, signal(SIGHUP), true},
        {"framing, SIGINT", JobState::framing(), false, signal(SIGINT), true},
        {"idle, File ▸ Quit", JobState::idle(), false, quitItem, false},
        {"idle, SIGTERM", JobState::idle(), false, signal(SIGTERM), false},
        // The job runs from the laser's own card and keeps running.
        {"Wi-Fi job, SIGTERM", JobState::running(5, 100), true, signal(SIGTERM), false},
        // A frame over Wi-Fi is streamed from here, its beam perhaps on at a faint power.
        {"Wi-Fi frame, File ▸ Quit", JobState::framing(), true, quitItem, true},
        {"Wi-Fi frame paused, SIGINT", JobState::paused(), true, signal(SIGINT), true},
        {"Wi-Fi frame, stalled link, SIGTERM", JobState::framing(), true, signal(SIGTERM), true, true},
        {"USB frame, stalled link, File ▸ Quit", JobState::framing(), false, quitItem, true, true},
        {"jogging over Wi-Fi, File ▸ Quit", JobState::idle(), true, quitItem, true, false, GrblStatus::State::jog},
    };
    for (const Case& c : cases) {
        makeApp();
        FakeGrbl laser;
        std::shared_ptr<GrblConnection> connection;
        if (c.overWifi)
            connection = std::make_shared<GrblConnection>(GrblConnection::Network{"127.0.0.1", laser.listenTcp()});
        else
            connection = std::make_shared<GrblConnection>(GrblConnection::Serial{laser.openPty(), 115200});
        connection->open();
        AppModel& model = app->model();
        model.setConnection(connection);
        model.setConnectionState(ConnectionState::connected());
        if (c.job == JobState::paused())
            model.setPausedProgress(JobState::framing());
        model.setJobState(c.job);
        if (c.reported) {
            GrblStatus report;
            report.state = *c.reported;
            report.stateText = GrblStatus::rawValue(*c.reported);
            model.setStatus(report);
        }
        if (c.stalled)
            laser.pauseReading(true);

        runUntilQuit([&] { c.quit(*app); });

        if (c.stalled) {
            EXPECT_FALSE(connection->isConnected()) << c.what;
            laser.pauseReading(false);
        }
        if (c.reset) {
            EXPECT_TRUE(laser.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.resets == 1; }, answerWait))
                << c.what;
            EXPECT_FALSE(connection->isConnected()) << c.what;
        } else {
            // Anything sent at quitting would be ahead of this command's answer.
            ASSERT_TRUE(connection->isConnected()) << c.what;
            connection->send(QStringLiteral("G90"), answerWait).waitForFinished();
            EXPECT_EQ(laser.snapshot().resets, 0) << c.what;
        }
        app.reset();
        settle();
    }
}

} // namespace
} // namespace kc::test
