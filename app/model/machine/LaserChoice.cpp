#include "app/model/machine/LaserChoice.h"

#include "LaserCore/machine/ProfileFitting.h"
#include "LaserCore/machine/SerialPort.h"
#include "LaserCore/profiles/MachineCatalogue.h"
#include "app/model/core/AppModel.h"
#include "app/model/core/Defaults.h"
#include "app/model/machine/LaserReportSink.h"

#include <utility>

namespace kc {

namespace {

// Holds `settingLaserQuietly` for one scope, so that the module and rotary hooks stay silent
// while a profile's own values are loaded, and the flag is down again however the scope ends.
class Quietly {
public:
    explicit Quietly(AppModel& model)
        : model_(model)
    {
        model_.setSettingLaserQuietly(true);
    }
    ~Quietly() { model_.setSettingLaserQuietly(false); }
    Quietly(const Quietly&) = delete;
    Quietly& operator=(const Quietly&) = delete;

private:
    AppModel& model_;
};

bool isDefaultMachine(const QString& profileID)
{
    return profileID == MachineCatalogue::quorvaneV3().id;
}

} // namespace

LaserChoice::LaserChoice(AppModel& model)
    : model_(model)
{
}

LaserChoice::~LaserChoice() = default;

void LaserChoice::setReportSink(std::shared_ptr<LaserReportSink> sink)
{
    reports_ = std::move(sink);
}

void LaserChoice::laserWattsAssigned()
{
    if (model_.settingLaserQuietly())
        return;
    const double watts = model_.laserWatts();
    Defaults& defaults = model_.defaults();
    defaults.setDouble(model_.perLaserKey(QStringLiteral("laserWatts")), watts);
    // The model starts from the plain key, which only ever speaks for the default machine.
    if (isDefaultMachine(model_.profile().id))
        defaults.setDouble(QStringLiteral("laserWatts"), watts);
    model_.setProfile(ProfileFitting::withLaser(model_.profile(), watts));
    model_.setAskLaserWatts(false);
    // A newly fitted infrared module asks for the glasses again before it next fires.
    if (isInfraredModule(model_))
        model_.setInfraredWarned(false);
    logLaserModule();
}

void LaserChoice::chosenLaserIDAssigned()
{
    const std::optional<QString> id = model_.chosenLaserID();
    if (id)
        model_.defaults().setString(QStringLiteral("chosenLaser"), *id);
    else
        model_.defaults().remove(QStringLiteral("chosenLaser"));

    // A laser that named itself keeps its own profile; without a link the pick waits for the
    // next connection.
    if (model_.connectionState() != ConnectionState::connected() || model_.recognised())
        return;
    const std::optional<MachineProfile> picked = id ? MachineCatalogue::pickable(*id) : std::nullopt;
    applyProfile(picked ? *picked : MachineProfile::genericGRBL());
    if (!picked)
        return;
    model_.log(QStringLiteral("This laser is now set up as the ") + picked->displayName
               + QStringLiteral(": material presets from its manual."));
    sendLaserReport(LaserReport::Event::picked);
}

void LaserChoice::applyProfile(const MachineProfile& profile)
{
    const AppModel::Batch batch(model_);
    const MachineProfile fitted =
        model_.laserSettings() ? ProfileFitting::applying(profile, *model_.laserSettings()) : profile;
    const std::optional<double> stored = storedLaserWatts(model_, fitted.id);
    const double watts = stored.value_or(fitted.laserWatts.value_or(model_.laserWatts()));
    {
        const Quietly quietly(model_);
        model_.setLaserWatts(watts);
    }

    const QString previousID = model_.profile().id;
    const std::optional<double> previousWatts = model_.profile().laserWatts;
    model_.setProfile(ProfileFitting::withLaser(fitted, watts));
    model_.setAskLaserWatts(MachineCatalogue::laserWattsChoices(fitted.id).has_value() && !stored);
    loadRotarySettings();

    // Layers follow a different machine or module; the same one again leaves the user's layers be.
    if (model_.profile().id != previousID || model_.profile().laserWatts != previousWatts)
        model_.applyMaterial();
}

void LaserChoice::loadRotarySettings()
{
    const Quietly quietly(model_);
    const Defaults& stored = model_.defaults();
    model_.setRotaryOn(stored.boolValue(model_.perLaserKey(QStringLiteral("rotary"))));
    model_.setRotaryDiameter(stored.numberObject(model_.perLaserKey(QStringLiteral("rotaryDiameter"))).value_or(75.0));
    model_.setRotaryScanAround(stored.boolValue(model_.perLaserKey(QStringLiteral("rotaryScanAround"))));
    model_.setRotaryLength(stored.numberObject(model_.perLaserKey(QStringLiteral("rotaryLength"))).value_or(200.0));
}

void LaserChoice::logLaserModule()
{
    if (isInfraredModule(model_)) {
        model_.log(QStringLiteral("Laser module set to 1W IR. Material presets are Quorvane's settings for this "
                                  "module (metal, plastics, faux leather; no wood or cutting). Wear glasses rated "
                                  "for 1064 nm."));
    } else {
        model_.log(QStringLiteral("Laser module set to ") + MachineProfile::moduleLabel(model_.laserWatts())
                   + QStringLiteral(". Material presets now start from settings for that laser."));
    }
    model_.applyMaterial();
}

void LaserChoice::sendLaserReport(LaserReport::Event event, const std::optional<QString>& detail)
{
    if (!reports_)
        return;
    const std::optional<QString>& chosen = model_.chosenLaserID();
    const bool picked = !model_.recognised() && chosen && MachineCatalogue::pickable(*chosen);
    const bool overNetwork = model_.connection() && model_.connection()->isNetwork();
    const LaserReport report(event, model_.laserBuildInfo(),
                             model_.laserSettings() ? model_.laserSettings()->raw : QMap<QString, QString>(),
                             model_.profile().id, picked, model_.profile().laserWatts,
                             overNetwork ? QStringLiteral("wifi") : QStringLiteral("usb"), QStringList(), detail);
    reports_->post(report);
}

void LaserChoice::sendNoAnswerReport(const QStringList& ports)
{
    if (!reports_)
        return;
    QStringList names;
    for (const QString& port : ports)
        names.append(SerialPort::shortName(port));
    reports_->post(LaserReport(LaserReport::Event::noAnswer, std::nullopt, {}, std::nullopt, false, std::nullopt,
                               std::nullopt, names, std::nullopt));
}

bool LaserChoice::isInfraredModule(const AppModel& model)
{
    return model.laserWatts() == MachineProfile::infraredModule
        && MachineCatalogue::laserWattsChoices(model.profile().id).has_value();
}

std::optional<double> LaserChoice::storedLaserWatts(const AppModel& model, const QString& profileID)
{
    const Defaults& stored = model.defaults();
    if (const double watts = stored.doubleValue(QStringLiteral("laserWatts.") + profileID); watts > 0)
        return watts;
    if (!isDefaultMachine(profileID))
        return std::nullopt;
    if (const double watts = stored.doubleValue(QStringLiteral("laserWatts")); watts > 0)
        return watts;
    return std::nullopt;
}

std::vector<MachineProfile> LaserChoice::lookalikeProfiles(const AppModel& model)
{
    if (model.connectionState() != ConnectionState::connected() || model.recognised() || !model.laserSettings())
        return {};
    const std::optional<double> width = model.laserSettings()->maxTravelX();
    const std::optional<double> height = model.laserSettings()->maxTravelY();
    if (!width || !height)
        return {};
    return MachineCatalogue::looksLike(*width, *height);
}

} // namespace kc
