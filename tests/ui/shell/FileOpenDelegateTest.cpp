/*
 * Follows files from the moment the application is given them to the window that opens them.
 * Before a window attaches, the delegate keeps them; attaching supplies the window's actions and
 * hands over what waited on the next turn of the event loop. From then on files go through at
 * once, followed by activation. The fixture stands in for the desktop and writes each call to one
 * log, so the tests check the order as well as the calls. The last test asks the real desktop
 * instead.
 */
#include "app/ui/shell/FileOpenDelegate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWindow>

#include <sys/stat.h>

namespace kc {
namespace {

// A desktop with one window that shows when asked, and a log of what reached the window, in order:
// "show", "open:<file name>", "activate:<token>".
class FileOpenDelegateTest : public ::testing::Test {
protected:
    // The pipe and the folder carry the ending of a picture, so only a look at what they are, not
    // at their names, can turn them away.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"a.laserjob", "b.svg", "c.png"}) {
            QFile file(folder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // Opening a pipe to read waits until somebody writes to it, so handing one over could hang
        // the application.
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath("pipe.svg")).constData(), 0600), 0);
        ASSERT_TRUE(QDir(folder.path()).mkdir("folder.svg"));
    }

    QUrl file(const char* name) const { return QUrl::fromLocalFile(folder.filePath(name)); }

    // The window is never really shown: windowVisible alone decides whether the delegate finds
    // one. The functions hold on to the fixture, so a delegate mustn't be used after it.
    FileOpenDelegate::Desktop desktop()
    {
        return {
            [this] { return windowVisible ? &window : nullptr; },
            [this](QWindow* activated, const QByteArray& token) {
                EXPECT_EQ(activated, &window);
                log << "activate:" + QString::fromLatin1(token);
            },
        };
    }

    // The show action sets windowVisible, as a real window would become visible, so the delegate
    // finds the window when it comes to activate it. No action for unopenable files is given here.
    void attach(FileOpenDelegate& delegate, const QString& handlerName = "open")
    {
        delegate.attach([this, handlerName](const QUrl& url) { log << handlerName + ":" + url.fileName(); },
                        [this] {
                            log << "show";
                            windowVisible = true;
                        });
    }

    QTemporaryDir folder;
    QWindow window;
    bool windowVisible = false;
    QStringList log;
};

TEST_F(FileOpenDelegateTest, filesBeforeTheWindowAttachesArriveOnTheNextTurnWithoutActivation)
{
    FileOpenDelegate delegate(desktop());
    // False means that nothing was handed to a window now, not that the files were refused: they
    // are kept, in order, across both calls.
    EXPECT_FALSE(delegate.receive({file("a.laserjob"), file("b.svg")}));
    EXPECT_FALSE(delegate.receive({file("c.png")}));
    EXPECT_EQ(delegate.pending(), QList<QUrl>({file("a.laserjob"), file("b.svg"), file("c.png")}));

    windowVisible = true;
    attach(delegate);
    // Attaching empties the waiting list but calls nothing yet; the files arrive only when the
    // event loop runs.
    EXPECT_TRUE(log.isEmpty()) << "handed over within attach";
    EXPECT_TRUE(delegate.pending().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log, QStringList({"open:a.laserjob", "open:b.svg", "open:c.png"}));
}

TEST_F(FileOpenDelegateTest, filesForAnAttachedWindowShowItWhenNeededThenActivateIt)
{
    struct Case {
        bool visible;
        QStringList log;
    };
    // The files keep the order they were given in, not that of their names, and activation comes
    // last. With no token the entry is just "activate:".
    const Case cases[] = {
        {false, {"show", "open:b.svg", "open:a.laserjob", "activate:"}},
        {true, {"open:b.svg", "open:a.laserjob", "activate:"}},
    };
    for (const Case& c : cases) {
        FileOpenDelegate delegate(desktop());
        attach(delegate);
        // Set after attaching and anew for each case, because the show action of the case before
        // leaves it true.
        windowVisible = c.visible;
        log.clear();
        EXPECT_TRUE(delegate.receive({file("b.svg"), file("a.laserjob")}));
        EXPECT_EQ(log, c.log) << "window visible: " << c.visible;
    }
}

TEST_F(FileOpenDelegateTest, onlyRegularFilesAreHandedOver)
{
    FileOpenDelegate delegate(desktop());
    // A pipe, a folder, a missing file, an address that isn't local and an empty one: none may
    // wait for a window or cause one to be shown.
    const QList<QUrl> unopenable = {file("pipe.svg"), file("folder.svg"), file("missing.svg"),
                                    QUrl("https://example.invalid/a.svg"), QUrl()};
    EXPECT_FALSE(delegate.receive(unopenable));
    EXPECT_TRUE(delegate.pending().isEmpty());

    attach(delegate);
    EXPECT_FALSE(delegate.receive(unopenable));
    EXPECT_TRUE(log.isEmpty()) << "the window was shown for nothing";

    // One file that opens is enough for true, and for showing the window; its unopenable
    // neighbours leave no trace in the log.
    EXPECT_TRUE(delegate.receive({file("pipe.svg"), file("c.png"), file("folder.svg")}));
    EXPECT_EQ(log, QStringList({"show", "open:c.png", "activate:"}));
}

