#pragma once

#include "LaserCore/profiles/MachineProfile.h"
#include "app/model/designs/DesignArtwork.h"
#include "app/model/lasers/UsageReports.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace kc {

class AppModel;
class FileDialogs;
class GrblConnection;
class SecretStore;

// The four steps that carry the user through a laser check, on the model's laser-check state:
// reading the connected laser, putting the test card on the bed, choosing the photo of the
// burned card and sending the check to the maker's web service. UI thread only; the waiting
// parts run as the model's tasks and touch nothing once the model is gone.
class LaserCheckWorkflow : public QObject {
    Q_OBJECT

public:
    using PhotoReader = std::function<std::optional<QByteArray>(const QString& path)>;

    struct Services {
        std::shared_ptr<SecretStore> secrets; // keeps the device identifier
        FileDialogs* dialogs = nullptr;       // asks for the photo; must outlive the workflow
        AppVersion version;
        DesignArtwork artwork = DesignArtwork::application();
        PhotoReader photoReader; // none: the card-photo JPEG of CardPhoto.h
    };

    static constexpr double readTimeout = 10.0;
    static inline const QString readErrorPrefix = QStringLiteral("Couldn’t read the laser’s settings: ");
    static inline const QString photoMessage = QStringLiteral("Choose a photo of the burned test card");
    static inline const QString unreadablePhoto = QStringLiteral("That photo couldn’t be opened. Try a JPG or PNG.");
    static inline const QString cardOnBed = QStringLiteral(
        "The test card is on the bed. Put a scrap of basswood under it, Frame, then Burn. Afterwards open Laser › "
        "My Laser to finish adding your laser.");
    static inline const QString reportPath = QStringLiteral("api/tester/report");
    static constexpr int expectedLadder = 66;

    // `model` must outlive the workflow.
    LaserCheckWorkflow(AppModel& model, Services services, QObject* parent = nullptr);
    ~LaserCheckWorkflow() override;

    // With a laser connected and no job running: reads "$I" and "$$" from that connection into
    // the state and fills in the wattage, brand and model the user has not typed.
    void readLaserForCheck();
    // Replaces the design with the test card on basswood (undoable) and closes the sheet.
    void loadTestCardForCheck();
    // Asks for the photo without blocking; the newest choice is the one kept.
    void chooseCardPhoto();
    // When the form can be sent: stores the tester, then posts the report of the form as it is
    // now; edits made while it travels belong to the next check.
    void sendLaserCheck();

    // The report of the form as it stands, without its "device".
    static QJsonObject report(const AppModel& model, const AppVersion& version);
    static QString laserLabel(const AppModel& model);
    // A typed wattage as a number: decimal commas allowed, nothing else; not finite is none.
    static std::optional<double> wattsNumber(const QString& typed);
    // A typed length in mm: as the wattage, also with blanks at the ends and "mm" anywhere.
    static std::optional<double> lengthNumber(const QString& typed);
    // The brand (one of `brands`) and model of a recognised laser; nothing when no brand matches.
    static std::optional<std::pair<QString, QString>> prefill(const MachineProfile& profile,
                                                              const QStringList& brands);
    // The gray strip's height on a card with this mascot drawing; none when it does not import.
    static std::optional<double> expectedStripFor(const std::optional<QByteArray>& mascot);

private:
    static QCoro::Task<void> read(QPointer<AppModel> model, std::shared_ptr<GrblConnection> connection);
    static QCoro::Task<void> makePhoto(QPointer<AppModel> model, QPointer<LaserCheckWorkflow> workflow,
                                       PhotoReader reader, QString path, quint64 choice);
    static QCoro::Task<void> send(QPointer<AppModel> model, std::shared_ptr<SecretStore> secrets, QJsonObject body,
                                  QString label);

    AppModel& model_;
    Services services_;
    quint64 photoChoice_ = 0;
};

} // namespace kc
