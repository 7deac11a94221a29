// The File menu's file rows in the application and the opener of dropped files: every question
// goes through the file dialogs, which here record it and give a chosen answer.
#include "tests/ui/shell/ShellFixture.h"

#include "LaserCore/document/DocumentFile.h"
#include "app/model/core/Tasks.h"
#include "app/model/editing/DesignFiles.h"
#include "app/model/editing/DesignReads.h"
#include "app/model/editing/SVGImportQueue.h"
#include "app/ui/canvas/CanvasView.h"
#include "app/ui/editing/FileCommands.h"
#include "app/ui/shell/MenuTable.h"
#include "tests/support/ClaimedPictures.h"
#include "tests/support/FakeSleeper.h"
#include "tests/support/WaitUntil.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <future>

namespace kc::test {
namespace {

// Remembers every question and answers it with `answer` (nothing: cancelled).
class AnsweringFileDialogs final : public FileDialogs {
public:
    // Records the question, then calls `chosen` before returning, so a test can read `asked`
    // straight after the key press or menu trigger, with no waiting for an answer.
    void chooseFileToOpen(const Question& question, Chosen chosen) override
    {
        asked.append(question);
        chosen(answer);
    }
    void chooseFileToSave(const Question& question, Chosen chosen) override
    {
        asked.append(question);
        chosen(answer);
    }

    // Empty at first, so questions count as cancelled until a test sets it. A question does not
    // use it up: the same URL answers later ones too, until it is changed.
    std::optional<QUrl> answer;
    // Grows through the whole test and is not emptied, so the sizes checked below are running
    // totals: a size that stays at 2 after a third save means that this save did not ask.
    QList<Question> asked;
};

class FileCommandsTest : public ShellFixture {
protected:
    // The fake goes into `services` here, before start() makes the application. `services` becomes
    // its owner; the plain pointer is taken before the move, because afterwards `answering` is
    // null.
    FileCommandsTest()
    {
        auto answering = std::make_unique<AnsweringFileDialogs>();
        dialogs = answering.get();
        services.fileDialogs = std::move(answering);
    }

    // The order matters: the application has to exist before the file commands can register with
    // it, and they register before the window opens. Tests call this before item(), putShape() and
    // press(), which need `app` or its window.
    MainWindow& start()
    {
        makeApp();
        FileCommands::registerWith(*app);
        return openWindow();
    }

    QAction* item(const char* id) { return app->menus().action(QString::fromLatin1(id)); }

    // Sends the key to the widget with the focus, where a real key press would go, and to the
    // window itself only when nothing has the focus. A shortcut is thus tried from wherever the
    // user would be typing.
    void press(MainWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &window, key, modifiers);
        settle();
    }

    // The file is closed when `file` goes out of scope on return, so the bytes are on disk before
    // the caller uses the URL. A failed write marks the test as failed but does not end it.
    QUrl write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return QUrl::fromLocalFile(path);
    }

    // Edits a copy of the design and sets it back whole. Each call makes a new id, so calling it
    // twice gives two items at the same place. The design needs at least one layer, since the
    // first is taken.
    void putShape()
    {
        Document design = app->model().document();
        JobItem shape;
        shape.id = QUuid::createUuid();
        shape.layerID = design.layers.front().id;
        shape.content = ShapeContent{{Polyline{{{0, 0}, {1, 0}, {1, 1}}, true}}};
        shape.width = shape.height = 10;
        design.items.push_back(shape);
        app->model().setDocument(design);
    }

    // Plays a whole drag: the enter event first, then the drop at the same point in the middle of
    // the canvas. sendEvent() returns only after the handler has run, so `data` may live on the
    // stack. The assertion leaves only this helper, not the test that called it.
    void drop(MainWindow& window, const QList<QUrl>& urls)
    {
        auto* canvasArea = window.findChild<QWidget*>("canvasArea");
        ASSERT_NE(canvasArea, nullptr);
        QMimeData data;
        data.setUrls(urls);
        const QPoint middle = canvasArea->rect().center();
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvasArea, &enter);
        QDropEvent dropped(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvasArea, &dropped);
    }

    // Returns false when the wait runs out, so callers assert it. The result is kept in `done`
    // because the posted events still have to be delivered before the caller looks at the console
    // or the design.
    bool importsDone()
    {
        const bool done = test::waitUntil([this] { return SVGImportQueue::of(app->model()).waiting() == 0; });
        // The cancelled "Importing" notice ends on the event loop's next turn.
        QCoreApplication::sendPostedEvents();
        return done;
    }

    // Made anew for each test and deleted with its contents when the test ends, so files of one
    // test cannot be found by another.
    QTemporaryDir folder;
    // Not owned: `services` was given the object in the constructor.
    AnsweringFileDialogs* dialogs = nullptr;
};

