// The banners above the canvas, derived from the model.
#include "app/ui/machine/BannerStack.h"

#include "LaserCore/profiles/MachineCatalogue.h"
#include "app/model/lasers/LaserCheckState.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/shell/LaserMenu.h"
#include "tests/model/core/LaserLink.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeGrbl.h"
#include "tests/support/ModelFixture.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace kc::test {
namespace {

class BannerStackTest : public ::testing::Test, protected ModelFixture {
protected:
    BannerStackTest()
    {
        makeModel();
        host.resize(900, 400);
    }
    ~BannerStackTest() override
    {
        // The link goes before the controller it talks to.
        if (model)
            model->setConnection(nullptr);
    }

    BannerStack& stack(BannerStack::Options options = {})
    {
        made = new BannerStack(*model, std::move(options), &host);
        host.show();
        settle();
        return *made;
    }

    static void settle()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Each banner as "text | button".
    std::vector<std::string> shown() const
    {
        std::vector<std::string> rows;
        for (Banner* banner : made->banners()) {
            QString row = banner->text();
            if (QPushButton* button = banner->button())
                row += QStringLiteral(" | ") + button->text();
            rows.push_back(row.toStdString());
        }
        return rows;
    }

    bool consoleSays(const QString& text) const
    {
        return std::any_of(model->console().begin(), model->console().end(),
                           [&](const ConsoleLine& line) { return line.text == text; });
    }

    Banner* bannerWith(const QString& text) const
    {
        for (Banner* banner : made->banners()) {
            if (banner->text() == text)
                return banner;
        }
        return nullptr;
    }

    void connectTo(bool supportsHoming)
    {
        MachineProfile profile = model->profile();
        profile.supportsHoming = supportsHoming;
        model->setProfile(profile);
        if (!model->connection())
            model->setConnection(openInProcessLinkFor(*model, laser));
        model->setConnectionState(ConnectionState::connected());
        model->setRecognised(true);
    }

    FakeGrbl laser;

