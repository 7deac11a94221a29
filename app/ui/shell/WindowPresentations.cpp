#include "app/ui/shell/WindowPresentations.h"

#include "app/model/core/AppModel.h"
#include "app/model/editing/DesignFiles.h"
#include "app/model/machine/MachineControl.h"
#include "app/ui/canvas/CanvasFocus.h"
#include "app/ui/shell/PresentationHost.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace kc::WindowPresentations {

namespace {

using Field = AppModel::Field;

constexpr int minimumMessageWidth = 380;

const QString laserOnMessage = QStringLiteral(
    "This turns the laser on at low power. The dot is the real laser beam, not a guide light: put your safety "
    "glasses on, and never look at it without them.");
const QString dontShowAgain = QStringLiteral("Don't show this again");

// A window-modal box whose title leads its text too (desktops that attach a dialog to its window
// show no title bar). Title and message are plain text, whatever they hold.
QMessageBox* makeBox(QWidget* window, const QString& name, QMessageBox::Icon icon, const QString& title,
                     const QString& message)
{
    auto* box = new QMessageBox(window);
    box->setObjectName(name);
    box->setIcon(icon);
    box->setWindowTitle(title);
    box->setTextFormat(Qt::PlainText);
    box->setText(title);
    box->setInformativeText(message);
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
    }
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(minimumMessageWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    return box;
}

// Keeps a dialog centred over one part of its window rather than the whole window, however its
// size settles as it shows and whenever its text changes.
class CentredOver final : public QObject {
public:
    CentredOver(QWidget& area, QWidget& dialog)
        : QObject(&dialog)
        , area_(&area)
    {
        dialog.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (area_ && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
            auto* dialog = static_cast<QWidget*>(watched);
            const QPoint centre = area_->mapToGlobal(area_->rect().center());
            dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
        }
        return false;
    }

private:
    QPointer<QWidget> area_;
};

void retitle(QMessageBox& box, const QString& title)
{
    box.setWindowTitle(title);
    box.setText(title);
}

// The laser-on box shows the check box only for a request that may be skipped.
void showRequest(QMessageBox& box, const AppModel& model)
{
    const std::optional<LaserOnRequest>& request = model.confirmLaserOn();
    retitle(box, request ? request->title : QString());
    if (request && request->mayBeSkipped) {
        if (!box.checkBox())
            box.setCheckBox(new QCheckBox(dontShowAgain, &box));
    } else if (box.checkBox()) {
        box.setCheckBox(nullptr);
    }
}

// A flag raised by the model that "OK"-like buttons and every other ending lower again.
struct FlagAlert {
    const char* name;
    Field field;
    const bool& (AppModel::*raised)() const;
    void (AppModel::*lower)(bool);
    QString title;
    QString message;
    QString confirm;
    QString cancel;
};

} // namespace

void addLaserOnConfirmation(PresentationHost& host, AppModel& model)
{
    PresentationHost::Presentation confirmation;
    confirmation.reads = {Field::confirmLaserOn, Field::showAimCalibration};
    // The aim sheet asks its own question about its cross: the request waits until it closes.
    confirmation.raised = [](const AppModel& model) {
        return model.confirmLaserOn().has_value() && !model.showAimCalibration();
    };
    confirmation.make = [&model](QWidget* window) {
        QMessageBox* box = makeBox(window, QStringLiteral("laserOnConfirmation"), QMessageBox::Warning, QString(),
                                   laserOnMessage);
        showRequest(*box, model);
        QPushButton* go = box->addButton(QStringLiteral("Glasses on, go"), QMessageBox::AcceptRole);
        QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box->setDefaultButton(go);
        box->setEscapeButton(cancel);
        PresentationHost::onButton(box, go, [&model, box] {
            std::optional<LaserOnRequest> request = model.confirmLaserOn();
            if (!request)
                return;
            // The user agreed to the laser firing: only now does the tick count.
            if (request->mayBeSkipped && box->checkBox() && box->checkBox()->isChecked())
                model.setSkipFaintWarning(true);
            model.setConfirmLaserOn(std::nullopt);
            if (request->run)
                request->run();
        });
        return box;
    };
    confirmation.update = [&model](QDialog* dialog) { showRequest(*static_cast<QMessageBox*>(dialog), model); };
    confirmation.lower = [&model] { model.setConfirmLaserOn(std::nullopt); };
    host.add(std::move(confirmation));
}

QString openFileTitle(const AppModel& model)
{
    const std::optional<QUrl>& pending = model.pendingDesignFile();
    // Only the last extension goes: "Plan.v2.laserjob" asks about "Plan.v2".
    const QString name = pending ? QFileInfo(pending->toLocalFile()).completeBaseName() : QStringLiteral("this design");
    return QStringLiteral("Open ") + name + QLatin1Char('?');
}

