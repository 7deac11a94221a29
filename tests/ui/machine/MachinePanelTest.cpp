// The machine panel and its focus column offscreen on a model, against the fake controller over
// a pseudo-terminal where a command must reach the laser.
#include "app/model/machine/MachineControl.h"
#include "app/ui/machine/MachinePanel.h"
#include "tests/model/core/LaserLink.h"
#include "tests/support/EventLoop.h"
#include "tests/support/ModelFixture.h"
#include "tests/support/WaitUntil.h"

#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>

namespace kc {
namespace {

using test::FakeGrbl;
using test::waitUntil;

struct PanelFixture : test::ModelFixture {
    AppModel& app = makeModel();
    QWidget window;
    MachinePanel* panel = nullptr;

    PanelFixture()
    {
        panel = new MachinePanel(app, &window);
        window.resize(900, 220);
        window.show();
    }
    void refresh()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        panel->refresher().flush();
    }
    void connect()
    {
        app.setConnectionState(ConnectionState::connected());
        refresh();
    }
    bool jogEnabled() const { return panel->jogColumn()->isEnabled() && panel->arrow(1, 0)->isEnabled(); }
};

TEST(MachinePanel, Enabling)
{
    PanelFixture f;
    GrblStatus status;
    status.stateText = QStringLiteral("Idle");
    JobItem item;
    item.id = QUuid::createUuid();
    struct Case {
        bool connected;
        JobState job;
        bool busy;
        bool status;
        bool items;
        bool jog;
        bool center;
    };
    const Case cases[] = {
        {false, JobState::idle(), false, true, true, false, false},
        {true, JobState::running(1, 10), true, true, true, false, false},
        {true, JobState::paused(), true, true, true, false, false},
        {true, JobState::framing(), true, true, true, false, false},
        {true, JobState::idle(), false, false, true, true, false},
        {true, JobState::idle(), false, true, false, true, false},
        {true, JobState::idle(), false, true, true, true, true},
    };
    for (const Case& c : cases) {
        f.app.setConnectionState(c.connected ? ConnectionState::connected() : ConnectionState::disconnected());
        f.app.setJobState(c.job);
        f.app.setIsBusy(c.busy);
        f.app.setStatus(c.status ? std::optional(status) : std::nullopt);
        Document design = f.app.document();
        design.items = c.items ? std::vector<JobItem>{item} : std::vector<JobItem>{};
        f.app.setDocument(design);
        f.refresh();
        EXPECT_EQ(f.jogEnabled(), c.jog);
        EXPECT_EQ(f.panel->centerButton()->isEnabled(), c.center);
        EXPECT_TRUE(f.panel->console()->isVisibleTo(f.panel));
        EXPECT_EQ(f.panel->statusLabel()->isVisibleTo(f.panel), c.status);
        CenterOnLaserButton button(f.app);
        EXPECT_EQ(button.isEnabled(), c.connected && c.status);
    }
}

TEST(MachinePanel, ProgressOnTheModelsClock)
{
    PanelFixture f;
    f.app.setJobStarted(f.clock.now());
    f.app.setJobState(JobState::running(20, 100));
    f.clock.advance(std::chrono::seconds(50));
    f.refresh();
    EXPECT_TRUE(f.panel->progressGroup()->isVisibleTo(f.panel));
    EXPECT_EQ(f.panel->percentLabel()->text(), "20%");
    EXPECT_EQ(f.panel->timeLeftLabel()->text(), "· about 3 min 20 s left");
    EXPECT_EQ(f.panel->progressBar()->value(), 200);
    f.app.setJobState(JobState::running(0, 0));
    f.refresh();
    EXPECT_FALSE(f.panel->progressGroup()->isVisibleTo(f.panel));
}

// A laser held by its door (or its pause) is sent no line: the jog pad, Home and the focus column
// wait for the resume.
TEST(MachinePanel, AHeldLaserDisablesTheJogPadAndTheFocus)
{
    PanelFixture f;
    f.app.setZAxisMode(ZAxisMode::on);
    f.connect();
    ASSERT_TRUE(f.panel->focusControls());
    for (const char* report : {"<Door:1|MPos:0.000,0.000,0.000|FS:0,0>", "<Door:0|MPos:0.000,0.000,0.000|FS:0,0>",
                               "<Hold:0|MPos:0.000,0.000,0.000|FS:0,0>", "<Idle|MPos:0.000,0.000,0.000|FS:0,0>"}) {
        SCOPED_TRACE(report);
        const bool held = !QString::fromLatin1(report).startsWith("<Idle");
        f.app.setStatus(GrblStatus::parse(QString::fromLatin1(report)));
        f.refresh();
        EXPECT_EQ(f.jogEnabled(), !held);
        EXPECT_EQ(f.panel->homeButton()->isEnabled(), !held);
        EXPECT_EQ(f.panel->focusControls()->upButton()->isEnabled(), !held);
    }
}

// Held, the job's progress stays shown with its time left standing still; once it runs again the
// time it stood held does not count.
TEST(MachinePanel, TheTimeLeftStandsStillWhileTheJobIsHeld)
{
    PanelFixture f;
    f.app.setJobStarted(f.clock.now());
    f.app.setJobState(JobState::running(20, 100));
    f.clock.advance(std::chrono::seconds(50));
    f.app.setPausedProgress(f.app.jobState());
    f.app.setJobState(JobState::paused());
    f.clock.advance(std::chrono::seconds(300));
    f.refresh();
    EXPECT_TRUE(f.panel->progressGroup()->isVisibleTo(f.panel));
    EXPECT_EQ(f.panel->percentLabel()->text(), "20%");
    EXPECT_EQ(f.panel->timeLeftLabel()->text(), "· about 3 min 20 s left");

    f.app.setJobState(JobState::running(40, 100));
    f.clock.advance(std::chrono::seconds(50));
    f.refresh();
    EXPECT_EQ(f.panel->timeLeftLabel()->text(), "· about 2 min 30 s left");
}

// A starter project's instructions are one long line: it wraps to the console's width, and the
// row still holds the line's text as it was logged.
TEST(MachinePanel, ConsoleWrapsLongLinesToItsWidth)
{
    PanelFixture f;
    QListWidget* console = f.panel->console();
    console->setFixedWidth(600);
    QString long300;
    while (long300.size() < 300)
        long300 += QStringLiteral("Burn the picture, then cut the outline. ");
    long300.truncate(300);
    f.app.log(QStringLiteral("short"));
    f.app.log(long300);
    f.refresh();
    QCoreApplication::processEvents();

    ASSERT_EQ(console->count(), 2);
    EXPECT_EQ(console->item(1)->text(), QStringLiteral("  ") + long300);
    const QRect oneLine = console->visualItemRect(console->item(0));
    const QRect wrapped = console->visualItemRect(console->item(1));
    EXPECT_LE(wrapped.right(), console->viewport()->width());
    EXPECT_GE(wrapped.height(), 3 * oneLine.height()) << wrapped.height() << " against " << oneLine.height();
    EXPECT_EQ(console->horizontalScrollBar()->maximum(), 0);
}

TEST(MachinePanel, ConsoleScrollsToNewLinesAlsoAtItsLimit)
{
    PanelFixture f;
    for (int i = 0; i < 40; ++i)
        f.app.log(QStringLiteral("line %1").arg(i));
    f.refresh();
    EXPECT_EQ(f.panel->console()->count(), 40);
    QScrollBar* bar = f.panel->console()->verticalScrollBar();
    f.app.log(QStringLiteral("G0 X1"), true);
    f.refresh();
    EXPECT_TRUE(waitUntil([&] { QCoreApplication::processEvents(); return bar->value() == bar->maximum(); }));
    EXPECT_EQ(f.panel->console()->item(40)->text(), "› G0 X1");
    EXPECT_EQ(f.panel->console()->item(0)->text(), "  line 0");

    for (int i = 0; i < 600; ++i)
        f.app.log(QStringLiteral("more %1").arg(i));
    f.refresh();
    ASSERT_EQ(f.panel->console()->count(), int(AppModel::consoleLimit));
    bar->setValue(0);
    QListWidgetItem* first = f.panel->console()->item(0);
    f.app.log(QStringLiteral("newest"));
    f.refresh();
    EXPECT_EQ(f.panel->console()->count(), int(AppModel::consoleLimit));
    EXPECT_NE(f.panel->console()->item(0), first) << "the oldest row went";
    EXPECT_EQ(f.panel->console()->item(499)->text(), "  newest");
    EXPECT_TRUE(waitUntil([&] { QCoreApplication::processEvents(); return bar->value() == bar->maximum(); }));

    // Nothing new, nothing scrolls.
    bar->setValue(0);
    f.app.setStatus(GrblStatus{});
    f.refresh();
    EXPECT_EQ(bar->value(), 0);
}

TEST(MachinePanel, AFreshPanelDoesNotScroll)
{
    test::ModelFixture fixture;
    AppModel& app = fixture.makeModel();
    for (int i = 0; i < 100; ++i)
        app.log(QStringLiteral("line %1").arg(i));
    QWidget window;
    auto* panel = new MachinePanel(app, &window);
    window.resize(900, 220);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->console()->verticalScrollBar()->value(), 0);
}

