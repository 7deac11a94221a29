#pragma once

#include "app/model/core/AppModel.h"
#include "app/model/core/FileDialogs.h"
#include "app/model/core/UrlOpener.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/MainWindow.h"
#include "app/ui/shell/MenuRegistry.h"
#include "app/ui/shell/SystemServices.h"
#include "tests/support/FakeActivationSource.h"
#include "tests/support/FakeClock.h"
#include "tests/support/FakeKeepAwake.h"
#include "tests/support/MemoryDefaults.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kc::test {

// Texts as the test framework prints them readably.
inline std::vector<std::string> texts(const QStringList& list)
{
    std::vector<std::string> converted;
    for (const QString& text : list)
        converted.push_back(text.toStdString());
    return converted;
}

// Remembers the pages it was asked to open.
class RecordingUrlOpener final : public UrlOpener {
public:
    void open(const QUrl& url) override { opened.append(url); }
    QList<QUrl> opened;
};

// Answers every question with "cancelled".
class CancellingFileDialogs final : public FileDialogs {
public:
    void chooseFileToOpen(const Question&, Chosen chosen) override { chosen(std::nullopt); }
    void chooseFileToSave(const Question&, Chosen chosen) override { chosen(std::nullopt); }
};

// An application on fakes: preferences in memory, a clock that only moves when told, no
// desktop reached.
class ShellFixture : public ::testing::Test {
protected:
    ShellFixture()
    {
        auto memory = std::make_unique<MemoryDefaults>();
        // Taken before the move below, which leaves memory null.
        defaults = memory.get();
        services.defaults = std::move(memory);
        services.keepAwake = std::make_unique<FakeKeepAwake>();
        services.activationSource = std::make_unique<FakeActivationSource>();
        auto opener = std::make_unique<RecordingUrlOpener>();
        urls = opener.get();
        services.urlOpener = std::move(opener);
        services.fileDialogs = std::make_unique<CancellingFileDialogs>();
        services.clock = &clock;
    }

    ~ShellFixture() override
    {
        // The application goes first, while clock and services still exist; settle() then runs the
        // deletions its teardown queued.
        app.reset();
        settle();
    }

    KestrelcutApp& makeApp(const QStringList& arguments = {})
    {
        app = std::make_unique<KestrelcutApp>(services, arguments);
        return *app;
    }

    // The application's window, shown, with its start-up work done.
    MainWindow& openWindow()
    {
        // An application the test made earlier, perhaps with arguments or extra views, is kept.
        if (!app)
            makeApp();
        MainWindow& window = app->showWindow();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
        return window;
    }

    // Runs what is queued, deletions included.
    static void settle()
    {
        // Handling one event may queue another, so there are several rounds, but a fixed number,
        // so events that requeue themselves cannot hang a test. processEvents() leaves deferred
        // deletions alone, hence the explicit call for them.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Drops mnemonic marks, so "&File" compares as "File".
    static QString stripped(QString text) { return text.remove(QLatin1Char('&')); }

    static QMenu* menuTitled(QMainWindow& window, const QString& title)
    {
        for (QAction* action : window.menuBar()->actions()) {
            if (action->menu() && stripped(action->menu()->title()) == title)
                return action->menu();
        }
        return nullptr;
    }

    static QAction* itemTitled(QMenu& menu, const QString& title)
    {
        for (QAction* action : menu.actions()) {
            // Only the part before the tab counts: "Open\tCtrl+O" matches "Open". Ampersands are
            // not stripped here, unlike in menuTitled().
            if (action->text().section(QLatin1Char('\t'), 0, 0) == title)
                return action;
            if (action->menu() && action->menu()->title() == title)
                return action;
        }
        return nullptr;
    }

    // Declared before services and app, so it is destroyed after both; services holds its address.
    FakeClock clock;
    SystemServices services;
    MemoryDefaults* defaults = nullptr;
    RecordingUrlOpener* urls = nullptr;
    std::unique_ptr<KestrelcutApp> app;
};

} // namespace kc::test
