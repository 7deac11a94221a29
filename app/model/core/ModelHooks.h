#pragma once

#include <QString>

#include <optional>

namespace kc {

class AppModel;
class LaserChoice;

// What the model's property hooks hand on to the features built around the model: each is called
// after the property was stored, on every assignment, equal or not, with the value it replaced.
// The model runs the do-nothing defaults until a feature installs its own hooks.
class ModelHooks {
public:
    virtual ~ModelHooks() = default;

    // The fitted laser module and the laser model the user picked.
    virtual void laserWattsAssigned(AppModel&, double /*previous*/) {}
    virtual void chosenLaserAssigned(AppModel&, const std::optional<QString>& /*previous*/) {}

    // Rotary settings, saved per laser.
    virtual void rotaryOnAssigned(AppModel&, bool /*previous*/) {}
    virtual void rotaryDiameterAssigned(AppModel&, double /*previous*/) {}
    virtual void rotaryLengthAssigned(AppModel&, double /*previous*/) {}
    virtual void rotaryScanAroundAssigned(AppModel&, bool /*previous*/) {}

    // Makes the last stencil again with the current bridge settings.
    virtual void restencil(AppModel&) {}

    // A burn that was not a test run has finished (the review prompt may follow).
    virtual void burnFinished(AppModel&) {}

    // The laser choice the connection and the burns apply profiles and send reports through;
    // none until the features are installed.
    virtual LaserChoice* installedLaserChoice() { return nullptr; }
};

} // namespace kc
