// The menu bar: the rows of the tables in their menus and order, with Linux keys; rows shown
// only once registered; enabling that follows the model; the Laser menu's settings; the Help
// pages.
#include "tests/ui/shell/ShellFixture.h"
#include "tests/model/core/LaserLink.h"
#include "tests/support/EventLoop.h"

#include "app/model/machine/MachineControl.h"
#include "app/ui/shell/MenuTable.h"

#include <QTest>

namespace kc::test {
namespace {

using Field = AppModel::Field;

// What a menu shows, row by row: "title\tkey", "—" for a divider (as the menu folds them),
// "title ▸ option|option" for a picker.
QStringList shownRows(QMenu& menu)
{
    QStringList rows;
    for (QAction* action : menu.actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            if (!rows.isEmpty() && rows.last() != QStringLiteral("—"))
                rows.append(QStringLiteral("—"));
            continue;
        }
        if (QMenu* picker = action->menu()) {
            QStringList options;
            for (QAction* option : picker->actions())
                options.append(option->text());
            rows.append(picker->title() + QStringLiteral(" ▸ ") + options.join(QLatin1Char('|')));
            continue;
        }
        const QString key = action->shortcut().isEmpty() ? action->text().section(QLatin1Char('\t'), 1)
                                                         : action->shortcut().toString(QKeySequence::PortableText);
        const QString title = action->text().section(QLatin1Char('\t'), 0, 0);
        rows.append(key.isEmpty() ? title : title + QLatin1Char('\t') + key);
    }
    if (!rows.isEmpty() && rows.last() == QStringLiteral("—"))
        rows.removeLast();
    return rows;
}

QStringList menuTitles(QMainWindow& window)
{
    QStringList titles;
    for (QAction* action : window.menuBar()->actions())
        titles.append(action->menu()->title().remove(QLatin1Char('&')));
    return titles;
}

class MenuBarTest : public ShellFixture {
protected:
    // Registers every row the application itself leaves open, each with a command that counts
    // its runs, in place of the features' operations.
    void registerEveryRow()
    {
        MenuRegistry& menus = app->menus();
        for (const MenuRow& row : MenuTable::rows()) {
            if (row.id.isEmpty() || menus.action(row.id) || !menus.pickerOptions(row.id).isEmpty())
                continue;
            const MenuRule rule
                = row.featureSuppliesRule ? MenuRule {[](const AppModel&) { return true; }, {}} : MenuRule {};
            const QString id = row.id;
            switch (row.kind) {
            case MenuRow::Kind::command:
                menus.addCommand(id, [this, id] { ++runs[id]; }, rule);
                break;
            case MenuRow::Kind::toggle:
                menus.addToggle(
                    id, {[](const AppModel&) { return false; }, {}}, [this, id](bool) { ++runs[id]; }, rule);
                break;
            case MenuRow::Kind::picker:
                menus.addPicker(id, {QStringLiteral("A")}, [](const AppModel&) { return 0; }, {}, [](int) {});
                break;
            case MenuRow::Kind::view:
                menus.addView(id, [](QWidget* parent) { return new QWidget(parent); });
                break;
            case MenuRow::Kind::divider:
                break;
            }
        }
    }

