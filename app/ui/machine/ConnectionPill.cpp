/*
 * Builds the toolbar widget that shows one of three pages for the model's connection state, and
 * the question that asks which laser module is fitted. The constructor makes the pages once;
 * afterwards refresh() switches between them and fillMenu() keeps the connected page's menu in
 * step with the machine profile. The widget and its status label both read what they show from
 * AppModel and update when its changed signal names a field they use. Clicks go the other way,
 * into the model or its machine control.
 */
#include "app/ui/machine/ConnectionPill.h"

#include "LaserCore/profiles/MachineCatalogue.h"
#include "app/model/core/AppModel.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/machine/MachineColours.h"
#include "app/ui/shell/Icons.h"
#include "app/ui/shell/PresentationHost.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QProgressBar>
#include <QStackedLayout>
#include <QToolButton>

namespace kc {

namespace {

using Field = AppModel::Field;

// Data shown on a button or an action: a "&" would otherwise be taken as a mnemonic.
QString buttonText(QString text)
{
    // For example "A&B" becomes "A&&B", which Qt draws as "A&B".
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// The module powers the catalogue lists for the current profile. A machine without such a list
// gives an empty vector, which the label, the menu and the question each take to mean that there
// is no module to choose.
std::vector<double> moduleChoices(const AppModel& model)
{
    return MachineCatalogue::laserWattsChoices(model.profile().id).value_or(std::vector<double>{});
}

QIcon greenDot()
{
    QPixmap dot(16, 16);
    // 16 pixels at ratio 2 make 8 by 8 logical units, so the 8-unit circle below fills the pixmap
    // and stays sharp on high-density screens. The ratio has to be set before the painter starts,
    // because the painter scales its coordinates by it.
    dot.setDevicePixelRatio(2.0);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(52, 199, 89));
    painter.drawEllipse(QRectF(0, 0, 8, 8));
    return QIcon(dot);
}

} // namespace

PillStatus::PillStatus(AppModel& model, QWidget* parent)
    : QLabel(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("pillStatus"));
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setForegroundRole(QPalette::PlaceholderText);
    // The lambda is copied into the connection below, where the label is the context object, so
    // the connection ends with the label. The fields tested there are the ones word() reads: a new
    // field in word() has to be added to that test, or the text goes stale.
    const auto refresh = [this] { setText(QStringLiteral("· ") + word(model_)); };
    refresh();
    connect(&model_, &AppModel::changed, this, [refresh](Field field) {
        if (field == Field::jobState || field == Field::status || field == Field::laserHold
            || field == Field::sendingJob)
            refresh();
    });
}

// The job comes first: the laser's own state text is used only when the job is idle.
QString PillStatus::word(const AppModel& model)
{
    const JobState& job = model.jobState();
    switch (job.kind) {
    case JobState::Kind::running:
        // Tested before the progress, so no percentage shows while the job is still being sent.
        if (model.sendingJob())
            return QStringLiteral("Sending the job");
        // Without a total there is no percentage, and the division below would be by zero.
        if (job.total < 1)
            return QStringLiteral("Burning");
        // Multiplying first keeps the fraction that an integer division would lose: 50 of 200
        // gives 5000 / 200, so "Burning 25%".
        return QStringLiteral("Burning ") + QString::number(job.sent * 100 / job.total) + QLatin1Char('%');
    case JobState::Kind::framing:
        return QStringLiteral("Framing");
    case JobState::Kind::paused:
        return model.laserHold() == LaserHold::door ? QStringLiteral("Held by its door") : QStringLiteral("Paused");
    case JobState::Kind::idle:
        break;
    }
    // Before the laser has reported a status there is no state text, so an idle laser reads
    // "Ready".
    return model.status() ? model.status()->stateText : QStringLiteral("Ready");
}

