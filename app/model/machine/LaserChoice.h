#pragma once

#include "LaserCore/machine/LaserReport.h"
#include "LaserCore/profiles/MachineProfile.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kc {

class AppModel;
class LaserReportSink;

// Keeps the model's machine profile, fitted laser module and picked laser model in step with
// each other and with the preferences: the module's and the picked laser's hooks, applying a
// profile, and the reports and notes a change produces.
//
// The reads need nothing but the model, so framing, burning and the views call them directly;
// the operations that change the model belong to the one `LaserChoice` the model's hooks reach
// (see `FeatureHooks`).
class LaserChoice {
public:
    // `model` must outlive this object.
    explicit LaserChoice(AppModel& model);
    ~LaserChoice();
    LaserChoice(const LaserChoice&) = delete;
    LaserChoice& operator=(const LaserChoice&) = delete;

    // Reports go to `sink` from now on; none (the start) drops them.
    void setReportSink(std::shared_ptr<LaserReportSink> sink);

    // Run after every assignment of `laserWatts` and `chosenLaserID`, equal or not.
    void laserWattsAssigned();
    void chosenLaserIDAssigned();

    // Makes `profile`, fitted to the controller's settings when they are known, the current
    // machine with this laser's module and rotary settings.
    void applyProfile(const MachineProfile& profile);

    // Notes the module in the console and applies the chosen material again.
    void logLaserModule();

    // Hands a report on this laser, as the model knows it now, to the report sink.
    void sendLaserReport(LaserReport::Event event, const std::optional<QString>& detail = std::nullopt);
    // Hands the search's report on serial ports where no laser answered to the report sink.
    void sendNoAnswerReport(const QStringList& ports);

    // The infrared module is fitted to a machine that offers a choice of modules.
    static bool isInfraredModule(const AppModel& model);

    // The module power saved for the laser `profileID`; only one above 0 counts. The default
    // machine falls back on the plain "laserWatts" key, which the model starts from.
    static std::optional<double> storedLaserWatts(const AppModel& model, const QString& profileID);

    // For a connected controller that did not name itself: the catalogue machines whose bed
    // matches its reported travel. Empty otherwise.
    static std::vector<MachineProfile> lookalikeProfiles(const AppModel& model);

private:
    void loadRotarySettings();

    AppModel& model_;
    std::shared_ptr<LaserReportSink> reports_;
};

} // namespace kc