    QHash<QString, int> runs;
};

TEST_F(MenuBarTest, EveryRegisteredRowStandsInItsMenuWithItsLinuxKey)
{
    makeApp();
    registerEveryRow();
    MainWindow& window = openWindow();

    EXPECT_EQ(texts(menuTitles(window)), texts(QStringList{"File", "Edit", "Shape", "Laser", "Window", "Help"}));
    const std::pair<QString, QStringList> expected[] = {
        {"File",
            {"New Design\tCtrl+N", "—", "Open…\tCtrl+O", "Add Text\tCtrl+T", "—", "Export G-code…\tCtrl+Shift+E", "—",
                "Close Window\tCtrl+W", "—", "Save\tCtrl+S", "Save As…\tCtrl+Shift+S", "—", "Export SVG…",
                "Export Selection as SVG…", "—", "Quit\tCtrl+Q"}},
        {"Edit",
            {"Undo\tCtrl+Z", "Redo\tCtrl+Shift+Z", "—", "Rotate Design 90° Right\tCtrl+R",
                "Rotate Design 90° Left\tCtrl+Shift+R", "—", "Delete\tDel", "—", "Select All Objects\tCtrl+Alt+A",
                "Duplicate\tCtrl+D", "Group\tCtrl+G", "Ungroup\tCtrl+Shift+G"}},
        // "Make Sheets from Picture" waits until stacked sheets are in use.
        {"Shape",
            {"Weld", "Subtract", "Intersect", "—", "Break Apart\tCtrl+Shift+B", "Simplify", "—", "Stencil", "", "—",
                "Select Same Layer"}},
        {"Laser",
            {"Emergency Stop\tCtrl+.", "Home", "Unlock", "Frame", "—", "Rotary (Roller)", "Rotary Setup…", "—",
                "Line Up the Beam…", "Safety Checklist Before Every Burn",
                "My Machine Has a Z Axis (Focus) ▸ Automatic|Yes|No", "—", "My Laser…", "Add My Laser…", "—",
                "Share Anonymous Laser Info", "Say “Kestrel Cut!” When a Burn Finishes"}},
        {"Window", {"Kestrelcut\tCtrl+0"}},
        {"Help",
            {"What's New in Kestrelcut", "Show Tour", "Send Feedback…", "Kestrelcut Support", "—", "Check for Updates…",
                "Check for Updates Automatically"}},
    };
    for (const auto& [title, rows] : expected) {
        QMenu* menu = menuTitled(window, title);
        ASSERT_NE(menu, nullptr) << title.toStdString();
        EXPECT_EQ(texts(shownRows(*menu)), texts(rows)) << title.toStdString();
    }
}

TEST_F(MenuBarTest, KeysThatOtherHandlersOwnAreShownButNeverBound)
{
    makeApp();
    registerEveryRow();
    MainWindow& window = openWindow();
    QMenu* edit = menuTitled(window, "Edit");
    ASSERT_NE(edit, nullptr);
    for (const char* title : {"Delete", "Group", "Ungroup"}) {
        QAction* item = itemTitled(*edit, QString::fromUtf8(title));
        ASSERT_NE(item, nullptr) << title;
        EXPECT_TRUE(item->shortcut().isEmpty()) << title;
    }
}

TEST_F(MenuBarTest, OnlyRegisteredRowsAppearAndEmptyMenusStayAway)
{
    MainWindow& window = openWindow();

    EXPECT_EQ(texts(menuTitles(window)), texts(QStringList{"File", "Laser", "Window", "Help"}));
    EXPECT_EQ(texts(shownRows(*menuTitled(window, "File"))),
        texts(QStringList {"Close Window\tCtrl+W", "—", "Quit\tCtrl+Q"}));
    EXPECT_EQ(texts(shownRows(*menuTitled(window, "Laser"))),
        texts(QStringList {"Emergency Stop\tCtrl+.", "Home", "Unlock", "Frame", "—", "Rotary (Roller)", "—",
            "Safety Checklist Before Every Burn", "My Machine Has a Z Axis (Focus) ▸ Automatic|Yes|No", "—",
            "Share Anonymous Laser Info", "Say “Kestrel Cut!” When a Burn Finishes"}));
    EXPECT_EQ(
        texts(shownRows(*menuTitled(window, "Help"))), texts(QStringList {"Send Feedback…", "Kestrelcut Support"}));

    // A feature that registers later brings its row into the open window.
    app->menus().addCommand(QString::fromLatin1(MenuItems::undo), [] {});
    EXPECT_EQ(texts(menuTitles(window)), texts(QStringList{"File", "Edit", "Laser", "Window", "Help"}));
}

TEST_F(MenuBarTest, SheetsRowShowsOnceSheetsAreInUse)
{
    makeApp();
    registerEveryRow();
    MainWindow& window = openWindow();
    QAction* makeSheets = app->menus().action(QString::fromLatin1(MenuItems::makeSheets));
    ASSERT_NE(makeSheets, nullptr);
    EXPECT_FALSE(makeSheets->isVisible());

    Document stacked = app->model().document();
    stacked.sheetCount = 2;
    app->model().setDocument(stacked);
    EXPECT_TRUE(makeSheets->isVisible());
    EXPECT_EQ(texts(shownRows(*menuTitled(window, "Shape")).mid(9)),
        texts(QStringList {"—", "Select Same Layer", "—", "Make Sheets from Picture"}));
}

// Model state set directly; a stop says in the console that it ran.
TEST_F(MenuBarTest, LaserItemsFollowTheLinkTheJobAndTheRotary)
{
    makeApp();
    registerEveryRow();
    MainWindow& window = openWindow();
    AppModel& model = app->model();

    struct Case {
        const char* state;
        ConnectionState connection;
        JobState job;
        bool rotaryOn;
        bool stop, home, frame, lineUp;
    };
    const Case cases[] = {
        {"not connected", ConnectionState::disconnected(), JobState::idle(), false, false, false, false, false},
        {"connected", ConnectionState::connected(), JobState::idle(), false, true, true, true, true},
        {"burning", ConnectionState::connected(), JobState::running(10, 100), false, true, false, false, true},
        {"framing", ConnectionState::connected(), JobState::framing(), false, true, false, false, true},
        {"paused (also a job the laser was found holding)", ConnectionState::connected(), JobState::paused(), false,
         true, false, false, true},
        {"rotary on", ConnectionState::connected(), JobState::idle(), true, true, false, true, true},
        {"rotary on, not connected", ConnectionState::disconnected(), JobState::idle(), true, false, false, false,
         false},
        // A search that waits (a laser behind its door) can be stopped.
        {"searching (behind a Door too)", ConnectionState::searching(), JobState::idle(), false, true, false, false,
         false},
    };
    const QStringList alwaysOn{MenuItems::rotary, MenuItems::rotarySetup, MenuItems::burnChecklist,
                               MenuItems::myLaser, MenuItems::addMyLaser, MenuItems::shareLaserInfo,
                               MenuItems::burnShout};
    for (const Case& c : cases) {
        model.setConnectionState(c.connection);
        model.setJobState(c.job);
        model.setRotaryOn(c.rotaryOn);
        auto enabled = [&](const char* id) { return app->menus().action(QString::fromLatin1(id))->isEnabled(); };
        EXPECT_EQ(enabled(MenuItems::emergencyStop), c.stop) << c.state;
        EXPECT_EQ(enabled(MenuItems::home), c.home) << c.state;
        EXPECT_EQ(enabled(MenuItems::frame), c.frame) << c.state;
        EXPECT_EQ(enabled(MenuItems::lineUpBeam), c.lineUp) << c.state;
        for (const QString& id : alwaysOn)
            EXPECT_TRUE(app->menus().action(id)->isEnabled()) << c.state << " " << id.toStdString();

        // The key follows the item, with no menu open.
        model.setConsole({});
        QTest::keyClick(&window, Qt::Key_Period, Qt::ControlModifier);
        EXPECT_EQ(model.console().size(), c.stop ? 1u : 0u) << c.state;
    }
}

TEST_F(MenuBarTest, UnlockIsOfferedWhileALaserThatCantHomeIsLockedAndClearsTheLock)
{
    makeApp();
    registerEveryRow();
    openWindow();
    AppModel& model = app->model();
    QAction* unlock = app->menus().action(QString::fromLatin1(MenuItems::unlock));
    ASSERT_NE(unlock, nullptr);
    EXPECT_EQ(unlock->text(), QStringLiteral("Unlock"));

    const auto setHoming = [&model](bool homing) {
        MachineProfile profile = model.profile();
        profile.supportsHoming = homing;
        model.setProfile(profile);
    };
    struct Case {
        const char* state;
        bool connected;
        bool locked;
        bool homing;
        bool rotary;
        bool enabled;
    };
    const Case cases[] = {
        {"connected, idle", true, false, false, false, false},
        {"connected, locked, no homing", true, true, false, false, true},
        {"connected, locked, homing: Home is the way out", true, true, true, false, false},
        {"connected, locked, homing, rotary on", true, true, true, true, true},
        {"locked, then disconnected", false, true, false, false, false},
    };
    for (const Case& c : cases) {
        setHoming(c.homing);
        model.setRotaryOn(c.rotary);
        model.setConnectionState(c.connected ? ConnectionState::connected() : ConnectionState::disconnected());
        model.setAlarmMessage(c.locked ? std::optional<QString>(QStringLiteral("Locked")) : std::nullopt);
        EXPECT_EQ(unlock->isEnabled(), c.enabled) << c.state;
    }

    setHoming(false);
    model.setRotaryOn(false);
    FakeGrbl laser;
    laser.script(QStringLiteral("$X"), FakeGrbl::Action::reply("[MSG:Caution: Unlocked]\r\nok\r\n"));
    model.setConnection(openInProcessLinkFor(model, laser));
    model.setConnectionState(ConnectionState::connected());
    model.setAlarmMessage(QStringLiteral("Locked"));
    unlock->trigger();
    EXPECT_EQ(model.console().back().text, MachineControl::unlockSent);
    // Unlocked once the laser says so.
    ASSERT_TRUE(pumpUntil([&] { return !model.alarmMessage(); }));
    EXPECT_EQ(model.console().back().text, MachineControl::unlockedWithoutHoming);
    EXPECT_FALSE(unlock->isEnabled());
    EXPECT_TRUE(laser.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$X"); }));
    model.setConnection(nullptr);
}

TEST_F(MenuBarTest, LaserSettingsStartFromTheirDefaultsAndWriteThePreferences)
{
    MainWindow& window = openWindow();
    window.activateWindow();
    QMenu* laser = menuTitled(window, "Laser");
    ASSERT_NE(laser, nullptr);

    // Empty preferences: all three switches on.
    for (const char* title : {"Safety Checklist Before Every Burn", "Share Anonymous Laser Info",
                              "Say “Kestrel Cut!” When a Burn Finishes"}) {
        QAction* toggle = itemTitled(*laser, QString::fromUtf8(title));
        ASSERT_NE(toggle, nullptr) << title;
        EXPECT_TRUE(toggle->isChecked()) << title;
    }
    EXPECT_FALSE(defaults->contains("skipBurnChecklist"));

    // Turning the checklist off, by a click in the open menu, writes that it is skipped.
    QAction* checklist = itemTitled(*laser, "Safety Checklist Before Every Burn");
    laser->popup(window.mapToGlobal(QPoint(0, 0)));
    QTest::mouseClick(laser, Qt::LeftButton, {}, laser->actionGeometry(checklist).center());
    EXPECT_EQ(defaults->boolObject("skipBurnChecklist"), std::optional<bool>(true));
    EXPECT_FALSE(checklist->isChecked());
    EXPECT_TRUE(app->skipBurnChecklist());

    itemTitled(*laser, "Share Anonymous Laser Info")->trigger();
    EXPECT_EQ(defaults->boolObject("shareLaserInfo"), std::optional<bool>(false));

    // The picker shows the model's mode and sets it.
    QMenu* zAxis = itemTitled(*laser, "My Machine Has a Z Axis (Focus)")->menu();
    ASSERT_NE(zAxis, nullptr);
    EXPECT_TRUE(zAxis->actions().at(0)->isChecked());
    itemTitled(*zAxis, "Yes")->trigger();
    EXPECT_EQ(app->model().zAxisMode(), ZAxisMode::on);
    EXPECT_EQ(defaults->string("zAxisMode"), std::optional<QString>("on"));
    EXPECT_TRUE(itemTitled(*zAxis, "Yes")->isChecked());
    app->model().setZAxisMode(ZAxisMode::off);
    EXPECT_TRUE(itemTitled(*zAxis, "No")->isChecked());
}

TEST_F(MenuBarTest, HelpPagesOpenOnThePlaceholderSiteUnlessTheEnvironmentMovesThem)
{
    struct Case {
        const char* site; // KESTRELCUT_SITE_URL, or none
        const char* feedback;
        const char* support;
    };
    const Case cases[] = {
        {nullptr, "https://kestrelcut.invalid/request?from=linux", "https://kestrelcut.invalid/support"},
        {"http://127.0.0.1:8080/kc", "http://127.0.0.1:8080/kc/request?from=linux", "http://127.0.0.1:8080/kc/support"},
    };
    MainWindow& window = openWindow();
    QMenu* help = menuTitled(window, "Help");
    ASSERT_NE(help, nullptr);
    for (const Case& c : cases) {
        if (c.site)
            qputenv("KESTRELCUT_SITE_URL", c.site);
        else
            qunsetenv("KESTRELCUT_SITE_URL");
        urls->opened.clear();
        itemTitled(*help, "Send Feedback…")->trigger();
        itemTitled(*help, "Kestrelcut Support")->trigger();
        EXPECT_EQ(urls->opened, (QList<QUrl>{QUrl(c.feedback), QUrl(c.support)})) << (c.site ? c.site : "default");
    }
    qunsetenv("KESTRELCUT_SITE_URL");
}

} // namespace
} // namespace kc::test