    QWidget host;
    BannerStack* made = nullptr;
};

std::string rotary() { return BannerStack::rotaryText.toStdString(); }
std::string home() { return BannerStack::homeText.toStdString(); }

TEST_F(BannerStackTest, TakesNoSpaceWithoutBanners)
{
    BannerStack& banners = stack();
    EXPECT_TRUE(shown().empty());
    EXPECT_FALSE(banners.isVisible());
}

TEST_F(BannerStackTest, TheAlarmOffersHomeOnlyToALaserThatCanHome)
{
    struct Case {
        const char* name;
        bool supportsHoming;
        std::string button;
    };
    const Case cases[] = {{"homing on", true, "Home"}, {"homing off", false, "Unlock"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->setAlarmMessage(std::nullopt);
        BannerStack& banners = stack();
        connectTo(c.supportsHoming);
        model->setHomedThisSession(true);
        model->setAlarmMessage(QStringLiteral("Locked"));
        EXPECT_EQ(shown(), (std::vector<std::string>{"Locked | " + c.button}));
        if (!c.supportsHoming) {
            laser.script(QStringLiteral("$X"), FakeGrbl::Action::reply("[MSG:Caution: Unlocked]\r\nok\r\n"));
            QTest::mouseClick(banners.banners().front()->button(), Qt::LeftButton);
            // The lock goes once the laser says it is unlocked.
            ASSERT_TRUE(pumpUntil([&] { return consoleSays(MachineControl::unlockedWithoutHoming); }));
            EXPECT_TRUE(consoleSays(MachineControl::unlockSent));
            settle();
            EXPECT_EQ(model->alarmMessage(), std::nullopt);
            EXPECT_TRUE(shown().empty());
        }
        delete made;
    }
}

TEST_F(BannerStackTest, WithoutALinkTheAlarmStaysButOffersNothing)
{
    for (const bool supportsHoming : {true, false}) {
        SCOPED_TRACE(supportsHoming ? "homing" : "no homing");
        model->setAlarmMessage(std::nullopt);
        stack();
        connectTo(supportsHoming);
        model->setHomedThisSession(true);
        model->setAlarmMessage(QStringLiteral("Locked"));
        EXPECT_EQ(shown(), (std::vector<std::string>{"Locked | " + std::string(supportsHoming ? "Home" : "Unlock")}));
        // The link is lost: the lock is still the laser's last word, but no button can reach it.
        model->setConnection(nullptr);
        model->setConnectionState(ConnectionState::failed(QStringLiteral("The laser was disconnected.")));
        settle();
        EXPECT_EQ(shown(), (std::vector<std::string>{"Locked", "The laser was disconnected. | Try again"}));
        delete made;
    }
}

TEST_F(BannerStackTest, AlarmWithTheRotaryOnShowsUnlockAboveTheRotaryRow)
{
    BannerStack::Options options;
    options.rotarySetup = true;
    BannerStack& banners = stack(options);
    connectTo(true);
    model->setHomedThisSession(true);
    model->setRotaryOn(true);
    model->setAlarmMessage(QStringLiteral("ALARM:1 Hard limit"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"ALARM:1 Hard limit | Unlock", rotary() + " | Setup"}));
    EXPECT_TRUE(banners.isVisible());
    EXPECT_EQ(banners.banners().front()->color(), BannerStack::red);
    EXPECT_EQ(banners.banners().back()->color(), BannerStack::blue);

    // Unlock is sent from inside its own click; the row goes, cleanly, once the laser says it is
    // unlocked.
    laser.script(QStringLiteral("$X"), FakeGrbl::Action::reply("[MSG:Caution: Unlocked]\r\nok\r\n"));
    QTest::mouseClick(banners.banners().front()->button(), Qt::LeftButton);
    settle();
    ASSERT_TRUE(pumpUntil([&] { return consoleSays(MachineControl::unlockedWithRotary); }));
    settle();
    EXPECT_EQ(model->alarmMessage(), std::nullopt);
    EXPECT_EQ(shown(), (std::vector<std::string>{rotary() + " | Setup"}));

    QTest::mouseClick(banners.banners().front()->button(), Qt::LeftButton);
    EXPECT_TRUE(model->showRotarySetup());
}

TEST_F(BannerStackTest, AJobTheLaserWasFoundWithShowsAsLongAsItIsFollowed)
{
    BannerStack& banners = stack();
    connectTo(true);
    model->setHomedThisSession(true);
    model->setLeftoverJob(true);
    model->setPausedProgress(JobState::running(455, 1000));
    model->setJobState(JobState::paused());
    const std::string paused = MachineControl::leftoverJobPaused.toStdString();
    const std::string running = MachineControl::leftoverJobRunning.toStdString();
    EXPECT_EQ(shown(), (std::vector<std::string>{paused + " | Resume"}));
    EXPECT_EQ(banners.banners().front()->color(), BannerStack::orange);

    // Resume from inside its own click: the row turns into the running one.
    QTest::mouseClick(banners.banners().front()->button(), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->jobState(), JobState::running(455, 1000));
    EXPECT_EQ(shown(), (std::vector<std::string>{running}));

    // Stopped (the job state idle at once), or the laser gone: no row.
    model->setJobState(JobState::idle());
    EXPECT_TRUE(shown().empty());
    model->setJobState(JobState::paused());
    EXPECT_EQ(shown(), (std::vector<std::string>{paused + " | Resume"}));
    model->setConnectionState(ConnectionState::failed(QStringLiteral("The laser was disconnected.")));
    EXPECT_EQ(shown(), (std::vector<std::string>{"The laser was disconnected. | Try again"}));
    model->setConnectionState(ConnectionState::connected());
    // A job of the application's own that is paused shows no such row.
    model->setLeftoverJob(false);
    EXPECT_TRUE(shown().empty());
}

TEST_F(BannerStackTest, ALaserFoundInDoorSaysItsDoorWasOpenedUntilItGoesOn)
{
    stack();
    connectTo(true);
    model->setHomedThisSession(true);
    model->setLeftoverJob(true);
    model->setJobState(JobState::paused());
    const std::string door = MachineControl::doorOpened.toStdString();
    const std::string paused = MachineControl::leftoverJobPaused.toStdString();
    // The report may come after the job is shown: the row follows it.
    EXPECT_EQ(shown(), (std::vector<std::string>{paused + " | Resume"}));
    model->setStatus(GrblStatus::parse(QStringLiteral("<Door:1|MPos:0.000,0.000,0.000|FS:0,0>")));
    EXPECT_EQ(shown(), (std::vector<std::string>{door + " | Resume"}));
    model->setStatus(GrblStatus::parse(QStringLiteral("<Door:0|MPos:0.000,0.000,0.000|FS:0,0>")));
    EXPECT_EQ(shown(), (std::vector<std::string>{door + " | Resume"}));
    model->setStatus(GrblStatus::parse(QStringLiteral("<Hold:0|MPos:0.000,0.000,0.000|FS:0,0>")));
    EXPECT_EQ(shown(), (std::vector<std::string>{paused + " | Resume"}));
}

TEST_F(BannerStackTest, ADoorOpenedWhileConnectedShowsItsRowWithResumeAtRestOrMidJob)
{
    stack();
    connectTo(true);
    const std::string door = MachineControl::doorOpened.toStdString();
    const std::string pausedAtRest = MachineControl::pausedAtRest.toStdString();
    EXPECT_EQ(shown(), (std::vector<std::string>{home() + " | Home"}));
    // At rest: the door's row, and no Home that would be refused.
    model->setStatus(GrblStatus::parse(QStringLiteral("<Door:1|MPos:0.000,0.000,0.000|FS:0,0>")));
    EXPECT_EQ(shown(), (std::vector<std::string>{door + " | Resume"}));
    model->setStatus(GrblStatus::parse(QStringLiteral("<Door:0|MPos:0.000,0.000,0.000|FS:0,0>")));
    EXPECT_EQ(shown(), (std::vector<std::string>{door + " | Resume"}));
    // Mid-job, the application's own.
    model->setHomedThisSession(true);
    model->setJobState(JobState::paused());
    EXPECT_EQ(shown(), (std::vector<std::string>{door + " | Resume"}));
    model->setJobState(JobState::running(3, 10));
    model->setStatus(GrblStatus::parse(QStringLiteral("<Run|MPos:0.000,0.000,0.000|FS:0,0>")));
    EXPECT_TRUE(shown().empty());
    // Paused by the application: the toolbar's Resume; paused at rest: a row of its own.
    model->setStatus(GrblStatus::parse(QStringLiteral("<Hold:0|MPos:0.000,0.000,0.000|FS:0,0>")));
    EXPECT_TRUE(shown().empty());
    model->setJobState(JobState::idle());
    EXPECT_EQ(shown(), (std::vector<std::string>{pausedAtRest + " | Resume"}));
    model->setStatus(GrblStatus::parse(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|FS:0,0>")));
    EXPECT_TRUE(shown().empty());
}

TEST_F(BannerStackTest, APauseTheLaserMadeMidJobShowsItsReasonWithResumeUntilItRunsAgain)
{
    stack();
    connectTo(true);
    model->setHomedThisSession(true);
    const QString reason = QStringLiteral("Paused after “Cut / score” — resume to continue");
    model->setJobState(JobState::paused());
    model->setStatus(GrblStatus::parse(QStringLiteral("<Hold:0|MPos:0.000,0.000,0.000|FS:0,0>")));
    model->setLaserPause(reason);
    EXPECT_EQ(shown(), (std::vector<std::string>{reason.toStdString() + " | Resume"}));
    // Its door opened meanwhile: the door's row speaks for both.
    model->setStatus(GrblStatus::parse(QStringLiteral("<Door:1|MPos:0.000,0.000,0.000|FS:0,0>")));
    EXPECT_EQ(shown(), (std::vector<std::string>{MachineControl::doorOpened.toStdString() + " | Resume"}));
    model->setStatus(GrblStatus::parse(QStringLiteral("<Run|MPos:0.000,0.000,0.000|FS:0,0>")));
    model->setLaserPause(std::nullopt);
    model->setJobState(JobState::running(3, 10));
    EXPECT_TRUE(shown().empty());
}

TEST_F(BannerStackTest, TheDoorRowsResumeSendsTheResume)
{
    FakeGrbl fake;
    model->setConnection(openInProcessLink(fake));
    stack();
    connectTo(true);
    model->setHomedThisSession(true);
    model->setStatus(GrblStatus::parse(QStringLiteral("<Door:0|MPos:0.000,0.000,0.000|FS:0,0>")));
    Banner* row = bannerWith(MachineControl::doorOpened);
    ASSERT_TRUE(row && row->button());
    QTest::mouseClick(row->button(), Qt::LeftButton);
    ASSERT_TRUE(fake.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.received.contains('~'); }));
    EXPECT_EQ(fake.snapshot().received, QByteArray("~"));
}

TEST_F(BannerStackTest, RotaryRowHasNoButtonUntilItsSheetExists)
{
    stack();
    model->setRotaryOn(true);
    EXPECT_EQ(shown(), (std::vector<std::string>{rotary()}));
}

TEST_F(BannerStackTest, HomeDecidesAtThePressWhetherTheRotaryForbidsIt)
{
    stack();
    connectTo(true);
    model->setHomedThisSession(true);
    model->setAlarmMessage(QStringLiteral("ALARM:9"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"ALARM:9 | Home"}));
    // The row as it was built, pressed after the rotary was switched on.
    std::vector<BannerStack::Row> built = BannerStack::rows(*model, {});
    ASSERT_EQ(built.size(), 1u);
    ASSERT_TRUE(built.front().action);
    model->setRotaryOn(true);
    built.front().action->run();
    EXPECT_EQ(model->lastError(), QString::fromUtf8(LaserMenu::rotaryCannotHome));
    EXPECT_EQ(model->alarmMessage(), "ALARM:9");
}