TEST_F(FileCommandsTest, SavingAnUnsavedDesignAsksForItsName)
{
    MainWindow& window = start();
    putShape();
    press(window, Qt::Key_S, Qt::ControlModifier);
    // Has to stop the test when it fails, because the next lines read asked[0].
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked[0].proposedName, "Untitled.laserjob");
    EXPECT_EQ(dialogs->asked[0].defaultSuffix, "laserjob");
    EXPECT_EQ(dialogs->asked[0].nameFilters, QStringList{"Kestrelcut design (*.laserjob)"});
    EXPECT_EQ(app->model().fileURL(), std::nullopt) << "cancelled";

    const QUrl plan = QUrl::fromLocalFile(folder.filePath("Plan.laserjob"));
    dialogs->answer = plan;
    press(window, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    // The question is counted at once, as the dialog is asked before the worker starts writing.
    EXPECT_EQ(dialogs->asked.size(), 2);
    // The design is written on a worker thread.
    ASSERT_TRUE(test::waitUntil([&] { return app->model().fileURL() == plan; }));
    // Reads the file back and compares it with the whole design, so anything lost on the way to
    // disk or back shows up here. The file URL turning to `plan` is what tells that the file can
    // be read.
    EXPECT_EQ(DocumentFile::open(plan.toLocalFile()), app->model().document());

    // Saved once, Ctrl+S writes again without asking.
    putShape();
    press(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogs->asked.size(), 2);
    // The file URL is already `plan` from the first save and would tell nothing here, so the wait
    // is for the modified mark to clear. The two items in the file are the shapes from the two
    // putShape() calls.
    ASSERT_TRUE(test::waitUntil([&] { return !app->model().designModified(); }));
    EXPECT_EQ(DocumentFile::open(plan.toLocalFile()).items.size(), 2u);
}

TEST_F(FileCommandsTest, ExportsProposeNamesAfterTheDesign)
{
    start();
    EXPECT_FALSE(item(MenuItems::exportSVG)->isEnabled()) << "empty bed";
    EXPECT_FALSE(item(MenuItems::exportSelectionSVG)->isEnabled());
    putShape();
    settle();
    ASSERT_TRUE(item(MenuItems::exportSVG)->isEnabled());

    item(MenuItems::exportSVG)->trigger();
    // Only names the design; no file is written at this path, which is why the folder can still be
    // expected to be empty below.
    app->model().setFileURL(QUrl::fromLocalFile(folder.filePath("Keyring.laserjob")));
    item(MenuItems::exportSVG)->trigger();
    item(MenuItems::exportGCode)->trigger();
    ASSERT_EQ(dialogs->asked.size(), 3);
    // The three questions in order: an SVG export without a design file proposes "Design", the
    // same export after setFileURL() takes "Keyring" from the file, and the G-code export proposes
    // "job" although the design has a file by then.
    EXPECT_EQ(dialogs->asked[0].proposedName, "Design.svg");
    EXPECT_EQ(dialogs->asked[1].proposedName, "Keyring.svg");
    EXPECT_EQ(dialogs->asked[1].nameFilters, QStringList{"SVG image (*.svg)"});
    EXPECT_EQ(dialogs->asked[2].proposedName, "job.gcode");
    EXPECT_EQ(dialogs->asked[2].nameFilters, QStringList{"G-code (*.gcode)"});
    // Checked before the folder is listed: an invalid temporary folder has an empty path, and QDir
    // would then look at the current directory instead.
    EXPECT_TRUE(folder.isValid());
    EXPECT_TRUE(QDir(folder.path()).isEmpty()) << "cancelled: nothing written";
    EXPECT_EQ(app->model().lastError(), std::nullopt);

    dialogs->answer = QUrl::fromLocalFile(folder.filePath("Keyring.svg"));
    item(MenuItems::exportSVG)->trigger();
    // Looked for without waiting: unlike a saved design, the exported SVG is expected on disk as
    // soon as trigger() returns.
    EXPECT_TRUE(QFile::exists(folder.filePath("Keyring.svg")));
}