TEST_F(FileOpenDelegateTest, localFilesThatCannotBeOpenedAreToldOfWithoutShowingTheWindow)
{
    // Named at launch: they wait for the window like the others and are told of after them.
    FileOpenDelegate delegate(desktop());
    EXPECT_FALSE(delegate.receive({file("missing.laserjob"), file("a.laserjob"), file("pipe.svg"),
                                   QUrl("https://example.invalid/a.svg")}));
    // Local files split into two lists; the address that isn't local is in neither and is never
    // told of.
    EXPECT_EQ(delegate.pending(), QList<QUrl>({file("a.laserjob")}));
    EXPECT_EQ(delegate.pendingUnopenable(), QList<QUrl>({file("missing.laserjob"), file("pipe.svg")}));
    // Unlike attach() above, this gives a third action, which hears of the files that can't be
    // opened.
    auto attachTelling = [&] {
        delegate.attach([this](const QUrl& url) { log << "open:" + url.fileName(); },
                        [this] {
                            log << "show";
                            windowVisible = true;
                        },
                        [this](const QUrl& url) { log << "cannot:" + url.fileName(); });
    };
    windowVisible = true;
    attachTelling();
    EXPECT_TRUE(log.isEmpty()) << "told within attach";
    QCoreApplication::processEvents();
    // The missing file was named first but is told of after the one that opens: opened files come
    // before all the others.
    EXPECT_EQ(log, QStringList({"open:a.laserjob", "cannot:missing.laserjob", "cannot:pipe.svg"}));
    EXPECT_TRUE(delegate.pendingUnopenable().isEmpty());

    // Handed over later: told at once; only a file that opens shows and activates the window.
    log.clear();
    windowVisible = false;
    EXPECT_FALSE(delegate.receive({file("folder.svg")}));
    EXPECT_EQ(log, QStringList({"cannot:folder.svg"}));
    log.clear();
    // A later launch brings the window forward even when none of its files opens. The unopenable
    // file is told of first, then the window shows and takes the token.
    delegate.handOver({{folder.filePath("missing.png")}, true, "token-3"});
    EXPECT_EQ(log, QStringList({"cannot:missing.png", "show", "activate:token-3"}));
}

TEST_F(FileOpenDelegateTest, bringingTheWindowForwardShowsItOnlyWhenNoneIsVisible)
{
    FileOpenDelegate delegate(desktop());
    delegate.bringWindowForward();
    EXPECT_TRUE(log.isEmpty()) << "nothing to show before the window attaches";

    attach(delegate);
    // The first call shows the window and so makes it visible; the second finds it and only
    // activates it.
    delegate.bringWindowForward();
    EXPECT_EQ(log, QStringList({"show", "activate:"}));
    log.clear();
    delegate.bringWindowForward();
    EXPECT_EQ(log, QStringList({"activate:"}));
}

TEST_F(FileOpenDelegateTest, aLaterLaunchHandsOverItsFilesOrReopensWithItsTokenOnce)
{
    FileOpenDelegate delegate(desktop());
    attach(delegate);

    delegate.handOver({{folder.filePath("b.svg"), folder.filePath("pipe.svg")}, true, "token-1"});
    EXPECT_EQ(log, QStringList({"show", "open:b.svg", "activate:token-1"}));

    log.clear();
    windowVisible = false;
    // With nothing to open, the launch still counts as a wish to see the window, so it is shown
    // and activated with this launch's own token.
    delegate.handOver({{folder.filePath("pipe.svg")}, true, "token-2"});
    EXPECT_EQ(log, QStringList({"show", "activate:token-2"}));

    log.clear();
    // No launch came in between, so the activation carries no token; a left-over "token-2" would
    // appear here.
    delegate.bringWindowForward();
    EXPECT_EQ(log, QStringList({"activate:"})) << "a token is used once";
}

TEST_F(FileOpenDelegateTest, attachingAgainReplacesTheWindowsActions)
{
    FileOpenDelegate delegate(desktop());
    attach(delegate, "first");
    // Only the second set of actions may be called; if both were kept, "first:c.png" would be in
    // the log too.
    attach(delegate, "second");
    windowVisible = true;
    delegate.receive({file("c.png")});
    EXPECT_EQ(log, QStringList({"second:c.png", "activate:"}));
}

TEST(FileOpenDelegateDesktop, theMainWindowIsTheFirstVisiblePlainTopLevelWindow)
{
    // Each window up to the first check breaks one condition: never shown, a tool, a dialog, or
    // minimised. None of them may pass for the main window.
    const auto mainWindow = FileOpenDelegate::systemDesktop().mainWindow;
    QWindow hidden;
    QWindow tool;
    tool.setFlags(Qt::Tool);
    tool.show();
    QWindow dialog;
    dialog.setFlags(Qt::Dialog);
    dialog.show();
    QWindow minimised;
    minimised.showMinimized();
    EXPECT_EQ(mainWindow(), nullptr);

    QWindow window;
    window.show();
    QWindow sheet;
    // A transient parent marks the sheet as belonging to another window, so it isn't taken for the
    // main one, even after that window is hidden.
    sheet.setTransientParent(&window);
    sheet.show();
    EXPECT_EQ(mainWindow(), &window);
    window.hide();
    EXPECT_EQ(mainWindow(), nullptr);
}

} // namespace
} // namespace kc