// Linked to the fake controller over a pseudo-terminal.
struct LinkedPanel : PanelFixture {
    FakeGrbl fake;
    std::shared_ptr<GrblConnection> connection;
    LinkedPanel()
    {
        connection = test::openPtyLink(fake);
        app.setConnection(connection);
        connect();
    }
};

TEST(MachinePanel, ArrowsJogAndHomeRefusesWithTheRotary)
{
    LinkedPanel f;
    QTest::mouseClick(f.panel->arrow(1, 0), Qt::LeftButton);
    f.panel->stepPicker()->segment(0)->click();
    QTest::mouseClick(f.panel->arrow(0, 1), Qt::LeftButton);
    EXPECT_EQ(test::linesReceived(f.fake, *f.connection),
              QStringList({"$J=G91 G21 X10.0 Y0.0 F1500.0", "$J=G91 G21 X0.0 Y1.0 F1500.0"}));

    f.app.setRotaryOn(true);
    f.refresh();
    QTest::mouseClick(f.panel->homeButton(), Qt::LeftButton);
    EXPECT_EQ(f.app.lastError(), MachinePanel::rotaryCannotHome);
    QTest::mouseClick(f.panel->arrow(-1, 0), Qt::LeftButton);
    const QStringList lines = test::linesReceived(f.fake, *f.connection);
    EXPECT_FALSE(lines.contains("$H"));
    EXPECT_EQ(lines.last(), "$J=G91 G21 X-1.0 Y0.0 F1500.0") << "arrows still jog";
}