TEST_F(FileCommandsTest, CancellingOpenChangesNothing)
{
    MainWindow& window = start();
    putShape();
    // A copy, not a reference, so that it keeps the state from before the key press for the
    // comparison below.
    const Document before = app->model().document();
    const std::size_t steps = app->model().undoStack().size();
    press(window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(dialogs->asked[0].message, "Choose a saved design, a photo, or an SVG");
    // Fixes the number of filters in the dialog, so adding or removing one means changing this
    // number as well.
    EXPECT_EQ(dialogs->asked[0].nameFilters.size(), 10);
    EXPECT_EQ(app->model().document(), before);
    EXPECT_EQ(app->model().undoStack().size(), steps);
    EXPECT_EQ(app->model().lastError(), std::nullopt);
}

TEST_F(FileCommandsTest, DroppedFilesOpenInOrderByTheirKind)
{
    // The suffix in capitals checks that the kind is recognised whatever its case. The two fills,
    // red and blue, make the import split the drawing into two items.
    const QUrl logo = write("logo.SVG", R"(<svg width="60mm" height="30mm" viewBox="0 0 60 30">)"
                                        R"(<rect width="20" height="10" fill="red"/><rect x="30" width="20" height="10" fill="blue"/></svg>)");
    // Has a picture's name but not its contents, so opening it fails. It stands between two good
    // drawings to show that a failure does not hold up the file after it.
    const QUrl picture = write("photo.png", "not a picture");
    const QUrl line = write("line.svg", R"(<svg width="50mm" height="1mm" viewBox="0 0 50 1"><line x2="50" stroke="#000"/></svg>)");

    MainWindow& window = start();
    AppModel& model = app->model();
    // Set before the drop, so that the import's delays run on the fake sleeper. It is not advanced
    // here.
    model.tasks().setSleeper(std::make_shared<FakeSleeper>());
    drop(window, {logo, picture, line});
    ASSERT_TRUE(importsDone());

    const Document& design = model.document();
    ASSERT_EQ(design.items.size(), 3u);
    EXPECT_EQ(design.items[0].name, "logo engrave");
    EXPECT_EQ(design.items[1].name, "logo engrave red");
    EXPECT_EQ(design.items[2].name, "line");
    EXPECT_EQ(model.selection(), design.items[2].id) << "the last file's item is selected";
    EXPECT_EQ(model.lastError(), "Couldn't open that image.");
    ASSERT_FALSE(model.console().empty());
    // This is still the last console line although line.svg came in later: the drawing that gives
    // a single item adds no such summary. Both parts of the logo are filled, hence 2 to engrave
    // and 0 to cut or score.
    EXPECT_EQ(model.console().back().text, "Imported \u201Clogo\u201D by colour: 2 to engrave, 0 to cut or score. Check "
                                           "each layer's settings before burning.");
}

// A photo refused for its size is placed nowhere; the Problem alert says why and what to do.
TEST_F(FileCommandsTest, ADroppedJpegTooLargeToReadInPartsSaysWhatToDo)
{
    // 16320 × 12240 is 199,756,800 pixels, well above the 128 megapixels named in the message.
    const QUrl phone = write("phone.jpg", progressiveJpegClaiming(16320, 12240));
    MainWindow& window = start();
    drop(window, {phone});
    settle();
    EXPECT_TRUE(app->model().document().items.empty());
    QMessageBox* problem = nullptr;
    // findChildren() also returns boxes that are hidden, so only a visible one counts as the open
    // alert.
    for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
        if (box->isVisible())
            problem = box;
    }
    ASSERT_NE(problem, nullptr) << "the Problem alert is open";
    // The object name Qt gives to the label with a message box's informative text. Looking at the
    // label itself, and not only at the text set on the box, shows that the user can see it.
    const auto* message = problem->findChild<QLabel*>("qt_msgbox_informativelabel");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), "That picture is 16320 \u00D7 12240 pixels, and a progressive JPEG that size can\u2019t "
                               "be read in parts. Save it as a baseline JPEG, or at 128 megapixels or less.");
}