ConnectionPill::ConnectionPill(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("connectionPill"));
    // With a fixed horizontal policy the layout gives exactly the width of sizeHint(), which
    // follows the current page.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    pages_ = new QStackedLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);

    connect_ = new QToolButton;
    connect_->setObjectName(QStringLiteral("connectButton"));
    connect_->setText(QStringLiteral("Connect laser"));
    connect_->setIcon(Icons::named(u"cable.connector"));
    connect_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Not guarded: connecting fires nothing.
    QObject::connect(connect_, &QToolButton::clicked, this, [this] { model_.machine().connect(); });
    pages_->addWidget(connect_);

    searching_ = new QWidget;
    searching_->setObjectName(QStringLiteral("pillSearching"));
    auto* searchRow = new QHBoxLayout(searching_);
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(6);
    auto* spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("pillSpinner"));
    // An empty range turns the bar into a busy indicator, since the length of the search is not
    // known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(48, 10);
    searchRow->addWidget(spinner, 0, Qt::AlignVCenter);
    auto* looking = new QLabel(QStringLiteral("Looking for your laser…"));
    looking->setTextFormat(Qt::PlainText);
    searchRow->addWidget(looking, 0, Qt::AlignVCenter);
    pages_->addWidget(searching_);

    connected_ = new QWidget;
    connected_->setObjectName(QStringLiteral("pillConnected"));
    auto* connectedRow = new QHBoxLayout(connected_);
    connectedRow->setContentsMargins(0, 0, 0, 0);
    connectedRow->setSpacing(6);
    menuButton_ = new QToolButton;
    menuButton_->setObjectName(QStringLiteral("pillMenuButton"));
    menuButton_->setAutoRaise(true);
    menuButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    menuButton_->setIcon(greenDot());
    menuButton_->setIconSize(QSize(8, 8));
    // A click opens the menu at once; the button has no action of its own.
    menuButton_->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership, so the button is made the menu's parent to delete it.
    auto* menu = new QMenu(menuButton_);
    menu->setObjectName(QStringLiteral("pillMenu"));
    menuButton_->setMenu(menu);
    connectedRow->addWidget(menuButton_, 0, Qt::AlignVCenter);
    connectedRow->addWidget(new PillStatus(model_), 0, Qt::AlignVCenter);
    pages_->addWidget(connected_);

    // Shows the current state before any signal arrives. The fields tested below are those that
    // refresh(), label() and fillMenu() read.
    refresh();
    QObject::connect(&model_, &AppModel::changed, this, [this](Field field) {
        if (field == Field::connectionState || field == Field::profile || field == Field::laserWatts
            || field == Field::recognised)
            refresh();
    });
}

QSize ConnectionPill::sizeHint() const
{
    // A stacked layout's own hint covers its largest page, which would leave the Connect button
    // with the room of the connected page.
    const QWidget* shown = pages_->currentWidget();
    return shown ? shown->sizeHint() : QWidget::sizeHint();
}

QString ConnectionPill::label(const AppModel& model)
{
    QString text = model.profile().displayName;
    if (model.recognised())
        text += QStringLiteral(" detected");
    // The module is named only where there is a choice, so a machine with no listed powers shows
    // just its name and, if recognised, " detected".
    if (!moduleChoices(model).empty())
        text += QStringLiteral("  ") + MachineProfile::moduleLabel(model.laserWatts());
    return text;
}

// Picks the page for the connection state. A failed connection shows the same Connect button as no
// connection, so the user can try again from there.
void ConnectionPill::refresh()
{
    switch (model_.connectionState().kind) {
    case ConnectionState::Kind::searching:
        pages_->setCurrentWidget(searching_);
        break;
    case ConnectionState::Kind::connected:
        // The text and the menu are brought up to date before the page is shown. This case also
        // runs while already connected, when the profile or the module power changes.
        menuButton_->setText(buttonText(label(model_)));
        fillMenu();
        pages_->setCurrentWidget(connected_);
        break;
    case ConnectionState::Kind::disconnected:
    case ConnectionState::Kind::failed:
        pages_->setCurrentWidget(connect_);
        break;
    }
    // The page or the label may have changed the size hint, and the surrounding layout only asks
    // again when told.
    updateGeometry();
}