void addOpenFileChoice(PresentationHost& host, AppModel& model)
{
    PresentationHost::Presentation choice;
    choice.reads = {Field::pendingDesignFile};
    choice.raised = [](const AppModel& model) { return model.pendingDesignFile().has_value(); };
    choice.make = [&model](QWidget* window) {
        QMessageBox* box = makeBox(
            window, QStringLiteral("openFileChoice"), QMessageBox::Question, openFileTitle(model),
            QStringLiteral("Open it in place of what's on the bed, or add its pieces to this design. Undo (Ctrl+Z) "
                           "can bring this design back."));
        QPushButton* open = box->addButton(QStringLiteral("Open It Instead"), QMessageBox::AcceptRole);
        QPushButton* add = box->addButton(QStringLiteral("Add It to This Design"), QMessageBox::AcceptRole);
        QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        box->setDefaultButton(open);
        box->setEscapeButton(cancel);
        // The question is about what lies on the bed, so it stands over the bed.
        if (auto* area = window->findChild<QWidget*>(QStringLiteral("canvasArea")))
            new CentredOver(*area, *box);
        // Each answer reads the pending file before the box's end clears it.
        // The message promises Ctrl+Z: the keys go to the canvas, not to a field that had them.
        PresentationHost::onButton(box, open, [&model, window] {
            DesignFiles(model).openPendingInstead();
            giveKeysToCanvas(window);
        });
        PresentationHost::onButton(box, add, [&model, window] {
            DesignFiles(model).addPendingToDesign();
            giveKeysToCanvas(window);
        });
        return box;
    };
    // A second file dropped before the answer takes the first one's place.
    choice.update = [&model](QDialog* dialog) { retitle(*static_cast<QMessageBox*>(dialog), openFileTitle(model)); };
    choice.lower = [&model] { DesignFiles(model).cancelPending(); };
    host.add(std::move(choice));
}

const QString stoppedAnsweringTitle = QStringLiteral("The laser stopped answering");
const QString stoppedAnsweringMessage = QStringLiteral(
    "Nothing came back from the laser for several seconds, so Kestrelcut tried to stop it with a reset and closed "
    "the link. If the laser is still moving, switch it off. Otherwise switch it off and on, then reconnect.");

void addConnectionAlerts(PresentationHost& host, AppModel& model)
{
    const FlagAlert alerts[] = {
        {"disconnectedAlert", Field::showDisconnectedAlert, &AppModel::showDisconnectedAlert,
         &AppModel::setShowDisconnectedAlert, QStringLiteral("The laser disconnected"),
         QStringLiteral("Check the USB cable (a loose or charge-only cable often causes this) and that the laser is "
                        "on. A job sent from the laser's SD card keeps running."),
         QStringLiteral("Reconnect"), QStringLiteral("Not now")},
        {"notConnectedAlert", Field::showNotConnectedAlert, &AppModel::showNotConnectedAlert,
         &AppModel::setShowNotConnectedAlert, QStringLiteral("No laser connected"),
         QStringLiteral("Plug the laser in by USB (or join its Wi-Fi), switch it on, then connect."),
         QStringLiteral("Connect now"), QStringLiteral("Cancel")},
    };
    for (const FlagAlert& alert : alerts) {
        PresentationHost::Presentation presentation;
        presentation.reads = {alert.field};
        presentation.raised = [raised = alert.raised](const AppModel& model) { return (model.*raised)(); };
        // A link the watchdog ended is told as what it was: the laser went quiet, the cable may be fine.
        const bool mayBeSilence = alert.field == Field::showDisconnectedAlert;
        presentation.make = [&model, alert, mayBeSilence](QWidget* window) {
            const bool silent = mayBeSilence && model.connectionState().message == MachineControl::stoppedAnswering;
            QMessageBox* box = makeBox(window, QString::fromLatin1(alert.name), QMessageBox::Warning,
                                       silent ? stoppedAnsweringTitle : alert.title,
                                       silent ? stoppedAnsweringMessage : alert.message);
            QPushButton* connect = box->addButton(alert.confirm, QMessageBox::AcceptRole);
            QPushButton* cancel = box->addButton(alert.cancel, QMessageBox::RejectRole);
            box->setDefaultButton(connect);
            box->setEscapeButton(cancel);
            PresentationHost::onButton(box, connect, [&model] { model.machine().connect(); });
            return box;
        };
        presentation.lower = [&model, lower = alert.lower] { (model.*lower)(false); };
        host.add(std::move(presentation));
    }
}

} // namespace kc::WindowPresentations