TEST_F(FileCommandsTest, ADroppedDrawingImportsWhileTheWindowAnswers)
{
    // The group names a clip path that the file does not define; it still counts as the 1 clipped
    // element in the message checked below. The black and the red rectangle become the two
    // imported items.
    const QUrl clipped = write("badge.svg", R"x(<svg width="60mm" height="30mm" viewBox="0 0 60 30">)x"
                                            R"x(<g clip-path="url(#c)"><rect width="20" height="10"/></g>)x"
                                            R"x(<rect x="30" width="20" height="10" fill="red"/></svg>)x");
    MainWindow& window = start();
    AppModel& model = app->model();
    auto sleeper = std::make_shared<FakeSleeper>();
    model.tasks().setSleeper(sleeper);
    SVGImportQueue& queue = SVGImportQueue::of(model);
    std::promise<void> gate;
    // `standard` takes the present worker before the assignment replaces it, so the wrapper can
    // call the real import once the gate opens. share() gives a future that can be copied along
    // with the lambda, which a plain future cannot.
    queue.worker = [standard = queue.worker, opened = gate.get_future().share()](const QString& path,
                                                                                 std::stop_token stop) {
        opened.wait();
        return standard(path, stop);
    };
    // However the case ends, the worker is let go.
    const auto letGo = [&gate] {
        // A promise takes its value only once. The test opens the gate itself and the guard does
        // so again at the end, so the second call throws; it is caught here because an exception
        // must not leave the guard's deleter.
        try {
            gate.set_value();
        } catch (const std::future_error&) {
        }
    };
    // A shared_ptr runs its deleter even for a null pointer, so this works as a scope guard, also
    // when an assertion returns early. It is declared after `gate` and `letGo` and is therefore
    // destroyed before them.
    const std::shared_ptr<void> lettingGo(nullptr, [&](void*) { letGo(); });
    putShape();
    clock.advance(std::chrono::seconds(1));
    const Document before = model.document();
    const std::size_t steps = model.undoStack().size();

    drop(window, {clipped});
    settle();
    // The worker is held at the gate, so the import is certainly still waiting while the lines
    // below look at the window.
    EXPECT_EQ(queue.waiting(), 1);
    // The notice comes only when an import has lasted this long. The fake sleeper passes the delay
    // without real waiting.
    sleeper->advance(SVGImportQueue::announceDelay);
    ASSERT_FALSE(model.console().empty());
    EXPECT_EQ(model.console().back().text, "Importing \u201Cbadge\u201D\u2026 Press Escape to stop.");

    // The window answers while the file is still being read: Ctrl+S asks where to save.
    press(window, Qt::Key_S, Qt::ControlModifier);
    // `answer` is still empty, so the save is cancelled and leaves the design alone.
    EXPECT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(model.document(), before);

    letGo();
    ASSERT_TRUE(importsDone());
    ASSERT_EQ(model.document().items.size(), 3u);
    EXPECT_EQ(model.document().items[1].name, "badge engrave");
    EXPECT_EQ(model.document().items[2].name, "badge engrave red");
    // Both items come in as one step, which is why the single undo() at the end takes them away
    // together.
    EXPECT_EQ(model.undoStack().size(), steps + 1);
    std::vector<QString> lines;
    for (const ConsoleLine& line : model.console())
        lines.push_back(line.text);
    // Searched for among all the lines, so the test does not depend on what else the import writes
    // or in which order.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "This design has 1 clipped or masked element(s) that were imported whole: the laser burns "
                        "what the clip or mask hides. In your design app, apply the clip or mask to the shapes and "
                        "export again."),
              lines.end());

    // One undo step takes the whole drawing away again.
    model.undo();
    EXPECT_EQ(model.document(), before);
}

