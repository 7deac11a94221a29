// The aim sheet's burn question on the real widgets, with the infrared module: "Glasses on, go"
// waits for the infrared glasses question before anything reaches the laser.
#include "app/model/core/AppModel.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/machine/AimCalibrationSheet.h"
#include "app/ui/machine/InfraredWarning.h"
#include "app/ui/shell/PresentationHost.h"
#include "tests/model/core/LaserLink.h"
#include "tests/support/EventLoop.h"
#include "tests/support/FakeGrbl.h"
#include "tests/support/ModelFixture.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace kc::test {
namespace {

void settle()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QMessageBox* shownBox(QWidget& window, const QString& name)
{
    for (QMessageBox* box : window.findChildren<QMessageBox*>(name)) {
        if (box->isVisible())
            return box;
    }
    return nullptr;
}

QAbstractButton* buttonNamed(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Whether the laser was switched on by anything sent so far (all of it has arrived).
bool laserWasOn(FakeGrbl& fake, AppModel& model)
{
    const QStringList lines = linesReceived(fake, *model.connection());
    return std::any_of(lines.begin(), lines.end(),
                       [](const QString& line) { return line.startsWith(QStringLiteral("M4")); });
}

class AimSheetTest : public ::testing::Test, protected ModelFixture {
protected:
    AimSheetTest()
    {
        makeModel();
        clock.advanceSeconds(10);
        // Connected over a pseudo-terminal and homed, the head reported at (50, 40), with the
        // infrared module of a machine that offers modules.
        fake.setStatusBody(QStringLiteral("Idle|MPos:50.000,40.000,0.000|FS:0,0"));
        model->setConnection(openPtyLink(fake));
        model->setConnectionState(ConnectionState::connected());
        model->setHomedThisSession(true);
        GrblStatus head;
        head.state = GrblStatus::State::idle;
        head.stateText = GrblStatus::rawValue(head.state);
        head.machineX = 50;
        head.machineY = 40;
        model->setStatus(head);
        model->setLaserWatts(MachineProfile::infraredModule);

        window.resize(900, 700);
        window.show();
        host = std::make_unique<PresentationHost>(*model, window);
        AimCalibrationSheet::attach(*host, *model);
        InfraredWarning::attach(*host, *model);
        host->start();
        model->setShowAimCalibration(true);
        settle();
        sheet = window.findChild<AimCalibrationSheet*>();
    }

    // Presses "Burn a small cross", then "Glasses on, go".
    void glassesOnGo()
    {
        QTest::mouseClick(sheet->burnButton(), Qt::LeftButton);
        settle();
        QMessageBox* question = sheet->confirmation();
        ASSERT_TRUE(question && question->isVisible());
        QAbstractButton* go = buttonNamed(*question, QStringLiteral("Glasses on, go"));
        ASSERT_TRUE(go);
        QTest::mouseClick(go, Qt::LeftButton);
        settle();
        EXPECT_FALSE(sheet->confirmation());
    }

    FakeGrbl fake;
    QWidget window;
    std::unique_ptr<PresentationHost> host;
    AimCalibrationSheet* sheet = nullptr;
};

TEST_F(AimSheetTest, GlassesOnGoWaitsForTheInfraredWarning)
{
    ASSERT_TRUE(model->machine().isInfraredModule());
    ASSERT_TRUE(sheet && sheet->isVisible());
    ASSERT_TRUE(sheet->burnButton()->isEnabled());

    // The first go stops at the infrared question; Cancel drops the cross.
    glassesOnGo();
    QMessageBox* warning = shownBox(window, QStringLiteral("infraredWarning"));
    ASSERT_TRUE(warning);
    EXPECT_EQ(warning->text(), QString::fromUtf8(InfraredWarning::title));
    EXPECT_EQ(model->jobState(), JobState::idle());
    EXPECT_FALSE(model->jobTask());
    EXPECT_FALSE(laserWasOn(fake, *model)) << "nothing fires while the glasses question is up";
    QAbstractButton* cancel = buttonNamed(*warning, QStringLiteral("Cancel"));
    ASSERT_TRUE(cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    settle();
    EXPECT_FALSE(shownBox(window, QStringLiteral("infraredWarning")));
    EXPECT_FALSE(model->confirmInfrared());
    EXPECT_FALSE(model->infraredWarned());
    EXPECT_EQ(model->jobState(), JobState::idle());
    EXPECT_FALSE(laserWasOn(fake, *model));
    EXPECT_TRUE(sheet->isVisible());

    // Asked again next time; confirming burns the cross.
    glassesOnGo();
    warning = shownBox(window, QStringLiteral("infraredWarning"));
    ASSERT_TRUE(warning);
    QAbstractButton* wearing = buttonNamed(*warning, QStringLiteral("I'm wearing 1064 nm glasses"));
    ASSERT_TRUE(wearing);
    QTest::mouseClick(wearing, Qt::LeftButton);
    settle();
    EXPECT_FALSE(shownBox(window, QStringLiteral("infraredWarning")));
    EXPECT_TRUE(model->infraredWarned());
    // The cross is short: on a busy machine it may be over before the state is looked at, so
    // the burn is seen in what the laser received.
    const auto crossesBurned = [&] {
        return fake.snapshot().lines.filter(QStringLiteral("G1 X53.00 F1000 S")).size();
    };
    ASSERT_TRUE(pumpUntil([&] { return crossesBurned() == 1; })) << fake.snapshot().lines.join('\n').toStdString();
    ASSERT_TRUE(pumpUntil([&] { return model->aimMarkAt().has_value(); }));
    EXPECT_EQ(model->aimMarkAt(), Point2(50, 40));
    EXPECT_TRUE(sheet->markLabel()->isVisible());

    // Within the same run, a second cross asks no more.
    ASSERT_TRUE(pumpUntil([&] { return !model->isBusy(); }));
    glassesOnGo();
    EXPECT_FALSE(shownBox(window, QStringLiteral("infraredWarning")));
    EXPECT_TRUE(pumpUntil([&] { return crossesBurned() == 2; })) << fake.snapshot().lines.join('\n').toStdString();
}

} // namespace
} // namespace kc::test