// Rebuilds the actions only if the choices differ, then moves the check mark. The test for an
// empty menu covers the first call: a machine without choices matches the initially empty
// shownChoices_, yet still needs its Disconnect entry.
void ConnectionPill::fillMenu()
{
    QMenu* menu = menuButton_->menu();
    const std::vector<double> choices = moduleChoices(model_);
    // The same choices keep their actions (only the check moves): the menu is refilled from
    // inside an action's own trigger, which must not delete it.
    if (menu->actions().isEmpty() || choices != shownChoices_) {
        // Clearing deletes the actions the menu owns, so the pointers in moduleActions_ have to be
        // dropped along with them.
        menu->clear();
        moduleActions_.clear();
        shownChoices_ = choices;
        if (!choices.empty()) {
            menu->addSection(QStringLiteral("Laser module"));
            auto* group = new QActionGroup(menu);
            group->setExclusive(true);
            for (const double watts : choices) {
                QAction* choice = menu->addAction(buttonText(MachineProfile::moduleLabel(watts)));
                choice->setCheckable(true);
                group->addAction(choice);
                // triggered fires on the user's pick but not on setChecked, so moving the check
                // mark below never writes back to the model.
                QObject::connect(choice, &QAction::triggered, this, [this, watts] { model_.setLaserWatts(watts); });
                moduleActions_.append(choice);
            }
            menu->addSeparator();
        }
        QAction* disconnect = menu->addAction(QStringLiteral("Disconnect"));
        disconnect->setObjectName(QStringLiteral("disconnectAction"));
        QObject::connect(disconnect, &QAction::triggered, this, [this] { model_.machine().disconnect(); });
    }
    // The index fits both lists: either the actions were just made, one per choice and in the same
    // order, or the choices equal those they were made from. With no choices the loop does
    // nothing.
    for (qsizetype index = 0; index < moduleActions_.size(); ++index)
        moduleActions_[index]->setChecked(choices[std::size_t(index)] == model_.laserWatts());
}

// Hands the host a description of the question instead of opening it here. The callbacks keep a
// reference to the model, so the model has to outlive them.
void ConnectionPill::addModuleQuestion(PresentationHost& host, AppModel& model)
{
    PresentationHost::Presentation question;
    question.reads = {Field::askLaserWatts, Field::profile};
    // A raised flag alone is not enough: without listed powers the box would have no module to
    // offer.
    question.raised = [](const AppModel& model) { return model.askLaserWatts() && !moduleChoices(model).empty(); };
    question.make = [&model](QWidget* window) {
        const QString title =
            QStringLiteral("Which ") + model.profile().displayName + QStringLiteral(" do you have?");
        auto* box = new QMessageBox(window);
        box->setObjectName(QStringLiteral("moduleQuestion"));
        box->setIcon(QMessageBox::Question);
        MachineColours::question(
            *box, title,
            QStringLiteral("The laser module's power is on the box and your order. Kestrelcut uses it to pick starting "
                           "power and speed for each material. You can change it later from this menu."));
        // One button per power, each bound to its own copy of the value.
        for (const double watts : moduleChoices(model)) {
            QPushButton* button = box->addButton(buttonText(MachineProfile::moduleLabel(watts) + QStringLiteral(" laser")),
                                                 QMessageBox::AcceptRole);
            // The same power again still counts as the choice: the setter's handling always runs.
            PresentationHost::onButton(box, button, [&model, watts] { model.setLaserWatts(watts); });
        }
        return box;
    };
    // Clears the flag that raised the question; otherwise its condition would still hold after the
    // box is gone.
    question.lower = [&model] { model.setAskLaserWatts(false); };
    host.add(std::move(question));
}

} // namespace kc