TEST(ZFocusControls, MadeAfreshAtOneMillimetreAndMovingZ)
{
    LinkedPanel f;
    EXPECT_FALSE(f.panel->focusControls());
    f.app.setZAxisMode(ZAxisMode::on);
    f.refresh();
    ZFocusControls* focus = f.panel->focusControls();
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->step(), 1.0);
    EXPECT_EQ(focus->stepPicker()->selected(), 1);
    EXPECT_EQ(focus->upButton()->text(), "Z ↑");
    focus->stepPicker()->segment(0)->click();
    QTest::mouseClick(focus->downButton(), Qt::LeftButton);
    const QStringList lines = test::linesReceived(f.fake, *f.connection);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith("$J=G91 G21 Z-0.1 F")) << lines.last().toStdString();

    f.app.setConnectionState(ConnectionState::disconnected());
    f.refresh();
    EXPECT_FALSE(f.panel->focusControls());
    f.connect();
    ASSERT_TRUE(f.panel->focusControls());
    EXPECT_EQ(f.panel->focusControls()->step(), 1.0);
}

TEST(ZFocusControls, TenMillimetreStepsAskFirst)
{
    LinkedPanel f;
    f.app.setZAxisMode(ZAxisMode::on);
    f.refresh();
    ZFocusControls* focus = f.panel->focusControls();
    ASSERT_TRUE(focus);
    for (const bool use : {false, true}) {
        focus->stepPicker()->segment(2)->click();
        ASSERT_TRUE(waitUntil([&] { return focus->confirmation() && focus->confirmation()->isVisible(); }));
        QMessageBox* box = focus->confirmation();
        EXPECT_EQ(box->text(), ZFocusControls::bigStepTitle);
        EXPECT_EQ(box->informativeText(),
                  "10 mm steps: make sure the head is well clear of the material before moving down.");
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(focus->stepPicker()->selected(), 1) << "the picker shows the old step meanwhile";
        QList<QAbstractButton*> buttons = box->buttons();
        QAbstractButton* choice = nullptr;
        for (QAbstractButton* b : buttons) {
            if (b->text() == (use ? "Use 10 mm steps" : "Cancel"))
                choice = b;
        }
        ASSERT_TRUE(choice);
        choice->click();
        EXPECT_EQ(focus->step(), use ? 10.0 : 1.0);
        EXPECT_EQ(focus->stepPicker()->selected(), use ? 2 : 1);
    }
    // From 10, a smaller step and 10 again never ask.
    focus->stepPicker()->segment(2)->click();
    EXPECT_FALSE(focus->confirmation() && focus->confirmation()->isVisible());
    focus->stepPicker()->segment(0)->click();
    EXPECT_EQ(focus->step(), 0.1);
}

} // namespace
} // namespace kc