TEST_F(BannerStackTest, HomeRowFollowsItsRule)
{
    stack();
    connectTo(true);
    EXPECT_EQ(shown(), (std::vector<std::string>{home() + " | Home"}));
    struct Case {
        const char* change;
        std::function<void(AppModel&)> apply;
        std::function<void(AppModel&)> undo;
    };
    const Case cases[] = {
        {"homed", [](AppModel& m) { m.setHomedThisSession(true); }, [](AppModel& m) { m.setHomedThisSession(false); }},
        {"busy", [](AppModel& m) { m.setIsBusy(true); }, [](AppModel& m) { m.setIsBusy(false); }},
        {"rotary", [](AppModel& m) { m.setRotaryOn(true); }, [](AppModel& m) { m.setRotaryOn(false); }},
        {"disconnected", [](AppModel& m) { m.setConnectionState(ConnectionState::disconnected()); },
         [](AppModel& m) { m.setConnectionState(ConnectionState::connected()); }},
    };
    for (const Case& c : cases) {
        c.apply(*model);
        EXPECT_EQ(bannerWith(BannerStack::homeText), nullptr) << c.change;
        c.undo(*model);
        EXPECT_NE(bannerWith(BannerStack::homeText), nullptr) << c.change;
    }
    // The alarm and the home row never show together.
    model->setAlarmMessage(QStringLiteral("ALARM:2"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"ALARM:2 | Home"}));
}