TEST_F(FileCommandsTest, EscapeStopsAnImportWhileOneRuns)
{
    const QUrl badge = write("badge.svg", R"x(<svg width="60mm" height="30mm" viewBox="0 0 60 30">)x"
                                          R"x(<rect x="30" width="20" height="10" fill="red"/></svg>)x");
    MainWindow& window = start();
    AppModel& model = app->model();
    auto sleeper = std::make_shared<FakeSleeper>();
    model.tasks().setSleeper(sleeper);
    SVGImportQueue& queue = SVGImportQueue::of(model);
    std::promise<void> gate;
    queue.worker = [standard = queue.worker, opened = gate.get_future().share()](const QString& path,
                                                                                 std::stop_token stop) {
        opened.wait();
        return standard(path, stop);
    };
    const std::shared_ptr<void> lettingGo(nullptr, [&gate](void*) {
        try {
            gate.set_value();
        } catch (const std::future_error&) {
        }
    });
    putShape();
    const Document before = model.document();

    // No import: Escape leaves the console alone.
    const std::size_t lines = model.console().size();
    // Pressed before the drop to get a line count without an import; an Escape that wrote "Stopped
    // importing" here would make the count grow.
    press(window, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(model.console().size(), lines);

    drop(window, {badge});
    settle();
    sleeper->advance(SVGImportQueue::announceDelay);
    ASSERT_EQ(queue.waiting(), 1);
    EXPECT_EQ(model.console().back().text, "Importing \u201Cbadge\u201D\u2026 Press Escape to stop.");
    // A modifier makes it another key.
    press(window, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(queue.waiting(), 1);

    press(window, Qt::Key_Escape, Qt::NoModifier);
    // Zero at once, although the worker is still held at the gate: a stopped import no longer
    // counts as waiting, even while its thread has yet to return.
    EXPECT_EQ(queue.waiting(), 0);
    EXPECT_EQ(model.console().back().text, "Stopped importing \u201Cbadge\u201D.");
    gate.set_value();
    // The held worker has to finish before the design is compared. Only then has a late result had
    // its chance to reach the design, and its absence means something.
    ASSERT_TRUE(waitUntil([] { return SVGImportQueue::runningWorkers() == 0; }));
    settle();
    EXPECT_EQ(model.document(), before);
    EXPECT_FALSE(model.lastError());
}

TEST_F(FileCommandsTest, EscapeStopsOpeningADesignWhileItIsRead)
{
    MainWindow& window = start();
    AppModel& model = app->model();
    auto sleeper = std::make_shared<FakeSleeper>();
    model.tasks().setSleeper(sleeper);
    const QString planPath = folder.filePath(QStringLiteral("Big plan.laserjob"));
    // Differs from the open design in the name of its first layer, so the test can tell which of
    // the two the model holds.
    Document other = model.document();
    other.items.clear();
    other.layers.at(0).name = QStringLiteral("From the file");
    DocumentFile::save(other, planPath);

    // The read is held until the test lets it go, and then reads the file as it would.
    DesignReads& reads = DesignReads::of(model);
    std::promise<void> gate;
    // Written on the thread that reads and looked at by the test, hence atomic. The reader holds
    // it by reference, so each read has to end before the test does; waiting for `ended` sees to
    // that.
    std::atomic<bool> stopSeen = false;
    reads.reader = [standard = reads.reader, opened = gate.get_future().share(), &stopSeen](const QString& path,
                                                                                         std::stop_token stop) {
        opened.wait();
        stopSeen = stop.stop_requested();
        return standard(path, stop);
    };
    const std::shared_ptr<void> lettingGo(nullptr, [&gate](void*) {
        try {
            gate.set_value();
        } catch (const std::future_error&) {
        }
    });
    const Document before = model.document();
    const std::size_t steps = model.undoStack().size();

    bool ended = false;
    // The DesignFiles object is a temporary and is gone after this line, while the read goes on.
    // The callback sets `ended` for a stopped open as well as for a finished one.
    DesignFiles(model).openFile(QUrl::fromLocalFile(planPath), [&ended] { ended = true; });
    settle();
    ASSERT_EQ(reads.running(), 1);
    sleeper->advance(DesignFiles::readingAnnounceDelay);
    ASSERT_FALSE(model.console().empty());
    EXPECT_EQ(model.console().back().text, "Opening \u201CBig plan\u201D\u2026 Press Escape to stop.");

    press(window, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(reads.running(), 0);
    EXPECT_EQ(model.console().back().text, "Stopped opening \u201CBig plan\u201D.");
    gate.set_value();
    ASSERT_TRUE(waitUntil([&ended] { return ended; }));
    settle();
    // Has to be checked before the second open below: the wrapped reader stays in place and writes
    // `stopSeen` again, then with no stop requested.
    EXPECT_TRUE(stopSeen) << "the reader was told to stop";
    EXPECT_EQ(model.document(), before) << "a stopped open changed the design";
    EXPECT_EQ(model.undoStack().size(), steps);
    EXPECT_FALSE(model.fileURL());
    EXPECT_FALSE(model.lastError());

    // Once nothing is read, Escape leaves the console alone; an open that is not stopped opens.
    const std::size_t lines = model.console().size();
    press(window, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_EQ(model.console().size(), lines);
    // Reset because the second open reports through the same variable; left true, the wait below
    // would end at once. The gate is already open, so this read is not held.
    ended = false;
    DesignFiles(model).openFile(QUrl::fromLocalFile(planPath), [&ended] { ended = true; });
    ASSERT_TRUE(waitUntil([&ended] { return ended; }));
    EXPECT_EQ(model.document().layers.at(0).name, QStringLiteral("From the file"));
}

// Qt's painting hands its fills and picture scaling to Qt's global pool and waits for them on the
// UI thread. With that pool down to one thread, as on a machine with one CPU, the window still
// draws a scaled picture and Escape still stops an import while the import's worker is busy.
TEST_F(FileCommandsTest, TheWindowDrawsAndAnswersWhileAnImportWorks)
{
    QThreadPool& qtPool = *QThreadPool::globalInstance();
    // The present thread count is captured here, before it is lowered on the next statement. The
    // pool belongs to the whole process, so without the restore later tests would run with one
    // thread.
    const std::shared_ptr<void> restoring(nullptr, [&qtPool, threads = qtPool.maxThreadCount()](void*) {
        qtPool.setMaxThreadCount(threads);
    });
    qtPool.setMaxThreadCount(1);

    const QUrl badge = write("badge.svg", R"x(<svg width="60mm" height="30mm" viewBox="0 0 60 30">)x"
                                          R"x(<rect x="30" width="20" height="10" fill="red"/></svg>)x");
    MainWindow& window = start();
    AppModel& model = app->model();
    model.tasks().setSleeper(std::make_shared<FakeSleeper>());
    SVGImportQueue& queue = SVGImportQueue::of(model);
    std::promise<void> gate;
    // Shared with the worker rather than held by reference, so both flags stay alive for as long
    // as the worker uses them.
    auto working = std::make_shared<std::atomic<bool>>(false);
    auto waitedOut = std::make_shared<std::atomic<bool>>(false);
    queue.worker = [standard = queue.worker, opened = gate.get_future().share(), working,
                    waitedOut](const QString& path, std::stop_token stop) {
        working->store(true);
        // Bounded, so that a window frozen by this wait fails the test instead of hanging it.
        if (opened.wait_for(std::chrono::seconds(20)) == std::future_status::timeout)
            waitedOut->store(true);
        return standard(path, stop);
    };
    const std::shared_ptr<void> lettingGo(nullptr, [&gate](void*) {
        try {
            gate.set_value();
        } catch (const std::future_error&) {
        }
    });

    // A photo of 1600 × 1200 pixels, shown a few hundred points wide.
    QImage orange(1600, 1200, QImage::Format_RGB32);
    orange.fill(QColor(255, 128, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(orange.save(&buffer, "PNG"));
    Document design = model.document();
    JobItem photo;
    photo.id = QUuid::createUuid();
    photo.layerID = design.layers.back().id;
    photo.content = ImageContent{png, {}};
    // The photo covers 20 to 180 mm across and 20 to 140 mm down, so its middle is at (100, 80).
    // 160 × 120 has the same 4:3 shape as the 1600 × 1200 pixels.
    photo.x = photo.y = 20;
    photo.width = 160;
    photo.height = 120;
    design.items.push_back(photo);
    model.setDocument(design);
    const Document before = model.document();

    CanvasView canvas(model);
    canvas.resize(1000, 700);
    canvas.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    // Looks at the pixel in the photo's middle. viewPoint() gives a point in the view's units,
    // while the grabbed image is in device pixels, hence the factor. The colours can be compared
    // exactly because the picture is one flat colour and PNG keeps it.
    const auto photoShown = [&](const QImage& drawn) {
        const QPointF middle = canvas.mapping().viewPoint({photo.x + photo.width / 2, photo.y + photo.height / 2});
        return drawn.pixelColor((middle * canvas.devicePixelRatioF()).toPoint()) == QColor(255, 128, 0);
    };
    ASSERT_TRUE(waitUntil([&] { return photoShown(canvas.grab().toImage()); })) << "the photo is decoded";

    drop(window, {badge});
    // The window is looked at only once the worker is really inside its wait; before that, drawing
    // would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return working->load(); }));
    // A new size draws the bed and the photo again, scaled to it.
    canvas.resize(1100, 760);
    // Checked once, with no waiting: the new size has to be drawn in this very call. Were painting
    // held up by the import, it would return only after the worker's 20 seconds and `waitedOut`
    // would be true.
    EXPECT_TRUE(photoShown(canvas.grab().toImage()));
    // Sent to the window directly and not through press(), because the canvas is a window of its
    // own here and could have the focus.
    QTest::keyClick(&window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(waitedOut->load()) << "the window waited for the import";
    EXPECT_EQ(queue.waiting(), 0);
    EXPECT_EQ(model.console().back().text, "Stopped importing \u201Cbadge\u201D.");

    gate.set_value();
    ASSERT_TRUE(waitUntil([] { return SVGImportQueue::runningWorkers() == 0; }));
    settle();
    EXPECT_EQ(model.document(), before);
}

} // namespace
} // namespace kc::test
