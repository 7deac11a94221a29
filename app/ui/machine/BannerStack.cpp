#include "app/ui/machine/BannerStack.h"

#include "LaserCore/profiles/MachineCatalogue.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/Tasks.h"
#include "app/model/lasers/LaserCheckState.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/shell/KestrelcutApp.h"
#include "app/ui/shell/LaserMenu.h"
#include "app/ui/shell/MainWindow.h"

#include <QPointer>
#include <QVBoxLayout>

namespace kc {

namespace {

using Field = AppModel::Field;

bool readByStack(Field field)
{
    switch (field) {
    case Field::alarmMessage:
    case Field::rotaryOn:
    case Field::setupWarnings:
    case Field::connectionState:
    case Field::homedThisSession:
    case Field::profile:
    case Field::isBusy:
    case Field::recognised:
    case Field::chosenLaserID:
    case Field::hideAddLaserBanner:
    case Field::leftoverJob:
    case Field::laserHold:
    case Field::laserPause:
    case Field::stopAwaitsLaser:
    case Field::unlockAwaitsLaser:
        return true;
    default:
        return false;
    }
}

} // namespace

const QColor BannerStack::red{0xe5, 0x39, 0x35};
const QColor BannerStack::blue{0x1e, 0x7b, 0xe6};
const QColor BannerStack::orange{0xf5, 0x8a, 0x00};

const QString BannerStack::rotaryText = QStringLiteral(
    "Rotary is on: park the laser head over the middle of the item. Designs burn where they sit on the item's "
    "surface (the orange box). Don't Home with the roller in.");
const QString BannerStack::homeText =
    QStringLiteral("Home the laser so it knows where the front-left corner is. The laser stays off.");

BannerStack::BannerStack(AppModel& model, Options options, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("bannerStack"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    connect(&model_, &AppModel::changed, this, [this](Field field) {
        // A job's state changes with every piece of progress: only the row of a job the laser was
        // found with reads it, and the row of a laser paused at rest whether a job is shown.
        if (readByStack(field)
            || (field == Field::jobState && (model_.leftoverJob() || model_.laserHold() == LaserHold::paused)))
            refresh();
        // Every report arrives here; the rows change only when the laser's readiness does.
        else if (field == Field::status && laserReady(model_) != ready_)
            refresh();
    });
    connect(&model_.laserCheck(), &LaserCheckState::changed, this, &BannerStack::refresh);
    refresh();
    // Once more after the window has put the stack in its place, which hides it.
    QMetaObject::invokeMethod(this, &BannerStack::refresh, Qt::QueuedConnection);
}

bool BannerStack::laserReady(const AppModel& model)
{
    // Home, Unlock and a settings fix are "$" commands, which a locked laser takes too.
    return !model.machine().readinessRefusal(GrblConnection::Needs::idleOrAlarm);
}

bool BannerStack::showsAddLaser(const AppModel& model)
{
    if (!model.connectionState().isConnected() || model.recognised() || model.hideAddLaserBanner())
        return false;
    if (model.chosenLaserID() && MachineCatalogue::pickable(*model.chosenLaserID()))
        return false;
    return model.laserCheck().sent().empty();
}

std::vector<BannerStack::Row> BannerStack::rows(AppModel& model, const Options& options)
{
    std::vector<Row> rows;
    QPointer<AppModel> weak(&model);
    // Buttons that start work on the laser are greyed as the toolbar's are: a stop still awaits
    // the laser's word, or it reports work of its own. A click would only be refused.
    const bool ready = laserReady(model);
    if (const std::optional<QString>& alarm = model.alarmMessage()) {
        Row row{QStringLiteral("alarm"), *alarm, red, std::nullopt};
        // The lock is the laser's last word; without a link no button could reach it.
        if (!model.connectionState().isConnected()) {
        } else if (model.machine().unlocksInsteadOfHoming()) {
            // Unlock where homing is no way out: the rotary is on, or the laser has no homing.
            // While a "$X" awaits the laser's answer, the row says so and offers no second one.
            const bool waiting = model.unlockAwaitsLaser();
            if (waiting)
                row.text = MachineControl::unlockSent;
            row.action = Banner::Action{QStringLiteral("Unlock"),
                                        [weak] {
                                            if (weak)
                                                weak->machine().unlock();
                                        },
                                        ready && !waiting};
        } else {
            // Decided at the press: the rotary may have been switched on since.
            row.action = Banner::Action{QStringLiteral("Home"),
                                        [weak] {
                                            if (weak)
                                                LaserMenu::home(*weak);
                                        },
                                        ready};
        }
        rows.push_back(std::move(row));
    }
    const auto resume = [weak] {
        if (weak)
            weak->machine().resume();
    };
    const bool connected = model.connectionState().isConnected();
    if (connected && model.laserHold() == LaserHold::door) {
        // Whenever the door stops the laser, at rest or with a job (its own, or one it was found
        // with): it waits for the door to be closed and a resume, or a stop (the toolbar's).
        rows.push_back({QStringLiteral("door"), MachineControl::doorOpened, orange,
                        Banner::Action{QStringLiteral("Resume"), resume}});
    } else if (connected && model.laserPause()) {
        // The laser holds the window's own job by itself (a layer's pause, its own button): why,
        // and the way on (Stop is the toolbar's).
        rows.push_back({QStringLiteral("laserPause"), *model.laserPause(), orange,
                        Banner::Action{QStringLiteral("Resume"), resume}});
    } else if (model.leftoverJob() && !model.jobState().isIdle() && connected) {
        // A job the laser was found with: paused, it waits for a person to resume or stop it
        // (Stop is the toolbar's); running, it may be left to finish.
        if (model.jobState().kind == JobState::Kind::paused) {
            rows.push_back({QStringLiteral("leftoverJob"), MachineControl::leftoverJobPaused, orange,
                            Banner::Action{QStringLiteral("Resume"), resume}});
        } else {
            rows.push_back({QStringLiteral("leftoverJob"), MachineControl::leftoverJobRunning, blue, std::nullopt});
        }
    } else if (connected && model.laserHold() == LaserHold::paused && model.jobState().isIdle()) {
        // Paused at rest (its own button, or a "!" from elsewhere): nothing moves until it is
        // resumed, and the toolbar offers no Resume while no job is shown.
        rows.push_back({QStringLiteral("paused"), MachineControl::pausedAtRest, orange,
                        Banner::Action{QStringLiteral("Resume"), resume}});
    }
    if (model.rotaryOn()) {
        Row row{QStringLiteral("rotary"), rotaryText, blue, std::nullopt};
        if (options.rotarySetup)
            row.action = Banner::Action{QStringLiteral("Setup"), [weak] {
                                            if (weak)
                                                weak->setShowRotarySetup(true);
                                        }};
        rows.push_back(std::move(row));
    }
    QMap<QString, int> seen;
    for (const GrblSettings::SetupProblem& problem : model.setupWarnings()) {
        // A problem is known by its message; the same message twice still shows twice.
        const int repeat = seen[problem.message]++;
        Row row{QStringLiteral("setup:") + problem.message + (repeat ? QStringLiteral("#%1").arg(repeat) : QString()),
                problem.message, orange, std::nullopt};
        if (problem.fix) {
            row.action = Banner::Action{QStringLiteral("Fix it"),
                                        [weak, fix = problem.fix] {
                                            if (weak)
                                                weak->tasks().fixSetupProblem(fix);
                                        },
                                        ready};
        }
        rows.push_back(std::move(row));
    }
    const bool home = model.connectionState().isConnected() && !model.alarmMessage() && !model.homedThisSession()
        && model.profile().supportsHoming && !model.isBusy() && !model.rotaryOn()
        && model.laserHold() == LaserHold::none;
    if (home) {
        rows.push_back({QStringLiteral("home"), homeText, blue,
                        Banner::Action{QStringLiteral("Home"),
                                       [weak] {
                                           if (weak)
                                               LaserMenu::home(*weak);
                                       },
                                       ready}});
    }
    if (model.connectionState().kind == ConnectionState::Kind::failed) {
        rows.push_back({QStringLiteral("failed"), model.connectionState().message, orange,
                        Banner::Action{QStringLiteral("Try again"), [weak] {
                                           if (weak)
                                               weak->machine().connect();
                                       }}});
    }
    if (options.addLaserRow && showsAddLaser(model))
        rows.push_back({QStringLiteral("addLaser"), {}, {}, std::nullopt, true});
    return rows;
}

void BannerStack::refresh()
{
    ready_ = laserReady(model_);
    std::vector<Row> wanted = rows(model_, options_);
    QList<QPointer<QWidget>> order;
    QMap<QString, QPointer<Banner>> kept;
    bool addLaserWanted = false;
    for (Row& row : wanted) {
        if (row.addLaser) {
            addLaserWanted = true;
            if (!addLaser_)
                addLaser_ = options_.addLaserRow(model_, this);
            if (addLaser_)
                order.append(addLaser_);
            continue;
        }
        QPointer<Banner> banner = shown_.value(row.key);
        if (banner)
            banner->set(row.text, row.color, std::move(row.action));
        else
            banner = new Banner(row.text, row.color, std::move(row.action), this);
        banner->setObjectName(QStringLiteral("banner:") + row.key);
        kept.insert(row.key, banner);
        order.append(QPointer<QWidget>(banner.data()));
    }
    // Rows that went are hidden now and deleted once the event that changed them is over.
    for (auto old = shown_.cbegin(); old != shown_.cend(); ++old) {
        if (old.value() && !kept.contains(old.key())) {
            old.value()->hide();
            old.value()->deleteLater();
        }
    }
    if (!addLaserWanted && addLaser_) {
        addLaser_->hide();
        addLaser_->deleteLater();
        addLaser_ = nullptr;
    }
    shown_ = kept;
    if (order != order_) {
        for (const QPointer<QWidget>& widget : order_) {
            if (widget)
                column_->removeWidget(widget);
        }
        for (const QPointer<QWidget>& widget : order) {
            column_->addWidget(widget);
            widget->show();
        }
        order_ = order;
    }
    // A stack without a parent yet would show as a window of its own.
    if (parentWidget())
        setVisible(!order.isEmpty());
}

QList<Banner*> BannerStack::banners() const
{
    QList<Banner*> list;
    for (const QPointer<QWidget>& widget : order_) {
        if (auto* banner = qobject_cast<Banner*>(widget.data()))
            list.append(banner);
    }
    return list;
}

void BannerStack::registerWith(KestrelcutApp& app)
{
    app.setView(MainWindow::Slot::banners, [](MainWindow& window) {
        Options options;
        options.rotarySetup = window.app().hasSheet(WindowSheet::rotarySetup);
        return new BannerStack(window.model(), std::move(options), &window);
    });
}

} // namespace kc