TEST_F(BannerStackTest, ButtonsThatStartWorkAreGreyedUntilTheLaserConfirmsAStop)
{
    struct Case {
        const char* name;
        bool supportsHoming;
        std::optional<QString> alarm; // the row's text when it is the lock's
        QString row;
        std::string button;
    };
    const QString locked = QStringLiteral("Locked");
    const QString fixable = QStringLiteral("Laser mode is off");
    const Case cases[] = {
        {"the home row", true, std::nullopt, BannerStack::homeText, "Home"},
        {"the lock's Home", true, locked, locked, "Home"},
        {"the lock's Unlock", false, locked, locked, "Unlock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeGrbl fake;
        // Over a real pseudo-terminal, its events handed to the model as for a link it opened.
        auto link = uiThreadShared(std::make_unique<GrblConnection>(GrblConnection::Serial{fake.openPty(), 115200}));
        link->setEventHandler(model->tasks().forwardConnectionEvent(link));
        link->open();
        model->setConnection(link);
        stack();
        connectTo(c.supportsHoming);
        model->setStatus(GrblStatus::parse(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|FS:0,0>")));
        model->setHomedThisSession(false);
        const auto showRows = [&] {
            model->setAlarmMessage(c.alarm);
            model->setSetupWarnings({{fixable, QStringLiteral("$32=1")}});
            settle();
        };
        const auto enabled = [&](const QString& text) {
            Banner* banner = bannerWith(text);
            EXPECT_TRUE(banner && banner->button()) << text.toStdString();
            return banner && banner->button() && banner->button()->isEnabled();
        };
        showRows();
        EXPECT_EQ(shown().size(), 2u);
        EXPECT_TRUE(enabled(c.row));
        EXPECT_TRUE(enabled(fixable));

        // The laser reports a job of its own: the buttons grey, as the toolbar's do.
        const std::optional<GrblStatus> running = GrblStatus::parse(QStringLiteral("<Run|MPos:0.000,0.000,0.000|FS:800,800>"));
        const std::optional<GrblStatus> idle = GrblStatus::parse(QStringLiteral("<Idle|MPos:0.000,0.000,0.000|FS:0,0>"));
        model->setStatus(running);
        EXPECT_FALSE(enabled(c.row));
        EXPECT_FALSE(enabled(fixable));

        // Stop, and the link stalls: the reset waits unread, and the laser has not confirmed the
        // stop. Even an Idle report it made before reading the reset does not bring them back.
        fake.pauseReading(true);
        model->machine().stop();
        ASSERT_TRUE(model->stopAwaitsLaser());
        showRows();
        model->setStatus(idle);
        EXPECT_FALSE(enabled(c.row));
        EXPECT_FALSE(enabled(fixable));
        QTest::mouseClick(bannerWith(c.row)->button(), Qt::LeftButton);

        // The laser reads the reset and restarts: the buttons are back.
        fake.pauseReading(false);
        ASSERT_TRUE(pumpUntil([&] { return !model->stopAwaitsLaser(); }));
        model->setStatus(idle);
        showRows();
        EXPECT_TRUE(enabled(c.row));
        EXPECT_TRUE(enabled(fixable));
        // Nothing but the reset and status requests reached the laser meanwhile.
        EXPECT_TRUE(fake.snapshot().lines.filter(QRegularExpression(QStringLiteral("^\\$(H|X|32)"))).isEmpty());

        model->setSetupWarnings({});
        model->setAlarmMessage(std::nullopt);
        model->setConnection(nullptr);
        delete made;
        made = nullptr;
    }
}

TEST_F(BannerStackTest, UnlockWaitingForTheLasersWordSaysSoAndSendsNoSecondUnlock)
{
    BannerStack& banners = stack();
    connectTo(false);
    model->setHomedThisSession(true);
    model->setAlarmMessage(QStringLiteral("Locked"));
    EXPECT_EQ(shown(), (std::vector<std::string>{"Locked | Unlock"}));

    laser.script(QStringLiteral("$X"), FakeGrbl::Action::reply("[MSG:Caution: Unlocked]\r\nok\r\n"));
    laser.holdAnswers(true);
    QTest::mouseClick(banners.banners().front()->button(), Qt::LeftButton);
    settle();
    ASSERT_EQ(banners.banners().size(), 1);
    Banner* row = banners.banners().front();
    EXPECT_EQ(row->text(), MachineControl::unlockSent);
    ASSERT_TRUE(row->button());
    EXPECT_FALSE(row->button()->isEnabled());
    // Neither a click nor the row's action pressed some other way sends another "$X".
    QTest::mouseClick(row->button(), Qt::LeftButton);
    std::vector<BannerStack::Row> built = BannerStack::rows(*model, {});
    ASSERT_TRUE(!built.empty() && built.front().action);
    built.front().action->run();
    ASSERT_TRUE(laser.waitUntil([](const FakeGrbl::Snapshot& seen) { return seen.lines.contains("$X"); }));

    laser.holdAnswers(false);
    ASSERT_TRUE(pumpUntil([&] { return consoleSays(MachineControl::unlockedWithoutHoming); }));
    settle();
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(laser.snapshot().lines.count(QStringLiteral("$X")), 1);
}

TEST_F(BannerStackTest, AMachineThatCannotHomeGetsNoHomeRow)
{
    stack();
    connectTo(false);
    EXPECT_TRUE(shown().empty());
}

TEST_F(BannerStackTest, SetupProblemsShowInOrderWithFixOnlyWhereThereIsOne)
{
    BannerStack& banners = stack();
    model->setSetupWarnings({{QStringLiteral("Laser mode is off"), QStringLiteral("$32=1")},
                             {QStringLiteral("<b>Odd</b> setting"), std::nullopt}});
    EXPECT_EQ(shown(), (std::vector<std::string>{"Laser mode is off | Fix it", "<b>Odd</b> setting"}));
    EXPECT_EQ(banners.banners().front()->color(), BannerStack::orange);
    auto* label = banners.banners().back()->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(banners.banners().back()->findChildren<QLabel*>().back()->textFormat(), Qt::PlainText);

    // Rows are kept by their message: the same row survives a change elsewhere in the list.
    Banner* odd = bannerWith(QStringLiteral("<b>Odd</b> setting"));
    model->setSetupWarnings({{QStringLiteral("<b>Odd</b> setting"), std::nullopt}});
    EXPECT_EQ(bannerWith(QStringLiteral("<b>Odd</b> setting")), odd);
}

TEST_F(BannerStackTest, FixItWhileTheListChangesUnderItIsClean)
{
    BannerStack& banners = stack();
    model->setSetupWarnings({{QStringLiteral("Laser mode is off"), QStringLiteral("$32=1")},
                             {QStringLiteral("Max spindle speed is 255"), QStringLiteral("$30=1000")}});
    QPushButton* fix = banners.banners().front()->button();
    ASSERT_NE(fix, nullptr);
    // Something answers the press at once and the list loses the pressed row (and gains one).
    QObject::connect(fix, &QPushButton::clicked, model.get(), [this] {
        model->setSetupWarnings({{QStringLiteral("Max spindle speed is 255"), QStringLiteral("$30=1000")},
                                 {QStringLiteral("Homing is off"), QStringLiteral("$22=1")}});
    });
    QTest::mouseClick(fix, Qt::LeftButton);
    settle();
    EXPECT_EQ(shown(), (std::vector<std::string>{"Max spindle speed is 255 | Fix it", "Homing is off | Fix it"}));
}

TEST_F(BannerStackTest, AFailedConnectionShowsItsMessageEvenWhenEmpty)
{
    BannerStack& banners = stack();
    model->setConnectionState(ConnectionState::failed(QString()));
    EXPECT_EQ(shown(), (std::vector<std::string>{" | Try again"}));
    EXPECT_EQ(banners.banners().front()->color(), BannerStack::orange);
    model->setConnectionState(ConnectionState::failed(QStringLiteral("No laser on /dev/ttyUSB0.")));
    EXPECT_EQ(shown(), (std::vector<std::string>{"No laser on /dev/ttyUSB0. | Try again"}));
}

TEST_F(BannerStackTest, AddLaserRowFollowsItsRule)
{
    int made = 0;
    BannerStack::Options options;
    options.addLaserRow = [&made](AppModel&, QWidget* parent) {
        ++made;
        return new QLabel(QStringLiteral("Which laser is this?"), parent);
    };
    BannerStack& banners = stack(options);
    model->setConnectionState(ConnectionState::connected());
    EXPECT_TRUE(BannerStack::showsAddLaser(*model));
    ASSERT_NE(banners.addLaserRow(), nullptr);
    EXPECT_TRUE(banners.addLaserRow()->isVisible());

    // An id that names no listed laser keeps it.
    model->setChosenLaserID(QStringLiteral("no-such-laser"));
    EXPECT_TRUE(BannerStack::showsAddLaser(*model));
    EXPECT_NE(banners.addLaserRow(), nullptr);

    // Choosing a listed laser, hiding it, sending a check or a recognised laser remove it.
    model->setChosenLaserID(MachineCatalogue::pickable().front().id);
    EXPECT_FALSE(BannerStack::showsAddLaser(*model));
    settle();
    EXPECT_EQ(banners.addLaserRow(), nullptr);
    model->setChosenLaserID(std::nullopt);
    EXPECT_NE(banners.addLaserRow(), nullptr);
    model->setHideAddLaserBanner(true);
    EXPECT_FALSE(BannerStack::showsAddLaser(*model));
    model->setHideAddLaserBanner(false);
    model->setRecognised(true);
    EXPECT_FALSE(BannerStack::showsAddLaser(*model));
    model->setRecognised(false);
    model->laserCheck().setSent({SentLaserCheck{}});
    EXPECT_FALSE(BannerStack::showsAddLaser(*model));
    EXPECT_EQ(banners.addLaserRow(), nullptr);
    EXPECT_GE(made, 2);
}

} // namespace
} // namespace kc::test
